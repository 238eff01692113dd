#include "core/fs/verify.h"

#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>

namespace vumo::core {
namespace {

using test::TempDir;

struct Run {
    std::vector<VerifyFailure> failures;
    uint64_t progress = 0;
};

Run verify(TempDir const& dir, std::string_view source, std::string_view copy, std::string_view relative)
{
    std::atomic<bool> cancel = false;
    std::atomic<uint64_t> progress = 0;
    Run run;
    verify_copy(dir.join(source), dir.join(copy), relative, cancel, progress, run.failures);
    run.progress = progress;
    return run;
}

char const* reason_name(VerifyReason const& reason)
{
    static char const* const names[] = { "Missing", "SizeDiffers", "ContentDiffers", "Unreadable" };
    return names[reason.index()];
}

std::vector<std::string> summary(std::vector<VerifyFailure> const& failures)
{
    std::vector<std::string> out;
    for (auto const& f : failures)
        out.push_back(f.path + ": " + reason_name(f.reason));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(VerifyCopy, FilesAreComparedBySizeThenBytes)
{
    TempDir dir;
    std::string const big(3 * verify_chunk_size + 17, 'x');
    std::string last_differs = big;
    last_differs.back() = 'y';
    struct {
        char const* name;
        std::string source;
        std::string copy;
        std::vector<std::string> failures;
        uint64_t progress;
    } const cases[] = {
        { "empty files are equal", "", "", {}, 0 },
        { "equal", big, big, {}, big.size() },
        { "one byte shorter", "abc", "ab", { "f: SizeDiffers" }, 0 },
        { "last byte differs", big, last_differs, { "f: ContentDiffers" }, 3 * verify_chunk_size },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write_file("s\\f", c.source);
        dir.write_file("c\\f", c.copy);
        auto const run = verify(dir, "s\\f", "c\\f", "f");
        EXPECT_EQ(summary(run.failures), c.failures);
        EXPECT_EQ(run.progress, c.progress);
    }
}

TEST(VerifyCopy, FoldersAreWalkedAndMismatchesReportedPerItem)
{
    TempDir dir;
    dir.write_file("src\\top\\same.txt", "same");
    dir.write_file("src\\top\\sub\\deep.txt", "deep");
    dir.write_file("src\\top\\gone.txt", "gone");
    dir.write_file("src\\top\\was_folder\\inner.txt", "inner");
    dir.write_file("dst\\top\\same.txt", "same");
    dir.write_file("dst\\top\\sub\\deep.txt", "DEEP");
    dir.write_file("dst\\top\\was_folder", "a file now");

    auto const run = verify(dir, "src\\top", "dst\\top", "top");
    EXPECT_EQ(summary(run.failures),
        (std::vector<std::string> {
            "top\\gone.txt: Missing", "top\\sub\\deep.txt: ContentDiffers", "top\\was_folder: Missing" }));

    // A missing top folder is one failure, nothing below it visited.
    EXPECT_EQ(
        summary(verify(dir, "src\\top", "nowhere", "top").failures), (std::vector<std::string> { "top: Missing" }));
    // A source that cannot be read at all.
    auto const unreadable = verify(dir, "no-source", "dst\\top", "x");
    ASSERT_EQ(unreadable.failures.size(), 1u);
    EXPECT_STREQ(reason_name(unreadable.failures[0].reason), "Unreadable");
}

TEST(VerifyCopy, ALockedCopyIsUnreadableWithTheSystemsMessage)
{
    TempDir dir;
    dir.write_file("s.bin", "data");
    dir.write_file("c.bin", "data");
    HANDLE const lock = CreateFileW(to_wide_nul(dir.join("c.bin")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    auto const run = verify(dir, "s.bin", "c.bin", "c.bin");
    CloseHandle(lock);
    ASSERT_EQ(run.failures.size(), 1u);
    auto const* unreadable = std::get_if<VerifyUnreadable>(&run.failures[0].reason);
    ASSERT_TRUE(unreadable);
    EXPECT_NE(unreadable->message.find("(os error 32)"), std::string::npos) << unreadable->message;
}

// Gives its text in reads of at most what is asked; `on_read` runs before each read.
struct TextReader {
    std::string_view text;
    size_t at = 0;
    std::function<void(size_t at)> on_read = [](size_t) { };

    IoResult<size_t> operator()(std::span<uint8_t> out)
    {
        on_read(at);
        size_t const n = std::min(out.size(), text.size() - at);
        std::memcpy(out.data(), text.data() + at, n);
        at += n;
        return n;
    }
};

TEST(VerifyCopy, CancellingEndsQuietly)
{
    // Cancelled before it starts: a copy that differs gives no failure and nothing is read.
    TempDir dir;
    dir.write_file("s.bin", "same size");
    dir.write_file("c.bin", "SAME SIZE");
    std::atomic<bool> cancel = true;
    std::atomic<uint64_t> progress = 0;
    std::vector<VerifyFailure> failures;
    verify_copy(dir.join("s.bin"), dir.join("c.bin"), "c.bin", cancel, progress, failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(progress, 0u);

    // The comparison of two files, cancelled while it reads the second of 32 chunks: the
    // difference in the last chunk is never reached. The same streams not cancelled differ.
    size_t const chunk = 4;
    std::string const source(32 * chunk, 'z');
    std::string copy = source;
    copy.back() = '!';
    std::vector<uint8_t> source_chunk(chunk), copy_chunk(chunk);
    for (bool const cancelled : { false, true }) {
        SCOPED_TRACE(cancelled ? "cancelled" : "not cancelled");
        cancel = false;
        progress = 0;
        TextReader read_source { source };
        if (cancelled)
            read_source.on_read = [&](size_t at) {
                if (at == chunk)
                    cancel = true;
            };
        TextReader read_copy { copy };
        auto const reason = compare_streams(read_source, read_copy, source_chunk, copy_chunk, cancel, progress);
        if (cancelled) {
            EXPECT_FALSE(reason);
            EXPECT_EQ(progress, 2 * chunk);
            EXPECT_EQ(read_copy.at, 2 * chunk);
        } else {
            ASSERT_TRUE(reason);
            EXPECT_STREQ(reason_name(*reason), "ContentDiffers");
            EXPECT_EQ(progress, source.size() - chunk);
        }
    }
}

TEST(VerifyCopy, ReadFullChunkRetriesInterruptionsAndEndsAtABrokenPipe)
{
    std::vector<IoResult<size_t>> replies
        = { IoResult<size_t>(3), IoError::from_os_code(10004), IoResult<size_t>(2), IoError::from_os_code(109) };
    size_t next = 0;
    std::vector<uint8_t> buffer(16);
    auto const got = read_full_chunk([&](std::span<uint8_t>) { return replies[next++]; }, buffer);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, 5u);

    replies = { IoResult<size_t>(4), IoError::from_os_code(5) };
    next = 0;
    auto const failed = read_full_chunk([&](std::span<uint8_t>) { return replies[next++]; }, buffer);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().win32_code(), 5u);

    replies = { IoResult<size_t>(10), IoResult<size_t>(6), IoResult<size_t>(99) };
    next = 0;
    EXPECT_EQ(*read_full_chunk([&](std::span<uint8_t>) { return replies[next++]; }, buffer), 16u);
}

} // namespace
} // namespace vumo::core
