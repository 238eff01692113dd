#include "platform/handle.h"
#include "platform/panic.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <windows.h>

#include <cstdlib>
#include <filesystem>

namespace vumo::test {

namespace {
std::filesystem::path to_path(std::string_view utf8) { return std::filesystem::path(to_wide_nul(utf8)); }
} // namespace

TempDir::TempDir()
{
    wchar_t base[MAX_PATH + 1];
    DWORD const n = GetTempPathW(MAX_PATH + 1, base);
    VUMO_VERIFY(n > 0 && n <= MAX_PATH);
    static unsigned s_counter = 0;
    for (;;) {
        auto candidate = fmt::format("{}vumo-test-{}-{}", to_utf8(base), GetCurrentProcessId(), ++s_counter);
        if (CreateDirectoryW(to_wide_nul(candidate).c_str(), nullptr)) {
            m_path = std::move(candidate);
            return;
        }
        VUMO_VERIFY(GetLastError() == ERROR_ALREADY_EXISTS);
    }
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(to_path(m_path), ignored);
}

std::string TempDir::join(std::string_view relative) const
{
    std::string out = m_path + "\\" + std::string(relative);
    for (auto& c : out) {
        if (c == '/')
            c = '\\';
    }
    return out;
}

void TempDir::write_file(std::string_view relative, std::string_view contents) const
{
    auto const path = to_path(join(relative));
    std::filesystem::create_directories(path.parent_path());
    UniqueFile const file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    VUMO_VERIFY(file);
    DWORD written = 0;
    bool const ok = WriteFile(file.get(), contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
    VUMO_VERIFY(ok && written == contents.size());
}

EnvVarGuard::EnvVarGuard(std::string name, std::optional<std::string> value)
    : m_name(std::move(name))
{
    if (char const* old = std::getenv(m_name.c_str()))
        m_previous = old;
    // _wputenv_s updates the C runtime's copy and the process environment block together; an
    // empty value removes the variable, so a variable set to "" goes through SetEnvironmentVariableW.
    auto const wide_name = to_wide_nul(m_name);
    _wputenv_s(wide_name.c_str(), value ? to_wide_nul(*value).c_str() : L"");
    if (value && value->empty())
        SetEnvironmentVariableW(wide_name.c_str(), L"");
}

EnvVarGuard::~EnvVarGuard()
{
    auto const wide_name = to_wide_nul(m_name);
    _wputenv_s(wide_name.c_str(), m_previous ? to_wide_nul(*m_previous).c_str() : L"");
}

} // namespace vumo::test
