#pragma once

// What the engine's tests see of a folder tree: every item below a root with a digest of each
// file's bytes, so that a test can tell that each item is in exactly one place, that no copy has
// partial content and that no temporary file was left; trees to start from; and drives of their
// own (a second file system, a small full volume) where the test run maps them.

#include "fileops/undo_record.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::fileops::test {

// The system's temporary folder, ending in a backslash.
std::string temp_folder();

// Relative path (backslashes) to "<folder>" or the file's size and digest.
using TreeSnapshot = std::map<std::string, std::string>;
TreeSnapshot snapshot(std::string_view root);

// The bytes of a file of `size` bytes made from `seed`: each file of a fixture differs.
std::string file_bytes(size_t size, uint32_t seed);
// Writes the file, making its folders.
void write_file(std::string_view path, std::string_view bytes);
void make_folder(std::string_view path);
std::optional<std::string> read_file(std::string_view path);
bool exists(std::string_view path);

// Items whose name is one of the engine's temporary names, anywhere below the root.
std::vector<std::string> temporaries_below(std::string_view root);

// The content digests of a snapshot with their counts, wherever the files lie.
std::map<std::string, int> contents(TreeSnapshot const& tree);

// Undoes a record as the application's undo would, for checking that it restores the start:
// created items are deleted, moved ones moved back. False when a step failed.
bool undo(UndoRecord const& record);

// The root ("S:\") of a drive the test run maps, when it is there: "S" another file system than
// the temporary folder's; "T" an 8 MiB volume; "R" an empty one for recycle bins. A marker
// file in the root tells a real one.
std::optional<std::string> test_drive(char letter);

// A key of its own below the current user's, removed at the end.
struct ScratchKey {
    std::string path = "Software\\VumoTests\\RecycleSettings";
    ~ScratchKey();
    // A failure to write fails the test.
    void set(std::string_view name, unsigned long type, void const* data, unsigned long size) const;
    void set_dword(std::string_view name, uint32_t value) const;
};

// A folder below a root, removed with its contents at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view root);
    ~ScratchFolder();
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;
    std::string const& path() const { return m_path; }
    std::string join(std::string_view relative) const;

private:
    std::string m_path;
};

} // namespace vumo::fileops::test
