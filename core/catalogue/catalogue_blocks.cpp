#include "core/catalogue/internal/catalogue_blocks.h"

#include "core/catalogue/translations/de.h"
#include "core/catalogue/translations/en.h"
#include "core/catalogue/translations/es.h"
#include "core/catalogue/translations/fr.h"
#include "core/catalogue/translations/ja.h"
#include "core/catalogue/translations/ko.h"
#include "core/catalogue/translations/pt_br.h"
#include "core/catalogue/translations/ru.h"
#include "core/catalogue/translations/zh_cn.h"
#include "core/catalogue/translations/zh_tw.h"

namespace vumo::core::internal {

namespace {

constexpr auto de_block = make_block<block_size(de_texts)>(de_texts);
constexpr auto en_block = make_block<block_size(en_texts)>(en_texts);
constexpr auto es_block = make_block<block_size(es_texts)>(es_texts);
constexpr auto fr_block = make_block<block_size(fr_texts)>(fr_texts);
constexpr auto ja_block = make_block<block_size(ja_texts)>(ja_texts);
constexpr auto ko_block = make_block<block_size(ko_texts)>(ko_texts);
constexpr auto pt_br_block = make_block<block_size(pt_br_texts)>(pt_br_texts);
constexpr auto ru_block = make_block<block_size(ru_texts)>(ru_texts);
constexpr auto zh_cn_block = make_block<block_size(zh_cn_texts)>(zh_cn_texts);
constexpr auto zh_tw_block = make_block<block_size(zh_tw_texts)>(zh_tw_texts);

constexpr auto all_blocks = join_blocks(
    de_block, en_block, es_block, fr_block, ja_block, ko_block, pt_br_block, ru_block, zh_cn_block, zh_tw_block);

constexpr size_t block_sizes[] = {
    de_block.size(),
    en_block.size(),
    es_block.size(),
    fr_block.size(),
    ja_block.size(),
    ko_block.size(),
    pt_br_block.size(),
    ru_block.size(),
    zh_cn_block.size(),
    zh_tw_block.size(),
};

constexpr EmbeddedBlock block_at(size_t index, std::string_view locale)
{
    size_t offset = 0;
    for (size_t i = 0; i < index; ++i)
        offset += block_sizes[i];
    return { locale, std::string_view(all_blocks.data() + offset, block_sizes[index]) };
}

constexpr EmbeddedBlock blocks[] = {
    block_at(0, "de"),
    block_at(1, "en"),
    block_at(2, "es"),
    block_at(3, "fr"),
    block_at(4, "ja"),
    block_at(5, "ko"),
    block_at(6, "pt-BR"),
    block_at(7, "ru"),
    block_at(8, "zh-CN"),
    block_at(9, "zh-TW"),
};

static_assert(std::size(blocks) == 10);

} // namespace

std::span<EmbeddedBlock const> embedded_core_blocks() { return blocks; }

} // namespace vumo::core::internal
