#include "core/lib/internal/catalogue_blocks.h"

#include "core/lib/translations/en.h"

namespace vumo::core::internal {

namespace {

constexpr auto en_block = make_block<block_size(en_texts)>(en_texts);

constexpr auto all_blocks = join_blocks(en_block);

constexpr EmbeddedBlock blocks[] = {
    { "en", std::string_view(all_blocks.data(), en_block.size()) },
};

} // namespace

std::span<EmbeddedBlock const> embedded_core_blocks() { return blocks; }

} // namespace vumo::core::internal
