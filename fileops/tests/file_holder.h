#pragma once

// Another process that holds a file open without sharing, as an editor or a virus scanner would:
// the test program runs itself again with one hidden test that opens the file and waits.

#include <cstdint>
#include <string>

namespace vumo::fileops::test {

class FileHolder {
public:
    // Starts the holder and waits until it has the file open; held() says whether it did.
    explicit FileHolder(std::string path);
    ~FileHolder(); // lets go of the file and waits for the process
    FileHolder(FileHolder const&) = delete;
    FileHolder& operator=(FileHolder const&) = delete;

    bool held() const { return m_held; }
    uint32_t pid() const { return m_pid; }

private:
    void* m_process = nullptr;
    void* m_release = nullptr;
    uint32_t m_pid = 0;
    bool m_held = false;
};

} // namespace vumo::fileops::test
