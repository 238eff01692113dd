#include "core/fs/local_paths.h"
#include "core/location/location.h"
#include "fileops/bin_size_rule.h"
#include "fileops/engine.h"
#include "fileops/runner.h"
#include "fileops/volume_support.h"
#include "platform/com_ptr.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/utf.h"
#include "platform/windows/system_facts.h"

#include <windows.h>

#include <objbase.h>

namespace vumo::fileops {

namespace {

constexpr wchar_t elevation_moniker[] = L"Elevation:Administrator!clsid:{3AD05575-8857-4850-9277-11B85BDB8E09}";

// Asks Windows for the elevated copy engine once, so that the user sees one prompt; the error
// HRESULT when the prompt failed or was declined, 0 when rights were granted.
int32_t ask_for_elevation(HWND__* owner)
{
    ComApartment const com;
    BIND_OPTS3 options {};
    options.cbStruct = sizeof options;
    options.dwClassContext = CLSCTX_LOCAL_SERVER;
    options.hwnd = owner;
    ComPtr<IClassFactory> factory;
    return CoGetObject(elevation_moniker, &options, IID_IClassFactory, factory.put_void());
}

} // namespace

bool tree_holds_name_the_bin_refuses(std::string_view path)
{
    std::vector<std::string> stack { std::string(path) };
    size_t entries = 0;
    while (!stack.empty()) {
        std::string const folder = std::move(stack.back());
        stack.pop_back();
        WIN32_FIND_DATAW data;
        UniqueFind find(FindFirstFileExW(to_wide_nul(to_verbatim_path(core::search_pattern(folder))).c_str(),
            FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
        if (!find)
            continue;
        do {
            std::wstring_view const name(data.cFileName);
            if (name == L"." || name == L"..")
                continue;
            if (++entries > 20000)
                return false;
            std::string const text = to_wtf8(name);
            if (is_valid_utf8(text)) {
                auto const problem = core::check_file_name(text);
                if (problem && (*problem == core::NameProblem::Trailing || *problem == core::NameProblem::Reserved))
                    return true;
            }
            bool const link = is_link_entry(data.dwFileAttributes, data.dwReserved0);
            if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !link) {
                std::string child = folder;
                if (!core::is_path_separator(child.back()))
                    child += '\\';
                stack.push_back(child + text);
            }
        } while (FindNextFileW(find.get(), &data));
    }
    return false;
}

EngineOutcome run_file_op_elevated(FileOp const& plan, HWND__* owner, SharedProgress const& progress)
{
    // Every item of a transfer was done by a fast path: only its emptied folders are left.
    bool const transfer = plan.kind.tag() == FileOpKind::Tag::Copy || plan.kind.tag() == FileOpKind::Tag::Move;
    if (transfer && plan.steps.empty()) {
        for (auto const& folder : plan.merged_folders)
            RemoveDirectoryW(to_wide_nul(to_verbatim_path(folder)).c_str());
        return EngineOutcome::success();
    }
    // Run elevated, Windows would delete for good what is too big for its bin: such items are
    // taken out first and come back as failures, for the user to decide.
    FileOp request = plan;
    std::vector<ItemFailure> too_big;
    if (plan.kind.is_recycle()) {
        BinSizeRule rule;
        std::vector<std::string> kept;
        for (auto const& item : plan.kind.items()) {
            if (rule.is_too_big(item))
                too_big.push_back({ core::strip_verbatim_prefix(item), FailureReason::TooBigForBin, {}, {} });
            else
                kept.push_back(item);
        }
        if (kept.empty()) {
            auto outcome = EngineOutcome::success();
            add_failures_to_outcome(outcome, std::move(too_big));
            return outcome;
        }
        request.kind = FileOpKind::Delete { std::move(kept), true };
    }
    EngineOutcome outcome;
    auto worker = Thread::spawn("file op", [&](std::stop_token) {
        int32_t const hr = ask_for_elevation(owner);
        if (hr < 0) {
            if (static_cast<uint32_t>(hr) != 0x800704C7)
                VUMO_LOG_WARN("vumo_fileops::perform", "elevation: the prompt ended without an answer: {}",
                    log_text_for_os_error(hr, system_message(hr)));
            if (progress)
                progress->elevation_declined.store(true);
            outcome = EngineOutcome::stopped(UndoRecord::nothing());
            return;
        }
        if (progress)
            progress->elevation_prompted.store(true);
        outcome = transfer ? copy_refused_items_with_engine(request, owner, progress, true)
                           : perform_with_copy_engine(request, owner, progress, true);
    });
    if (!worker)
        return EngineOutcome::failed(PlatformError::os(OsError { worker.error().code(), worker.error().to_string() }));
    worker->join();
    add_failures_to_outcome(outcome, std::move(too_big));
    return outcome;
}

} // namespace vumo::fileops
