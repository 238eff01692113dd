#include "core/fs/windows_file_system.h"

#include "core/fs/internal/directory_calls_win32.h"
#include "core/model/entry.h"
#include "core/watch/change_records.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::core;
using vumo::test::TempDir;

namespace {

constexpr int32_t hresult(uint32_t code) { return static_cast<int32_t>(0x80070000u | code); }

// Everything a reader yields: the entries by name, and the error it ended with, if any.
struct Listing {
    std::map<std::string, Entry> entries;
    std::vector<std::string> names; // in the order read
    std::optional<IoError> error;
};

Listing read_all(EntryReader& reader)
{
    Listing listing;
    while (auto step = reader.next()) {
        if (!*step) {
            listing.error = step->error();
            EXPECT_FALSE(reader.next()) << "a reader yields nothing after its error";
            break;
        }
        listing.names.push_back((*step)->name.to_string());
        listing.entries.emplace((*step)->name.to_string(), std::move(**step));
    }
    return listing;
}

Listing list(FileSystem const& fs, std::string const& path)
{
    auto reader = fs.read_dir(path);
    EXPECT_TRUE(reader) << path << ": " << (reader ? "" : reader.error().to_string());
    return reader ? read_all(**reader) : Listing {};
}

void make_folder(std::string const& path)
{
    ASSERT_TRUE(CreateDirectoryW(windows_path(path).c_str(), nullptr)) << path << " " << GetLastError();
}

void write_bytes(std::string const& path, std::string_view bytes)
{
    HANDLE h = CreateFileW(
        windows_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(h);
}

int64_t write_time_of(std::string const& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    EXPECT_TRUE(GetFileAttributesExW(windows_path(path).c_str(), GetFileExInfoStandard, &data));
    return static_cast<int64_t>(
        (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
}

// A volume behind the real enumeration calls that counts the calls, records the patterns, and can
// refuse large fetches or answer with a fixed error.
struct FakeVolume {
    static inline int calls = 0;
    static inline std::vector<std::pair<std::wstring, DWORD>> patterns;
    static inline bool refuse_large_fetch = false;
    static inline DWORD fixed_error = 0;

    static HANDLE WINAPI find_first(
        LPCWSTR pattern, FINDEX_INFO_LEVELS level, LPVOID data, FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags)
    {
        ++calls;
        patterns.emplace_back(pattern, flags);
        if (fixed_error || (refuse_large_fetch && (flags & FIND_FIRST_EX_LARGE_FETCH))) {
            SetLastError(fixed_error ? fixed_error : ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        return FindFirstFileExW(pattern, level, data, search, filter, flags);
    }
    static BOOL WINAPI find_next(HANDLE handle, LPWIN32_FIND_DATAW data) { return FindNextFileW(handle, data); }

    static DirectoryCalls const& table()
    {
        static DirectoryCalls const t { find_first, find_next };
        return t;
    }

    FakeVolume()
    {
        calls = 0;
        patterns.clear();
        refuse_large_fetch = false;
        fixed_error = 0;
    }
};

} // namespace

TEST(WindowsFileSystem, ListsFilesFoldersAndTheirFacts)
{
    TempDir dir;
    write_bytes(dir.join("plain.txt"), "12345");
    write_bytes(dir.join("Hidden.dat"), "x");
    write_bytes(dir.join("protected.sys"), "");
    make_folder(dir.join("Sub"));
    ASSERT_TRUE(SetFileAttributesW(windows_path(dir.join("Hidden.dat")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW(
        windows_path(dir.join("protected.sys")).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    auto const listing = list(WindowsFileSystem(), dir.path());
    EXPECT_FALSE(listing.error);
    ASSERT_EQ(listing.entries.size(), 4u) << "no \".\" or \"..\" among them";

    auto const& plain = listing.entries.at("plain.txt");
    EXPECT_TRUE(plain.kind.is_file());
    EXPECT_EQ(plain.size, 5u);
    EXPECT_EQ(plain.modified, write_time_of(dir.join("plain.txt")));
    EXPECT_TRUE(plain.created.has_value());

    auto const& hidden = listing.entries.at("Hidden.dat");
    EXPECT_EQ(hidden.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), unsigned(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(hidden.folded_name(), "hidden.dat");
    EXPECT_EQ(listing.entries.at("protected.sys").attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
        unsigned(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    auto const& sub = listing.entries.at("Sub");
    EXPECT_TRUE(sub.kind.is_folder());
    EXPECT_EQ(sub.size, 0u);

    // A trailing separator names the same folder.
    EXPECT_EQ(list(WindowsFileSystem(), dir.path() + "\\").entries.size(), 4u);
    // An empty folder still has "." and "..", which never show.
    auto const empty = list(WindowsFileSystem(), dir.join("Sub"));
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_FALSE(empty.error);
}

TEST(WindowsFileSystem, NamesFromEveryPlaneComeBackExactly)
{
    TempDir dir;
    std::string const names[] = {
        "latin-\xC3\xA9\xC3\x9F", // é ß
        "cjk-\xE4\xB8\xAD\xE6\x96\x87", // plane 0
        "emoji-\xF0\x9F\x98\x80", // U+1F600, plane 1
        "han-\xF0\xA0\x80\x80", // U+20000, plane 2
        "han-\xF0\xB0\x80\x80", // U+30000, plane 3
        "tag-\xF3\xA0\x80\x81", // U+E0001, plane 14
        "private-\xF3\xB0\x80\x80", // U+F0000, plane 15
        "private-\xF4\x8F\xBF\xBD", // U+10FFFD, plane 16
        "space and.many.dots",
    };
    for (auto const& name : names)
        write_bytes(dir.join(name), name);
    auto const listing = list(WindowsFileSystem(), dir.path());
    ASSERT_EQ(listing.entries.size(), std::size(names));
    for (auto const& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(listing.entries.contains(name));
        EXPECT_EQ(listing.entries.at(name).size, name.size());
        auto const stat = WindowsFileSystem().stat(dir.join(name));
        ASSERT_TRUE(stat);
        EXPECT_EQ(stat->name.view(), name);
    }
}

TEST(WindowsFileSystem, EntriesFromFindRecords)
{
    // Links cannot be made here (the system reports success and makes nothing), so the kind rules
    // are checked on hand-made records.
    struct Case {
        char const* name;
        DWORD attributes;
        DWORD tag;
        EntryKind kind;
        uint64_t size;
    } const cases[] = {
        { "symbolic link to a folder", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0xA000000C,
            EntryKind::link(true), 0 },
        { "junction", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0xA0000003, EntryKind::link(true), 0 },
        { "symbolic link to a file", FILE_ATTRIBUTE_REPARSE_POINT, 0xA000000C, EntryKind::link(false), 0 },
        { "cloud placeholder file", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, 0x9000001A,
            EntryKind::file(), 0x100000005 },
        { "cloud placeholder folder", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0x9000701A,
            EntryKind::folder(), 0 },
        // The tag field means nothing without the reparse-point attribute.
        { "plain file with a stray tag", FILE_ATTRIBUTE_ARCHIVE, 0xA000000C, EntryKind::file(), 0x100000005 },
        { "folder", FILE_ATTRIBUTE_DIRECTORY, 0, EntryKind::folder(), 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        WIN32_FIND_DATAW data {};
        wcscpy(data.cFileName, L"item");
        data.dwFileAttributes = c.attributes;
        data.dwReserved0 = c.tag;
        data.nFileSizeHigh = 1;
        data.nFileSizeLow = 5;
        data.ftLastWriteTime = { 0x1234, 0x01D9 };
        // A time with the top bit set; not 2^63 itself, which an entry keeps as its "no time" (no
        // Windows call takes or gives it as a time).
        data.ftCreationTime = { 5, 0x80000000 };
        for (bool fast : { true, false }) {
            auto const entry = entry_from_find_data(data, fast);
            EXPECT_EQ(entry.kind, c.kind);
            EXPECT_EQ(entry.size, c.size);
            EXPECT_EQ(entry.attributes, c.attributes);
            EXPECT_EQ(entry.modified, (int64_t(0x01D9) << 32) | 0x1234);
            // Only the fast enumeration reads a time with the top bit set as none.
            EXPECT_EQ(entry.created.has_value(), !fast);
        }
    }

    WIN32_FIND_DATAW data {};
    data.cFileName[0] = L'a';
    data.cFileName[1] = 0xD800; // an unpaired surrogate
    data.cFileName[2] = L'b';
    EXPECT_EQ(entry_from_find_data(data, true).name,
        "a\xEF\xBF\xBD"
        "b");
}

TEST(WindowsFileSystem, SymbolicLinksThatExistListAsLinks)
{
    TempDir dir;
    make_folder(dir.join("target"));
    auto const link = dir.join("link");
    (void)CreateSymbolicLinkW(windows_path(link).c_str(), windows_path(dir.join("target")).c_str(),
        SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // Some systems report success and make nothing: only what is on disk counts.
    if (GetFileAttributesW(windows_path(link).c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system makes no symbolic links";
    auto const listing = list(WindowsFileSystem(), dir.path());
    EXPECT_EQ(listing.entries.at("link").kind, EntryKind::link(true));
    auto const target = WindowsFileSystem().read_link(link);
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, dir.join("target"));
}

TEST(WindowsFileSystem, DeepTreesAndTheLongPathBoundary)
{
    TempDir dir;
    std::string deep = dir.path();
    for (int level = 0; deep.size() < 400; ++level) {
        deep += "\\level-" + std::to_string(level) + "-abcdefghij";
        make_folder(deep);
    }
    write_bytes(deep + "\\leaf.txt", "leaf");

    FakeVolume fake;
    NoLargeFetchVolumes volumes;
    auto reader = windows_read_dir(deep, FakeVolume::table(), volumes);
    ASSERT_TRUE(reader);
    auto const listing = read_all(**reader);
    ASSERT_EQ(listing.names, std::vector<std::string> { "leaf.txt" });
    ASSERT_EQ(FakeVolume::patterns.size(), 1u);
    EXPECT_TRUE(FakeVolume::patterns[0].first.starts_with(L"\\\\?\\")) << "long paths go the verbatim way";
    EXPECT_EQ(FakeVolume::patterns[0].second, 0u) << "and the plain way";

    // A search pattern of 248 units with its NUL goes the fast way; one more unit, the plain way.
    for (size_t units : { 248u, 249u }) {
        SCOPED_TRACE(units);
        FakeVolume again;
        FakeVolume::fixed_error = ERROR_PATH_NOT_FOUND;
        std::string path = "C:\\";
        path += std::string(units - path.size() - 3, 'x'); // "\*" and the NUL complete it
        ASSERT_EQ(to_wide_nul(path + "\\*").size() + 1, units);
        auto const result = windows_read_dir(path, FakeVolume::table(), volumes);
        ASSERT_FALSE(result);
        ASSERT_EQ(FakeVolume::patterns.size(), 1u);
        bool const fast = units == 248;
        EXPECT_EQ((FakeVolume::patterns[0].second & FIND_FIRST_EX_LARGE_FETCH) != 0, fast);
        EXPECT_EQ(FakeVolume::patterns[0].first.starts_with(L"\\\\?\\"), !fast);
        EXPECT_EQ(result.error().os_code(), fast ? hresult(ERROR_PATH_NOT_FOUND) : ERROR_PATH_NOT_FOUND);
    }
}

TEST(WindowsFileSystem, VolumesThatRefuseLargeFetchesAreListedThePlainWay)
{
    TempDir dir;
    make_folder(dir.join("one"));
    make_folder(dir.join("two"));
    write_bytes(dir.join("one\\a"), "");
    write_bytes(dir.join("two\\b"), "");

    FakeVolume fake;
    FakeVolume::refuse_large_fetch = true;
    NoLargeFetchVolumes volumes;
    auto first = windows_read_dir(dir.join("one"), FakeVolume::table(), volumes);
    ASSERT_TRUE(first);
    EXPECT_EQ(read_all(**first).names, std::vector<std::string> { "a" });
    EXPECT_EQ(FakeVolume::calls, 2) << "one refused fast call, then the plain one";

    // Another folder of the same volume, its drive letter in the other case, goes straight to
    // the plain way.
    std::string other = dir.join("two");
    other[0] = static_cast<char>(std::islower(other[0]) ? std::toupper(other[0]) : std::tolower(other[0]));
    auto second = windows_read_dir(other, FakeVolume::table(), volumes);
    ASSERT_TRUE(second);
    EXPECT_EQ(read_all(**second).names, std::vector<std::string> { "b" });
    EXPECT_EQ(FakeVolume::calls, 3);
    EXPECT_EQ(FakeVolume::patterns.back().second, 0u);
}

TEST(WindowsFileSystem, ListingFailures)
{
    TempDir dir;
    write_bytes(dir.join("file.txt"), "x");

    struct Case {
        char const* name;
        std::string path;
        DWORD fixed_error;
        int calls;
        std::optional<int32_t> code;
        IoErrorKind kind;
    } const cases[] = {
        { "missing folder", dir.join("missing"), 0, 1, hresult(ERROR_PATH_NOT_FOUND), IoErrorKind::NotFound },
        { "missing parent", dir.join("missing\\deeper"), 0, 1, hresult(ERROR_PATH_NOT_FOUND), IoErrorKind::NotFound },
        { "access denied, no second try", dir.path(), ERROR_ACCESS_DENIED, 1, hresult(ERROR_ACCESS_DENIED),
            IoErrorKind::PermissionDenied },
        { "a file given as a folder", dir.path(), ERROR_DIRECTORY, 1, hresult(ERROR_DIRECTORY),
            IoErrorKind::NotADirectory },
        { "bad network path", dir.path(), ERROR_BAD_NETPATH, 1, hresult(ERROR_BAD_NETPATH), IoErrorKind::NotFound },
        { "an unknown refusal tries the plain way", dir.path(), ERROR_GEN_FAILURE, 2, ERROR_GEN_FAILURE,
            IoErrorKind::Uncategorized },
        { "embedded NUL", dir.path() + std::string(1, '\0') + "x", 0, 0, std::nullopt, IoErrorKind::InvalidInput },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        FakeVolume fake;
        FakeVolume::fixed_error = c.fixed_error;
        NoLargeFetchVolumes volumes;
        auto const result = windows_read_dir(c.path, FakeVolume::table(), volumes);
        ASSERT_FALSE(result);
        EXPECT_EQ(FakeVolume::calls, c.calls);
        EXPECT_EQ(result.error().os_code(), c.code);
        EXPECT_EQ(result.error().kind(), c.kind);
    }
    auto const nul = WindowsFileSystem().read_dir(std::string("C:\\") + '\0');
    ASSERT_FALSE(nul);
    EXPECT_EQ(nul.error().to_string(), "path contains a NUL character");

    // A folder without any entry at all (an empty drive root) lists as empty.
    FakeVolume fake;
    FakeVolume::fixed_error = ERROR_FILE_NOT_FOUND;
    NoLargeFetchVolumes volumes;
    auto empty = windows_read_dir("Q:\\", FakeVolume::table(), volumes);
    ASSERT_TRUE(empty);
    EXPECT_FALSE((*empty)->next());

    // The real system on a file given as a folder: an error, and no entries.
    auto const file = WindowsFileSystem().read_dir(dir.join("file.txt"));
    ASSERT_FALSE(file);
    EXPECT_TRUE(file.error().os_code());
}

TEST(WindowsFileSystem, MalformedPathsGiveErrorsNotCrashes)
{
    std::string const huge = "C:\\" + std::string(40000, 'a');
    std::string const lone_surrogate = "C:\\no-such-\xED\xA0\x80-folder";
    std::string const paths[] = {
        huge,
        "\\\\",
        "\\\\?\\",
        "\\\\?\\UNC\\",
        "\\\\?\\UNC",
        "\\\\.\\",
        "\\\\?\\C:relative",
        "::::",
        "C:\\a<b>c|d",
        lone_surrogate,
    };
    WindowsFileSystem const fs;
    for (auto const& path : paths) {
        SCOPED_TRACE(path.substr(0, 40));
        auto const listed = fs.read_dir(path);
        if (listed) {
            // Some forms name a real folder on some systems; reading it must end cleanly.
            (void)read_all(**listed);
        }
        EXPECT_FALSE(fs.stat(path + "\\x"));
        EXPECT_FALSE(fs.read_file(path + "\\x", 100));
        EXPECT_FALSE(fs.read_link(path + "\\x"));
        EXPECT_FALSE(fs.stored_name(path + "\\x"));
    }
}

TEST(WindowsFileSystem, StatGivesTheItemsOwnFacts)
{
    TempDir dir;
    write_bytes(dir.join("Data.BIN"), std::string(70000, 'z'));
    make_folder(dir.join("folder"));
    WindowsFileSystem const fs;

    auto const file = fs.stat(dir.join("Data.BIN"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "Data.BIN");
    EXPECT_EQ(file->folded_name(), "data.bin");
    EXPECT_TRUE(file->kind.is_file());
    EXPECT_EQ(file->size, 70000u);
    EXPECT_EQ(file->modified, write_time_of(dir.join("Data.BIN")));
    EXPECT_TRUE(file->created);

    auto const folder = fs.stat(dir.join("folder"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->kind.is_folder());
    EXPECT_EQ(folder->size, 0u);

    // The name is the path's last component as written.
    auto const other_case = fs.stat(dir.join("data.bin"));
    ASSERT_TRUE(other_case);
    EXPECT_EQ(other_case->name, "data.bin");

    auto const root = fs.stat("C:\\");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "");
    EXPECT_TRUE(root->kind.is_folder());

    auto const missing = fs.stat(dir.join("missing"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().win32_code(), uint32_t(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(missing.error().os_code(), ERROR_FILE_NOT_FOUND) << "plain form";
}

TEST(WindowsFileSystem, StoredNames)
{
    TempDir dir;
    write_bytes(dir.join("MixedCase.txt"), "");
    WindowsFileSystem const fs;
    struct Case {
        std::string path;
        std::optional<std::string> stored;
    } const cases[] = {
        { dir.join("mixedcase.TXT"), "MixedCase.txt" },
        { dir.join("MixedCase.txt"), std::nullopt },
        { dir.join("Mixed*.txt"), std::nullopt },
        { dir.join("Mixed?ase.txt"), std::nullopt },
        { dir.join("missing.txt"), std::nullopt },
        { dir.path() + "\\", std::nullopt },
        { "C:", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fs.stored_name(c.path), c.stored);
    }
}

TEST(WindowsFileSystem, ReadsWholeFilesUpToALimitAndHeads)
{
    TempDir dir;
    write_bytes(dir.join("ten"), "0123456789");
    write_bytes(dir.join("eleven"), "0123456789A");
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    write_bytes(dir.join("big"), big);
    WindowsFileSystem const fs;

    auto const ten = fs.read_file(dir.join("ten"), 10);
    ASSERT_TRUE(ten);
    EXPECT_EQ(std::string(ten->begin(), ten->end()), "0123456789");

    auto const eleven = fs.read_file(dir.join("eleven"), 10);
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error().kind(), IoErrorKind::Other);
    EXPECT_EQ(eleven.error().to_string(), "The file is too large");

    auto const whole = fs.read_file(dir.join("big"), 1 << 20);
    ASSERT_TRUE(whole);
    EXPECT_EQ(std::string(whole->begin(), whole->end()), big);

    auto const head = fs.read_head(dir.join("big"), 9000);
    ASSERT_TRUE(head);
    EXPECT_EQ(std::string(head->begin(), head->end()), big.substr(0, 9000));
    auto const longer = fs.read_head(dir.join("ten"), 1000);
    ASSERT_TRUE(longer);
    EXPECT_EQ(longer->size(), 10u);

    auto const missing = fs.read_file(dir.join("missing"), 10);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().os_code(), ERROR_FILE_NOT_FOUND);

    // Another program holding the file open for writing does not stop the read.
    HANDLE writer = CreateFileW(windows_path(dir.join("ten")).c_str(), GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fs.read_file(dir.join("ten"), 10));
    CloseHandle(writer);
}

TEST(WindowsFileSystem, ReadersReadSeekAndMeasure)
{
    TempDir dir;
    std::string content(20000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 26);
    write_bytes(dir.join("letters"), content);
    write_bytes(dir.join("binary"), "\xFF\xFE\x00");
    WindowsFileSystem const fs;

    using Open = IoResult<std::unique_ptr<FileReader>> (WindowsFileSystem::*)(std::string_view) const;
    for (Open open : { &WindowsFileSystem::open_reader, &WindowsFileSystem::open_sequential }) {
        SCOPED_TRACE(open == &WindowsFileSystem::open_reader ? "buffered" : "sequential");
        auto opened = (fs.*open)(dir.join("letters"));
        ASSERT_TRUE(opened);
        auto& reader = **opened;

        uint8_t small[10];
        ASSERT_TRUE(reader.read_exact(small));
        EXPECT_EQ(std::string(small, small + 10), content.substr(0, 10));
        EXPECT_EQ(reader.stream_position().value(), 10u);
        EXPECT_EQ(reader.stream_length().value(), 20000u);
        EXPECT_EQ(reader.stream_position().value(), 10u) << "measuring keeps the position";

        ASSERT_TRUE(reader.seek_relative(-5));
        ASSERT_TRUE(reader.read_exact(small));
        EXPECT_EQ(std::string(small, small + 10), content.substr(5, 10));
        ASSERT_TRUE(reader.seek_relative(10000));
        ASSERT_TRUE(reader.read_exact(small));
        EXPECT_EQ(std::string(small, small + 10), content.substr(10015, 10));

        EXPECT_EQ(reader.seek(FileReader::Origin::End, -3).value(), 19997u);
        uint8_t a[2], b[2];
        std::span<uint8_t> const parts[] = { a, b };
        EXPECT_EQ(reader.read_vectored(parts).value(), 3u);
        EXPECT_EQ(std::string(a, a + 2) + char(b[0]), content.substr(19997));
        EXPECT_EQ(reader.read(small).value(), 0u) << "at the end";
        auto const past = reader.read_exact(small);
        ASSERT_FALSE(past);
        EXPECT_EQ(past.error().to_string(), "failed to fill whole buffer");
        EXPECT_FALSE(reader.seek(FileReader::Origin::Start, -1));

        ASSERT_TRUE(reader.rewind());
        std::string text;
        EXPECT_EQ(reader.read_to_string(text).value(), 20000u);
        EXPECT_EQ(text, content);

        auto binary = (fs.*open)(dir.join("binary"));
        ASSERT_TRUE(binary);
        std::string not_text = "kept";
        EXPECT_EQ((*binary)->read_to_string(not_text).error().kind(), IoErrorKind::InvalidInput);
        EXPECT_EQ(not_text, "kept");
    }
    EXPECT_FALSE(fs.open_reader(dir.join("missing")));
}

TEST(WindowsFileSystem, ReadLinkOfAPlainItemFails)
{
    TempDir dir;
    write_bytes(dir.join("plain"), "");
    auto const result = WindowsFileSystem().read_link(dir.join("plain"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().os_code(), ERROR_NOT_A_REPARSE_POINT);
}

TEST(WindowsFileSystem, ScansReportEachEntry)
{
    TempDir dir;
    write_bytes(dir.join("a.txt"), "abc");
    make_folder(dir.join("Folder"));
    std::vector<ScanItem> items;
    ASSERT_TRUE(WindowsFileSystem().scan_dir(dir.path(), [&](ScanItem const& item) { items.push_back(item); }));
    size_t skips = 0, files = 0, folders = 0;
    for (auto const& item : items) {
        switch (item.kind) {
        case ScanItem::Kind::Skip:
            ++skips;
            break;
        case ScanItem::Kind::File:
            ++files;
            EXPECT_EQ(item.size, 3u);
            break;
        case ScanItem::Kind::Folder:
            ++folders;
            EXPECT_EQ(item.name, "Folder");
            EXPECT_EQ(item.modified, write_time_of(dir.join("Folder")));
            break;
        default:
            ADD_FAILURE() << "unexpected kind";
        }
    }
    EXPECT_EQ(skips, 2u);
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(folders, 1u);

    auto const missing = WindowsFileSystem().scan_dir(dir.join("missing"), [](ScanItem const&) { FAIL(); });
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().os_code(), hresult(ERROR_PATH_NOT_FOUND));
}

TEST(WindowsFileSystem, WatchesReportChangesInTheFormAskedFor)
{
    TempDir dir;
    WindowsFileSystem const fs;
    struct Received {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<WatchReport> reports;
    };
    using Start = IoResult<WatchGuard> (WindowsFileSystem::*)(std::string_view, WatchCallback) const;
    struct Case {
        char const* name;
        Start start;
        WatchReport::Form form;
    } const cases[] = {
        { "changes", &WindowsFileSystem::watch_dir_ex, WatchReport::Form::Changes },
        { "paths", &WindowsFileSystem::watch_dir, WatchReport::Form::Paths },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto received = std::make_shared<Received>();
        auto guard = (fs.*c.start)(dir.path(), [received](WatchReport report) {
            std::lock_guard lock(received->mutex);
            received->reports.push_back(std::move(report));
            received->arrived.notify_all();
        });
        ASSERT_TRUE(guard) << guard.error().to_string();
        auto const file = dir.join(std::string("new-") + c.name);
        write_bytes(file, "x");
        std::unique_lock lock(received->mutex);
        ASSERT_TRUE(received->arrived.wait_for(lock, std::chrono::seconds(10), [&] {
            for (auto const& report : received->reports) {
                if (report.form != c.form)
                    continue;
                for (auto const& change : report.change_list)
                    if (change.path == file)
                        return true;
                for (auto const& path : report.path_list)
                    if (path == file)
                        return true;
            }
            return false;
        }));
    }
    EXPECT_FALSE(fs.watch_dir_ex(dir.join("missing"), [](WatchReport) { ADD_FAILURE() << "no reports"; }));
}
