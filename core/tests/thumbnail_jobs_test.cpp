#include "core/media/thumbnail_jobs.h"

#include "core/fs/memory_reader.h"
#include "core/image/jpeg_codec.h"
#include "core/media/entry_file_kind.h"
#include "core/tests/media_fixtures.h"
#include "core/tests/memory_file_system.h"
#include "platform/testing/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace vumo::core {
namespace {

class FakeHosts final : public ThumbnailHosts {
public:
    Result<std::optional<RgbaPicture>> video_thumbnail(std::string_view, uint32_t max_side) override
    {
        ++video_calls;
        if (fail)
            return Error::from_kind(ErrorKind::Other, "thumbnail host can't start: blocked (test)");
        if (!give)
            return std::optional<RgbaPicture> {};
        return std::optional<RgbaPicture>(test::gradient_picture(max_side, max_side / 2 + 1));
    }
    Result<std::optional<RgbaPicture>> pdf_thumbnail(std::string_view path, uint32_t max_side) override
    {
        ++pdf_calls;
        return video_thumbnail(path, max_side);
    }
    int video_calls = 0;
    int pdf_calls = 0;
    bool fail = false;
    bool give = true;
};

struct Jobs {
    std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>();
    std::shared_ptr<FakeHosts> hosts = std::make_shared<FakeHosts>();
    std::unique_ptr<ThumbCaches> caches;
    Receiver<MediaResult> results;
    ThumbnailJobState state;

    explicit Jobs(std::optional<std::string> disk = std::nullopt)
        : caches(new_thumb_caches(std::move(disk), 268'435'456))
    {
        auto [sender, receiver] = channel<MediaResult>();
        results = std::move(receiver);
        state.file_system = files;
        state.hosts = hosts;
        state.results = std::move(sender);
        state.caches = caches.get();
    }

    MediaResult next()
    {
        auto result = results.try_recv();
        EXPECT_TRUE(result) << "no result was sent";
        return result ? std::move(*result) : MediaResult {};
    }
    std::optional<RgbaPicture> loaded(MediaKey const& key)
    {
        auto result = next();
        auto* loaded = std::get_if<MediaLoaded>(&result);
        EXPECT_TRUE(loaded) << "not a Loaded result";
        if (!loaded)
            return std::nullopt;
        EXPECT_EQ(loaded->key, key);
        return loaded->pixels;
    }
};

MediaKey key_of(std::string path, uint32_t size, MediaKind kind = MediaKind::Thumbnail)
{
    return MediaKey { std::move(path), 100, 132'000'000'000'000'000, size, kind };
}

TEST(ThumbnailJobs, APictureIsMadeOnceThenServedFromMemory)
{
    Jobs jobs;
    jobs.files->add("C:\\p\\photo.jpg", test::media_fixture("photo.jpg"));
    MediaKey const key = key_of("C:\\p\\photo.jpg", 32);
    load_picture_thumbnail(jobs.state, key);
    auto const first = jobs.loaded(key);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 32u);
    EXPECT_EQ(first->height, 24u);
    load_picture_thumbnail(jobs.state, key);
    auto const second = jobs.loaded(key);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->width, 32u);
    EXPECT_EQ(jobs.files->reads(), 1);
    EXPECT_EQ(jobs.caches->memory.slot_count(), 1u);
}

TEST(ThumbnailJobs, AfterARestartTheDiskAnswersAndFillsMemory)
{
    vumo::test::TempDir dir;
    MediaKey const key = key_of("C:\\p\\photo.jpg", 0); // asks the producer for 1 pixel
    {
        Jobs jobs(dir.join("thumbs"));
        jobs.files->add(key.path, test::media_fixture("photo.jpg"));
        load_picture_thumbnail(jobs.state, key);
        auto const made = jobs.loaded(key);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->width, 1u);
        EXPECT_EQ(made->height, 1u);
    }
    Jobs restarted(dir.join("thumbs"));
    load_picture_thumbnail(restarted.state, key);
    EXPECT_TRUE(restarted.loaded(key));
    EXPECT_EQ(restarted.files->reads(), 0);
    EXPECT_EQ(restarted.caches->memory.slot_count(), 1u);
}

TEST(ThumbnailJobs, FailuresAreRememberedOnlyForDocumentsAndRaws)
{
    Jobs jobs;
    jobs.files->add("C:\\p\\broken.jpg", Bytes { 0xFF, 0xD8, 0xFF, 0xE0, 0, 2 });
    jobs.files->add("C:\\p\\art.psd", Bytes(100, 0));
    jobs.files->add("C:\\p\\shot.nef", Bytes(100, 0));
    for (std::string path : { "C:\\p\\broken.jpg", "C:\\p\\art.psd", "C:\\p\\shot.nef" }) {
        SCOPED_TRACE(path);
        MediaKey const key = key_of(path, 96);
        load_picture_thumbnail(jobs.state, key);
        EXPECT_FALSE(jobs.loaded(key));
        EXPECT_EQ(is_failed_thumbnail(path, key.file_size, key.modified), path != "C:\\p\\broken.jpg");
    }
    EXPECT_EQ(jobs.hosts->video_calls, 0);
}

TEST(ThumbnailJobs, PicturesTooLargeToDecodeAskTheHostsButNotOtherFailures)
{
    Jobs jobs;
    // 20000 × 15000 RGBA: 1,200,000,000 bytes decoded.
    jobs.files->add("C:\\p\\huge.png", test::png_declaring(20000, 15000));
    jobs.files->add("C:\\p\\notes.jpg", Bytes { 'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't' });
    MediaKey const huge = key_of("C:\\p\\huge.png", 64);
    load_picture_thumbnail(jobs.state, huge);
    auto const picture = jobs.loaded(huge);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 64u);
    EXPECT_EQ(jobs.hosts->video_calls, 1);

    MediaKey const text = key_of("C:\\p\\notes.jpg", 64);
    load_picture_thumbnail(jobs.state, text);
    EXPECT_FALSE(jobs.loaded(text));
    EXPECT_EQ(jobs.hosts->video_calls, 1);
}

TEST(ThumbnailJobs, VideoJobs)
{
    Jobs jobs;
    // A TypeScript source named .ts is remembered and never sent to a host.
    std::string const source = "export const x = 1;\n" + std::string(400, ' ');
    jobs.files->add("C:\\v\\notes.ts", Bytes(source.begin(), source.end()));
    MediaKey notes = key_of("C:\\v\\notes.ts", 96, MediaKind::VideoThumbnail);
    notes.file_size = source.size();
    load_video_thumbnail(jobs.state, notes);
    EXPECT_FALSE(jobs.loaded(notes));
    load_video_thumbnail(jobs.state, notes);
    EXPECT_FALSE(jobs.loaded(notes));
    EXPECT_EQ(jobs.hosts->video_calls, 0);

    // A transport stream is sent.
    Bytes stream(400, 0);
    stream[0] = stream[188] = stream[376] = 0x47;
    jobs.files->add("C:\\v\\clip.ts", stream);
    MediaKey clip = key_of("C:\\v\\clip.ts", 96, MediaKind::VideoThumbnail);
    clip.file_size = stream.size();
    load_video_thumbnail(jobs.state, clip);
    EXPECT_TRUE(jobs.loaded(clip));
    EXPECT_EQ(jobs.hosts->video_calls, 1);

    // A host error asks for a retry and remembers nothing; no picture is remembered.
    MediaKey const movie = key_of("C:\\v\\movie.mp4", 96, MediaKind::VideoThumbnail);
    jobs.hosts->fail = true;
    load_video_thumbnail(jobs.state, movie);
    auto retry = jobs.next();
    ASSERT_TRUE(std::holds_alternative<MediaRetry>(retry));
    jobs.hosts->fail = false;
    jobs.hosts->give = false;
    load_video_thumbnail(jobs.state, movie);
    EXPECT_FALSE(jobs.loaded(movie));
    EXPECT_TRUE(is_failed_thumbnail(movie.path, movie.file_size, movie.modified));
    int const calls = jobs.hosts->video_calls;
    load_video_thumbnail(jobs.state, movie);
    EXPECT_FALSE(jobs.loaded(movie));
    EXPECT_EQ(jobs.hosts->video_calls, calls);
}

TEST(ThumbnailJobs, PdfJobs)
{
    Jobs jobs;
    MediaKey const plan = key_of("C:\\d\\plan.pdf", 128, MediaKind::PdfThumbnail);
    load_pdf_thumbnail(jobs.state, plan);
    EXPECT_EQ(jobs.loaded(plan)->width, 128u);
    jobs.hosts->fail = true;
    MediaKey const other = key_of("C:\\d\\other.pdf", 128, MediaKind::PdfThumbnail);
    load_pdf_thumbnail(jobs.state, other);
    EXPECT_TRUE(std::holds_alternative<MediaRetry>(jobs.next()));
    jobs.hosts->fail = false;
    jobs.hosts->give = false;
    load_pdf_thumbnail(jobs.state, other);
    EXPECT_FALSE(jobs.loaded(other));
    EXPECT_FALSE(is_failed_thumbnail(other.path, other.file_size, other.modified));
}

TEST(ThumbMemoryCache, EvictsTheLeastRecentlyUsedDownToNineTenths)
{
    ThumbMemoryCache cache;
    auto bytes = [](size_t size) { return std::make_shared<Bytes const>(size, 0); };
    for (int i = 0; i < 45; ++i)
        cache.insert(key_of(fmt::format("C:\\{}.jpg", i), 96), bytes(1 << 20));
    EXPECT_EQ(cache.total(), 45u << 20);
    ASSERT_TRUE(cache.lookup(key_of("C:\\0.jpg", 96))); // now the most recent of the old ones
    cache.insert(key_of("C:\\big.jpg", 96), bytes(10 << 20));
    EXPECT_LE(cache.total(), 45'298'476u);
    EXPECT_GT(cache.total(), 45'298'476u - (1 << 20));
    EXPECT_TRUE(cache.lookup(key_of("C:\\big.jpg", 96)));
    EXPECT_TRUE(cache.lookup(key_of("C:\\0.jpg", 96)));
    EXPECT_FALSE(cache.lookup(key_of("C:\\1.jpg", 96)));
    // Replacing a slot counts its new size only.
    cache.insert(key_of("C:\\0.jpg", 96), bytes(10));
    EXPECT_TRUE(cache.lookup(key_of("C:/0.jpg/", 96)));
    cache.clear();
    EXPECT_EQ(cache.total(), 0u);
}

TEST(ThumbnailJobs, TheFailureSetEmptiesWhenFull)
{
    // The set is shared by the whole process; whatever it held, it is emptied once it holds
    // 4,096 entries, just before the next one is entered, which is then the only one.
    auto const modified = key_of("x", 1).modified;
    auto path = [](int i) { return fmt::format("C:\\full\\{}.psd", i); };
    remember_failed_thumbnail(key_of(path(0), 1));
    int emptied_at = -1;
    for (int i = 1; i <= 4096 && emptied_at < 0; ++i) {
        remember_failed_thumbnail(key_of(path(i), 1));
        if (!is_failed_thumbnail(path(0), 100, modified))
            emptied_at = i;
    }
    ASSERT_GT(emptied_at, 0);
    EXPECT_TRUE(is_failed_thumbnail(path(emptied_at), 100, modified));
    EXPECT_FALSE(is_failed_thumbnail(path(emptied_at - 1), 100, modified));
    // A key already present changes nothing.
    remember_failed_thumbnail(key_of(path(emptied_at), 1));
    EXPECT_TRUE(is_failed_thumbnail(path(emptied_at), 100, modified));
}

TEST(EntryFileKind, TransportStreamsBySyncBytes)
{
    auto files = std::make_shared<MemoryFileSystem>();
    Bytes stream(377, 0);
    stream[0] = stream[188] = stream[376] = 0x47;
    files->add("C:\\a.TS", stream);
    files->add("C:\\b.ts", Bytes(377, 'x'));
    files->add("C:\\short.ts", Bytes(376, 0x47));
    EXPECT_EQ(entry_file_kind(*files, { "C:\\a.TS", FileKind::Code, 377, std::nullopt }), FileKind::Video);
    EXPECT_EQ(entry_file_kind(*files, { "C:\\b.ts", FileKind::Code, 377, std::nullopt }), FileKind::Code);
    EXPECT_EQ(entry_file_kind(*files, { "C:\\short.ts", FileKind::Code, 376, std::nullopt }), FileKind::Code);
    EXPECT_EQ(entry_file_kind(*files, { "C:\\gone.ts", FileKind::Code, 1000, std::nullopt }), FileKind::Code);
    EXPECT_EQ(thumbnail_extension("C:\\x\\.hidden"), std::nullopt);
    EXPECT_EQ(thumbnail_extension("C:\\x\\a.B.JpG"), "jpg");
    EXPECT_EQ(thumbnail_extension("C:\\x\\noext"), std::nullopt);
}

} // namespace
} // namespace vumo::core
