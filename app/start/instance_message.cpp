#include "app/start/instance_message.h"

#include "platform/utf.h"

#include <charconv>

namespace vumo::app {
namespace {

constexpr std::wstring_view open_word = L"open";
constexpr std::wstring_view search_word = L"search";
constexpr std::wstring_view quit_word = L"quit";

void put_word(std::vector<uint8_t>& out, std::wstring_view word)
{
    for (wchar_t unit : word) {
        out.push_back(static_cast<uint8_t>(unit & 0xFF));
        out.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
    }
    out.push_back(0);
    out.push_back(0);
}

std::wstring ascii_word(std::string_view text) { return std::wstring(text.begin(), text.end()); }

std::wstring number_word(uint64_t value) { return ascii_word(std::to_string(value)); }

std::optional<std::vector<std::wstring>> split_words(std::span<uint8_t const> bytes)
{
    if (bytes.empty() || bytes.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::wstring> words;
    std::wstring word;
    bool open = false;
    for (size_t i = 0; i < bytes.size(); i += 2) {
        auto const unit = static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) {
            words.push_back(std::move(word));
            word.clear();
            open = false;
        } else {
            word.push_back(unit);
            open = true;
        }
    }
    if (open)
        return std::nullopt;
    return words;
}

template<class T> std::optional<T> parse_number(std::wstring const& word, T max)
{
    if (word.empty() || word.size() > 20)
        return std::nullopt;
    std::string digits;
    for (wchar_t unit : word) {
        if (unit < L'0' || unit > L'9')
            return std::nullopt;
        digits.push_back(static_cast<char>(unit));
    }
    uint64_t value = 0;
    auto const [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value > max)
        return std::nullopt;
    return static_cast<T>(value);
}

std::optional<std::wstring> optional_word(std::wstring word)
{
    if (word.empty())
        return std::nullopt;
    return word;
}

} // namespace

uint8_t bench_mode_for_request(std::optional<uint8_t> bench)
{
    return bench && *bench <= 2 ? *bench : InstanceOpen::no_bench;
}

std::vector<uint8_t> encode_instance_message(InstanceRequest const& request)
{
    std::vector<uint8_t> out;
    if (auto const* search = std::get_if<SearchRequest>(&request)) {
        put_word(out, search_word);
        put_word(out, to_wide_nul(search->text));
    } else if (auto const* open = std::get_if<InstanceOpen>(&request)) {
        put_word(out, open_word);
        put_word(out, open->path.value_or(L""));
        put_word(out, open->bench_out.value_or(L""));
        put_word(out, number_word(open->start_time_ms));
        put_word(out, open->new_window ? L"1" : L"0");
        put_word(out, number_word(open->target_kind));
        put_word(out, number_word(bench_mode_for_request(open->bench)));
    } else if (auto const* quit = std::get_if<QuitRequest>(&request)) {
        put_word(out, quit_word);
        put_word(out, quit->executable);
    }
    return out;
}

std::optional<InstanceRequest> decode_instance_message(std::span<uint8_t const> bytes)
{
    auto words = split_words(bytes);
    if (!words || words->empty())
        return std::nullopt;
    std::wstring const& command = words->front();
    if (command == search_word && words->size() == 2) {
        // The text was UTF-8 when it was sent; a word that does not come back as such is not ours.
        std::string text = to_wtf8((*words)[1]);
        if (text.empty() || !is_valid_utf8(text))
            return std::nullopt;
        return SearchRequest { std::move(text) };
    }
    if (command == quit_word && words->size() == 2 && !(*words)[1].empty())
        return QuitRequest { std::move((*words)[1]) };
    if (command == open_word && words->size() == 7) {
        auto const start_time = parse_number<uint64_t>((*words)[3], UINT64_MAX);
        auto const new_window = parse_number<uint8_t>((*words)[4], 1);
        auto const target_kind = parse_number<uint8_t>((*words)[5], 0xFF);
        auto const bench = parse_number<uint8_t>((*words)[6], 0xFF);
        if (!start_time || !new_window || !target_kind || !bench)
            return std::nullopt;
        InstanceOpen open;
        open.path = optional_word(std::move((*words)[1]));
        open.bench_out = optional_word(std::move((*words)[2]));
        open.start_time_ms = *start_time;
        open.new_window = *new_window == 1;
        open.target_kind = *target_kind;
        open.bench = bench_mode_for_request(*bench);
        return open;
    }
    return std::nullopt;
}

bool same_executable(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    auto fold = [](wchar_t c) -> wchar_t {
        if (c >= L'A' && c <= L'Z')
            return static_cast<wchar_t>(c - L'A' + L'a');
        return c == L'/' ? L'\\' : c;
    };
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

} // namespace vumo::app
