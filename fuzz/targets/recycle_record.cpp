// A recycle bin's information record ("$I" file) as any program may have left it, judged for its
// layout and read, and a path that may name a recycled item. A record that reads writes back to
// one that reads the same.

#include "fileops/recycle_record.h"
#include "fuzz/targets/fuzz_check.h"

#include "core/fs/local_paths.h"

using namespace vumo;
using namespace vumo::fileops;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    (void)is_recycled_data_path(fuzz::as_text(data, size));
    // An entry fit to purge names a "$R" item below a bin folder.
    if (is_purgeable_entry(fuzz::as_text(data, size)))
        VUMO_FUZZ_CHECK(core::last_component(fuzz::as_text(data, size)).starts_with("$R"));
    auto const record = read_recycle_record({ data, size });
    // A current record holds at least its header, its length and the path's NUL.
    VUMO_FUZZ_CHECK(recycle_record_layout({ data, size }) != RecordLayout::Current || size >= 30);
    if (!record)
        return 0;
    VUMO_FUZZ_CHECK(!core::last_component(record->item_path).empty());
    VUMO_FUZZ_CHECK(!record->deleted || *record->deleted >= unix_epoch_file_time);
    std::string const written = write_recycle_record(*record);
    auto const again = read_recycle_record({ reinterpret_cast<uint8_t const*>(written.data()), written.size() });
    VUMO_FUZZ_CHECK(again == record);
    return 0;
}
