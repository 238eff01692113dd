#include "fileops/item_probes.h"
#include "fileops/open_with.h"
#include "fileops/solid_state.h"
#include "fileops/tests/file_holder.h"
#include "fileops/tests/tree_support.h"
#include "platform/testing/log_capture.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace vumo::fileops {
namespace {

TEST(ItemProbes, RegistryClasses)
{
    struct {
        std::optional<RegistryItem> item;
        bool background;
        std::optional<std::string> expect;
    } const cases[] = {
        { RegistryItem { "C:\\x.txt", false }, true, "Directory\\Background" },
        { std::nullopt, false, std::nullopt },
        { RegistryItem { "C:\\", true }, false, "Drive" },
        { RegistryItem { "C:\\docs", true }, false, "Directory" },
        { RegistryItem { "C:\\docs\\Makefile", false }, false, "*" },
        { RegistryItem { "C:\\docs\\.profile", false }, false, "*" },
        { RegistryItem { "C:\\docs\\.config.json", false }, false, ".json" },
        { RegistryItem { "C:\\docs\\Report.PDF", false }, false, ".pdf" },
        { RegistryItem { "sftp://alice@server/home/a.txt", false }, false, std::nullopt },
        { RegistryItem { "https://server/dav/a.txt", false }, false, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.item ? c.item->path : "none");
        EXPECT_EQ(item_registry_class(c.item, c.background), c.expect);
    }
    EXPECT_EQ(extension_class("D:\\archive.tar.gz"), ".gz");
    EXPECT_EQ(extension_class("D:\\.."), std::nullopt);
    EXPECT_EQ(extension_class("D:\\x.\xC3\x89T\xC3\x89"), ".\xC3\xA9t\xC3\xA9"); // full lower-casing
}

TEST(ItemProbes, NamesWithoutRepeatsIgnoringAsciiCase)
{
    std::vector<std::string> names = { "Open" };
    push_unique_ignoring_case(names, "OPEN");
    push_unique_ignoring_case(names, "");
    push_unique_ignoring_case(names,
        "\xC3\x89"
        "dit"); // Édit
    push_unique_ignoring_case(names,
        "\xC3\xA9"
        "dit"); // édit: another byte, kept
    EXPECT_EQ(names,
        (std::vector<std::string> { "Open",
            "\xC3\x89"
            "dit",
            "\xC3\xA9"
            "dit" }));
}

TEST(ItemProbes, LockedFiles)
{
    test::ScratchFolder root(test::temp_folder());
    test::write_file(root.join("free.txt"), "f");
    test::write_file(root.join("held.txt"), "h");
    EXPECT_FALSE(is_file_locked(root.join("free.txt")));
    EXPECT_TRUE(is_file_locked(root.join("missing.txt")));
    test::FileHolder holder(root.join("held.txt"));
    ASSERT_TRUE(holder.held());
    EXPECT_TRUE(is_file_locked(root.join("held.txt")));
}

class FakeHandler final : public AssocHandler {
public:
    FakeHandler(std::string path, std::string name, std::optional<std::pair<std::string, int>> icon,
        std::vector<std::string>* opened)
        : m_path(std::move(path))
        , m_name(std::move(name))
        , m_icon(std::move(icon))
        , m_opened(opened)
    {
    }
    std::optional<std::string> name() const override { return m_path; }
    std::optional<std::string> ui_name() const override { return m_name; }
    std::optional<std::pair<std::string, int>> icon_location() const override { return m_icon; }
    int32_t invoke(std::string_view path) const override
    {
        m_opened->push_back(m_path + " " + std::string(path));
        return 0;
    }

private:
    std::string m_path;
    std::string m_name;
    std::optional<std::pair<std::string, int>> m_icon;
    std::vector<std::string>* m_opened;
};

TEST(OpenWith, RecommendedProgramsAndOpening)
{
    std::vector<std::string> opened;
    std::vector<std::string> keys;
    AssocHandlerSource source = [&](std::string_view key, int32_t&) {
        keys.emplace_back(key);
        std::vector<std::unique_ptr<AssocHandler>> list;
        list.push_back(std::make_unique<FakeHandler>(
            "C:\\a\\viewer.exe", "Viewer", std::pair { std::string("C:\\a\\viewer.exe"), 0 }, &opened));
        list.push_back(std::make_unique<FakeHandler>(
            "C:\\b\\store.exe", "Store app", std::pair { std::string("@{pkg?ms-resource}"), 0 }, &opened));
        list.push_back(std::make_unique<FakeHandler>("", "Nameless", std::nullopt, &opened));
        return std::optional(std::move(list));
    };
    auto const listed = list_open_with_apps("D:\\archive.tar.gz", source);
    EXPECT_EQ(keys, (std::vector<std::string> { ".gz" }));
    ASSERT_EQ(listed.apps.size(), 2u);
    EXPECT_TRUE(listed.apps[0].icon);
    EXPECT_FALSE(listed.apps[1].icon); // an indirect resource string is no icon
    EXPECT_TRUE(list_open_with_apps("D:\\README", source).apps.empty());

    auto const done = open_with_app("D:\\x.gz", "c:\\A\\VIEWER.EXE", source);
    EXPECT_TRUE(done.opened);
    EXPECT_EQ(opened, (std::vector<std::string> { "C:\\a\\viewer.exe D:\\x.gz" }));
    EXPECT_FALSE(open_with_app("D:\\x.gz", "C:\\other.exe", source).opened);

    AssocHandlerSource failing
        = [](std::string_view, int32_t& error) -> std::optional<std::vector<std::unique_ptr<AssocHandler>>> {
        error = static_cast<int32_t>(0x80004005);
        return std::nullopt;
    };
    EXPECT_TRUE(list_open_with_apps("D:\\x.gz", failing).error);
}

TEST(OpenWith, TypeKeys)
{
    EXPECT_EQ(open_with_type_key("C:\\report.pdf"), ".pdf");
    EXPECT_EQ(open_with_type_key("C:\\.gitignore"), ".gitignore");
    EXPECT_EQ(open_with_type_key("C:\\README"), std::nullopt);
    EXPECT_EQ(open_with_type_key("C:\\ends."), std::nullopt);
    EXPECT_EQ(open_with_type_key("C:\\.."), std::nullopt);
    EXPECT_EQ(open_with_type_key("C:\\"), std::nullopt);
}

TEST(SolidState, AnswersAreKeptPerPathAsAsked)
{
    vumo::test::LogCapture log;
    std::vector<std::string> asked;
    SolidStateCache cache([&](std::string_view device) -> std::optional<bool> {
        asked.emplace_back(device);
        if (device == "\\\\?\\Volume{ssd}")
            return true;
        return std::nullopt; // a driver without the seek-penalty property
    });
    EXPECT_TRUE(cache.answer("\\\\?\\Volume{ssd}\\"));
    EXPECT_TRUE(cache.answer("\\\\?\\Volume{ssd}\\"));
    EXPECT_TRUE(cache.answer("\\\\?\\Volume{ssd}")); // another entry, the same volume
    EXPECT_FALSE(cache.answer("\\\\?\\Volume{hdd}\\"));
    EXPECT_EQ(asked, (std::vector<std::string> { "\\\\?\\Volume{ssd}", "\\\\?\\Volume{ssd}", "\\\\?\\Volume{hdd}" }));
    EXPECT_EQ(log.starting_with("fast copy: ").size(), 3u);
}

} // namespace
} // namespace vumo::fileops
