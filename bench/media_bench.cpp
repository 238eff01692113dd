// Thumbnails and picture facts against the system calls they cannot avoid, measured in one run.
//
//   bench_media thumbs FOLDER   every .jpg of the folder into an empty cache at 256 px: the time a
//                               picture takes on one worker (p50, p95) and the wall time on three,
//                               against WIC's decode with Fant scaling to 256; then disk and memory hits
//   bench_media dims FOLDER     picture sizes and EXIF of every .jpg, cold, against opening the file,
//                               six reads and closing it
//   bench_media overhead        bytes the caches spend per record and per memory slot
//
// The folders are made by bench/make-media-bench-data.sh (outside the checkout).

#include "core/fs/windows_file_system.h"
#include "core/image/image_dimensions.h"
#include "core/image/picture_loader.h"
#include "core/image/tiff_metadata.h"
#include "core/media/loader.h"
#include "core/media/thumb_caches.h"
#include "core/media/thumbnail_jobs.h"
#include "core/thumb_cache/thumb_cache_format.h"
#include "platform/handle.h"
#include "platform/utf.h"
#include "platform/windows/wic_picture.h"

#include <fmt/core.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::core;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<std::string> pictures_in(std::string const& folder)
{
    std::vector<std::string> paths;
    for (auto const& entry : std::filesystem::directory_iterator(std::filesystem::path(to_wide_nul(folder)))) {
        auto const name = entry.path().wstring();
        if (name.ends_with(L".jpg") || name.ends_with(L".JPG"))
            paths.push_back(to_utf8(name));
    }
    std::ranges::sort(paths);
    return paths;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Summary {
    double p50 = 0;
    double p95 = 0;
    double total = 0;
};

Summary summarize(std::vector<double> times)
{
    if (times.empty())
        return {};
    std::ranges::sort(times);
    Summary s;
    s.p50 = times[times.size() / 2];
    s.p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    for (double t : times)
        s.total += t;
    return s;
}

std::vector<uint8_t> read_all(std::string const& path)
{
    std::ifstream file(to_wide_nul(path).c_str(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

MediaKey key_of(std::string const& path, uint32_t size)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    GetFileAttributesExW(to_wide_nul(path).c_str(), GetFileExInfoStandard, &data);
    uint64_t const length = uint64_t { data.nFileSizeHigh } << 32 | data.nFileSizeLow;
    int64_t const modified = static_cast<int64_t>(
        uint64_t { data.ftLastWriteTime.dwHighDateTime } << 32 | data.ftLastWriteTime.dwLowDateTime);
    return MediaKey { path, length, modified, size, MediaKind::Thumbnail };
}

int thumbs(std::string const& folder)
{
    auto const paths = pictures_in(folder);
    if (paths.empty()) {
        fmt::print("no .jpg files in {}\n", folder);
        return 1;
    }
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::string const cache_folder = to_utf8(temp) + fmt::format("vumo-bench-thumbs-{}", GetCurrentProcessId());

    // The floor: WIC's own decode of each picture, scaled to 256 with Fant on the way.
    std::vector<double> floor;
    for (auto const& path : paths) {
        auto const bytes = read_all(path);
        auto const start = Clock::now();
        auto picture = WicPicture::open(bytes);
        if (picture) {
            auto const size = fit_within(picture->facts().width, picture->facts().height, 256);
            static_cast<void>(picture->decode(size.width, size.height));
        }
        floor.push_back(ms(Clock::now() - start));
    }

    auto run_jobs = [&](ThumbCaches* caches, std::vector<double>* times) {
        auto [sender, receiver] = channel<MediaResult>();
        ThumbnailJobState state;
        state.file_system = local_file_system();
        state.results = std::move(sender);
        state.caches = caches;
        for (auto const& path : paths) {
            auto const start = Clock::now();
            load_picture_thumbnail(state, key_of(path, 256));
            if (times)
                times->push_back(ms(Clock::now() - start));
            static_cast<void>(receiver.try_recv());
        }
    };

    std::vector<double> made;
    Summary made_summary;
    {
        auto caches = new_thumb_caches(cache_folder, 268'435'456);
        run_jobs(caches.get(), &made);
        made_summary = summarize(made);
        caches->disk->join_background_work();
    }
    std::filesystem::remove_all(std::filesystem::path(to_wide_nul(cache_folder)));

    // Three workers into another empty cache: the wall time.
    double wall = 0;
    {
        auto caches = new_thumb_caches(cache_folder, 268'435'456);
        auto [sender, receiver] = channel<MediaResult>();
        auto state = std::make_shared<ThumbnailJobState>();
        state->file_system = local_file_system();
        state->results = std::move(sender);
        state->caches = caches.get();
        std::vector<MediaKey> keys;
        for (auto const& path : paths)
            keys.push_back(key_of(path, 256));
        auto const start = Clock::now();
        {
            Loader<MediaKey> loader("thumbnail", 3, std::chrono::seconds(30),
                [state](MediaKey const& key) { load_picture_thumbnail(*state, key); });
            loader.submit(keys);
            for (size_t i = 0; i < keys.size(); ++i)
                static_cast<void>(receiver.recv());
        }
        wall = ms(Clock::now() - start);
        caches->disk->join_background_work();
    }

    // Hits: from disk (a new process's empty memory), then from memory.
    std::vector<double> disk_hits;
    std::vector<double> memory_hits;
    {
        auto caches = new_thumb_caches(cache_folder, 268'435'456);
        run_jobs(caches.get(), &disk_hits);
        run_jobs(caches.get(), &memory_hits);
    }
    std::filesystem::remove_all(std::filesystem::path(to_wide_nul(cache_folder)));

    Summary const floor_summary = summarize(floor);
    Summary const disk_summary = summarize(disk_hits);
    Summary const memory_summary = summarize(memory_hits);
    fmt::print("{} pictures at 256 px\n", paths.size());
    fmt::print("made, one worker:   p50 {:.1f} ms  p95 {:.1f} ms\n", made_summary.p50, made_summary.p95);
    fmt::print("floor (WIC+Fant):   p50 {:.1f} ms  p95 {:.1f} ms\n", floor_summary.p50, floor_summary.p95);
    fmt::print("ratio to floor:     p50 {:.2f}  p95 {:.2f}\n", made_summary.p50 / floor_summary.p50,
        made_summary.p95 / floor_summary.p95);
    fmt::print("three workers:      wall {:.0f} ms ({:.1f} ms a picture)\n", wall, wall / paths.size());
    fmt::print("disk hits:          p50 {:.2f} ms  p95 {:.2f} ms\n", disk_summary.p50, disk_summary.p95);
    fmt::print("memory hits:        p50 {:.3f} ms  p95 {:.3f} ms\n", memory_summary.p50, memory_summary.p95);
    return 0;
}

int dims(std::string const& folder)
{
    auto const paths = pictures_in(folder);
    if (paths.empty()) {
        fmt::print("no .jpg files in {}\n", folder);
        return 1;
    }
    // The floor: open, six small reads, close.
    auto const floor_start = Clock::now();
    for (auto const& path : paths) {
        UniqueFile file(CreateFileW(to_wide_nul(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        char buffer[256];
        for (int i = 0; i < 6; ++i) {
            DWORD got = 0;
            static_cast<void>(ReadFile(file.get(), buffer, i == 0 ? 96 : 16, &got, nullptr));
        }
    }
    double const floor = ms(Clock::now() - floor_start);

    auto caches = new_thumb_caches(std::nullopt, 0);
    auto const fs = local_file_system();
    size_t found = 0;
    size_t with_summary = 0;
    auto const start = Clock::now();
    for (auto const& path : paths) {
        auto const key = key_of(path, 0);
        if (image_dimensions(*fs, path, key.modified, key.file_size, *caches))
            ++found;
    }
    double const sizes = ms(Clock::now() - start);
    // The EXIF texts of each file, read from its head as the preview does.
    auto const exif_start = Clock::now();
    for (auto const& path : paths) {
        auto reader = fs->open_reader(path);
        if (!reader)
            continue;
        std::vector<uint8_t> head(65536);
        auto const got = (*reader)->read(head);
        if (!got)
            continue;
        head.resize(*got);
        for (size_t i = 2; i + 10 < head.size(); ++i) {
            if (head[i] == 0xFF && head[i + 1] == 0xE1 && std::memcmp(&head[i + 4], "Exif", 4) == 0) {
                if (read_exif(std::span(head).subspan(i + 4)))
                    ++with_summary;
                break;
            }
        }
    }
    double const exif = ms(Clock::now() - exif_start);
    fmt::print("{} pictures: sizes {:.0f} ms ({} found), EXIF {:.0f} ms ({} summaries), together {:.0f} ms\n",
        paths.size(), sizes, found, exif, with_summary, sizes + exif);
    fmt::print("floor (open, 6 reads, close): {:.0f} ms; ratio {:.2f}\n", floor, (sizes + exif) / floor);
    return 0;
}

int overhead()
{
    MediaKey const key { "C:\\Users\\someone\\Pictures\\2023\\holiday\\IMG_2043.JPG", 4'000'000,
        133'000'000'000'000'000, 256, MediaKind::Thumbnail };
    size_t const record = 16 + thumb_cache_key(key).size();
    size_t const slot = ThumbMemoryCache::slot_overhead(key);
    fmt::print("disk record: {} bytes beside the thumbnail (16 of framing, {} of key) and 28 in the index\n", record,
        record - 16);
    fmt::print("memory slot: {} bytes beside the thumbnail for a path of {} characters\n", slot, key.path.size());
    fmt::print("a 256 px thumbnail of 19.2 KB: about {} in 48 MiB, {} in 256 MiB\n", 50'331'648 / (19'200 + slot),
        268'435'456 / (19'200 + record + 28));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string const mode = argc > 1 ? argv[1] : "";
    if (mode == "thumbs" && argc > 2)
        return thumbs(argv[2]);
    if (mode == "dims" && argc > 2)
        return dims(argv[2]);
    if (mode == "overhead")
        return overhead();
    fmt::print("bench_media thumbs FOLDER | dims FOLDER | overhead\n");
    return 2;
}
