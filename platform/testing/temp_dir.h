#pragma once

// Test fixtures that undo themselves.

#include <optional>
#include <string>
#include <string_view>

namespace vumo::test {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// value goes away. Paths are UTF-8 with backslashes, as Windows gives them.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(TempDir const&) = delete;
    TempDir& operator=(TempDir const&) = delete;

    std::string const& path() const { return m_path; }
    // PATH\relative (relative may use / or \).
    std::string join(std::string_view relative) const;
    // Writes a file (and its missing parent folders) below the folder.
    void write_file(std::string_view relative, std::string_view contents) const;

private:
    std::string m_path;
};

// Sets (or, with nullopt, removes) an environment variable for the test's lifetime; both the
// C runtime's copy (getenv) and the process's (GetEnvironmentVariableW) see it.
class EnvVarGuard {
public:
    EnvVarGuard(std::string name, std::optional<std::string> value);
    ~EnvVarGuard();
    EnvVarGuard(EnvVarGuard const&) = delete;
    EnvVarGuard& operator=(EnvVarGuard const&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace vumo::test
