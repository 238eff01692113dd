#include "core/model/type_names.h"

#include "core/catalogue/catalogue.h"
#include "core/model/upper_case.h"
#include "platform/current_locale.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <utility>

namespace vumo::core {

namespace {

struct BuiltInType {
    std::string_view extension;
    std::string_view key;
};

constexpr BuiltInType built_in_types[] = {
    { "txt", "type.text" },
    { "log", "type.text" },
    { "md", "type.markdown" },
    { "exe", "type.exe" },
    { "msi", "type.msi" },
    { "dll", "type.dll" },
    { "lnk", "type.lnk" },
    { "url", "type.url" },
    { "bat", "type.batch" },
    { "cmd", "type.batch" },
    { "ps1", "type.ps1" },
    { "zip", "type.zip" },
    { "7z", "type.7z" },
    { "rar", "type.rar" },
    { "jpg", "type.jpeg" },
    { "jpeg", "type.jpeg" },
    { "png", "type.png" },
    { "gif", "type.gif" },
    { "webp", "type.webp" },
    { "svg", "type.svg" },
    { "ico", "type.ico" },
    { "mp3", "type.mp3" },
    { "wav", "type.wav" },
    { "flac", "type.flac" },
    { "mp4", "type.mp4" },
    { "mkv", "type.mkv" },
    { "mov", "type.mov" },
    { "pdf", "type.pdf" },
    { "doc", "type.word" },
    { "docx", "type.word" },
    { "xls", "type.excel" },
    { "xlsx", "type.excel" },
    { "ppt", "type.powerpoint" },
    { "pptx", "type.powerpoint" },
    { "csv", "type.csv" },
    { "json", "type.json" },
    { "xml", "type.xml" },
    { "html", "type.html" },
    { "htm", "type.html" },
    { "rs", "type.rust" },
    { "py", "type.python" },
    { "js", "type.javascript" },
    { "ts", "type.typescript" },
    { "toml", "type.toml" },
    { "yaml", "type.yaml" },
    { "yml", "type.yaml" },
    { "iso", "type.iso" },
};

constexpr auto common_extensions = [] {
    std::array<std::string_view, std::size(built_in_types)> extensions {};
    for (size_t i = 0; i < extensions.size(); ++i)
        extensions[i] = built_in_types[i].extension;
    return extensions;
}();

bool contains_white_space(std::string_view text)
{
    auto const* bytes = reinterpret_cast<utf8proc_uint8_t const*>(text.data());
    for (size_t i = 0; i < text.size();) {
        utf8proc_int32_t c = 0;
        auto const length = utf8proc_iterate(bytes + i, static_cast<utf8proc_ssize_t>(text.size() - i), &c);
        if (length <= 0) {
            ++i;
            continue;
        }
        if (is_white_space(static_cast<char32_t>(c)))
            return true;
        i += static_cast<size_t>(length);
    }
    return false;
}

bool equals_ascii_case_blind(std::string_view a, std::string_view b)
{
    auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return a.size() == b.size() && std::ranges::equal(a, b, {}, lower, lower);
}

} // namespace

std::optional<std::string_view> built_in_type_key(std::string_view extension)
{
    for (auto const& type : built_in_types) {
        if (type.extension == extension)
            return type.key;
    }
    return std::nullopt;
}

std::span<std::string_view const> common_type_extensions() { return common_extensions; }

std::optional<std::string_view> usable_shell_type_name(std::string_view extension, std::string_view name)
{
    auto const trimmed = trim_unicode_whitespace(name);
    if (trimmed.empty())
        return std::nullopt;
    // "x.abc" or "notes.txt": Windows named the file, not its type.
    if (trimmed.find('.') != std::string_view::npos && !contains_white_space(trimmed))
        return std::nullopt;
    if (equals_ascii_case_blind(trimmed, extension))
        return std::nullopt;
    if (trimmed.starts_with('.') && equals_ascii_case_blind(trimmed.substr(1), extension))
        return std::nullopt;
    return trimmed;
}

std::string TypeNames::entry_type_name(Entry const& entry)
{
    if (entry.kind.is_folder())
        return core_text("type.folder");
    if (entry.kind.is_link() && entry.kind.to_folder())
        return core_text("type.folder_link");
    std::string_view const extension = entry_extension(entry);
    if (extension.empty())
        return core_text("type.file");

    auto const key = built_in_type_key(extension);
    // Windows' own name for a common extension is only better while Windows speaks the language
    // the user chose; otherwise the catalogue's text is. The shell language is read before the
    // cache's lock is taken, never under it.
    if (key && shell_language() != current_locale())
        return core_text(*key);

    auto known = m_cache.with_locked([&](Cache& cache) -> std::optional<SharedString> {
        sync_language(cache);
        if (auto found = cache.names.find(extension); found != cache.names.end())
            return found->second;
        request(cache, extension);
        return std::nullopt;
    });
    if (known)
        return known->to_string();
    if (key)
        return core_text(*key);
    return core_text("type.ext_file", { { "ext", to_upper(extension) } });
}

void TypeNames::sync_language()
{
    m_cache.with_locked([&](Cache& cache) { sync_language(cache); });
}

void TypeNames::sync_language(Cache& cache)
{
    std::string_view const language = current_locale();
    if (cache.language == language)
        return;
    cache.language = language;
    cache.names.clear();
    cache.requested.clear();
    m_changes.fetch_add(1, std::memory_order_acq_rel);
    request_common_names(cache);
}

void TypeNames::request_common_names()
{
    m_cache.with_locked([&](Cache& cache) { request_common_names(cache); });
}

void TypeNames::request_common_names(Cache& cache)
{
    if (!m_requests.get())
        return;
    if (shell_language() != cache.language)
        return;
    for (auto extension : common_extensions)
        request(cache, extension);
}

void TypeNames::request(Cache& cache, std::string_view extension)
{
    auto const* requests = m_requests.get();
    if (!requests || cache.requested.contains(extension))
        return;
    cache.requested.emplace(extension);
    // A worker that has gone cannot answer; the extension stays requested so it is not asked again.
    (void)requests->send(std::string(extension));
}

void TypeNames::store_shell_name(std::string_view extension, std::optional<std::string_view> name)
{
    std::optional<SharedString> kept;
    if (name) {
        if (auto usable = usable_shell_type_name(extension, *name))
            kept.emplace(*usable);
    }
    m_cache.with_locked([&](Cache& cache) {
        sync_language(cache);
        if (auto found = cache.names.find(extension); found != cache.names.end())
            found->second = std::move(kept);
        else
            cache.names.emplace(std::string(extension), std::move(kept));
    });
    m_changes.fetch_add(1, std::memory_order_acq_rel);
}

void TypeNames::set_shell_language(std::string_view language)
{
    m_shell_language.with_locked([&](std::optional<std::string>& shell) { shell.emplace(language); });
}

std::optional<std::string> TypeNames::shell_language() const
{
    return m_shell_language.with_locked([](std::optional<std::string> const& shell) { return shell; });
}

bool TypeNames::set_requests(TypeNameRequests requests) { return m_requests.set(std::move(requests)); }

void TypeNames::run_worker(
    Receiver<std::string>& requests, Sender<TypeNameNotice> const& notices, ShellTypeNameLookup const& lookup)
{
    while (auto extension = requests.recv()) {
        // Everything that is already waiting belongs to the same burst and gets one notice.
        for (;;) {
            auto const name = lookup(*extension);
            store_shell_name(*extension, name ? std::optional<std::string_view>(*name) : std::nullopt);
            auto next = requests.try_recv();
            if (!next)
                break;
            extension = std::move(*next);
        }
        (void)notices.send(TypeNameNotice {});
    }
}

TypeNames& type_names()
{
    // Never destroyed: listing threads may still ask for names while the process ends.
    static auto* const names = new TypeNames;
    return *names;
}

std::string entry_type_name(Entry const& entry) { return type_names().entry_type_name(entry); }
void sync_type_name_language() { type_names().sync_language(); }
void request_common_type_names() { type_names().request_common_names(); }
void store_shell_type_name(std::string_view extension, std::optional<std::string_view> name)
{
    type_names().store_shell_name(extension, name);
}
uint32_t type_name_change_count() { return type_names().change_count(); }

} // namespace vumo::core
