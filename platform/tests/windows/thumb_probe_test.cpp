#include "platform/windows/thumb_probe.h"

#include <gtest/gtest.h>

#include <map>

using namespace vumo;

TEST(ThumbnailProbe, AsksBothInterfacesAndSignalsHandlers)
{
    // ".raw" has only the older image extractor, ".pic" a thumbnail provider, ".txt" nothing, and
    // ".odd" answers with an empty handler id.
    std::map<std::pair<std::wstring, std::wstring>, size_t> const registered {
        { { L".raw", std::wstring(extract_image_iid) }, 39 },
        { { L".pic", std::wstring(thumbnail_provider_iid) }, 39 },
        { { L".odd", std::wstring(thumbnail_provider_iid) }, 1 },
    };
    std::vector<std::wstring> asked;
    HandlerQuery const query = [&](std::wstring const& association, std::wstring_view iid) -> std::optional<size_t> {
        asked.push_back(association + L" " + std::wstring(iid));
        auto const it = registered.find({ association, std::wstring(iid) });
        return it == registered.end() ? std::nullopt : std::optional(it->second);
    };

    Locked<HandlerCache> cache(new_handler_cache());
    auto [requests, input] = channel<std::string>();
    auto [signals, output] = channel<std::monostate>();
    for (auto const* extension : { "raw", "pic", "txt", "odd", "raw" })
        requests.send(extension);
    requests.close();
    probe_thumbnail_handlers(std::move(input), signals, cache, query);
    signals.close();

    auto const answers = cache.with_locked([](HandlerCache const& c) { return c.answers; });
    EXPECT_EQ(answers,
        (std::unordered_map<std::string, bool> {
            { "raw", true }, { "pic", true }, { "txt", false }, { "odd", false } }));
    int signalled = 0;
    while (output.recv())
        ++signalled;
    // The same extension sent twice is asked twice: avoiding that is the sender's duty.
    EXPECT_EQ(signalled, 3);
    EXPECT_EQ(asked.size(), 9u);
    EXPECT_EQ(asked[0], L".raw " + std::wstring(thumbnail_provider_iid));
    EXPECT_EQ(asked[1], L".raw " + std::wstring(extract_image_iid));
    EXPECT_EQ(asked[2], L".pic " + std::wstring(thumbnail_provider_iid));
}

TEST(ThumbnailProbe, UnregisteredTypeHasNoHandler) { EXPECT_FALSE(has_thumbnail_handler("vumo-no-such-type")); }
