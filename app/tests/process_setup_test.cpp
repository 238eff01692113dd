#include "app/start/process_setup.h"

#include "app/app_error.h"
#include "core/model/type_names.h"
#include "platform/testing/locale_guard.h"
#include "platform/ui_language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace vumo;
using namespace std::chrono_literals;

namespace {

core::Entry file(std::string_view name) { return core::new_entry(name, core::EntryKind::file(), 0, {}, 0); }

// Waits for notices until the change counter reaches `count`; false after 30 s without.
bool wait_for_changes(Receiver<core::TypeNameNotice>& notices, uint32_t count)
{
    auto const deadline = std::chrono::steady_clock::now() + 30s;
    while (core::type_name_change_count() < count) {
        if (!notices.recv_until(deadline))
            return core::type_name_change_count() >= count;
    }
    return true;
}

} // namespace

TEST(Startup, TheTypeNameWorkerAnswersFromTheStart)
{
    auto const display = app::windows_display_language();
    ASSERT_TRUE(display) << "Windows names no display language we have texts for";
    std::string const shell = *display;
    EXPECT_NE(std::ranges::find(ui_language_tags, shell), ui_language_tags.end());
    // With the UI in Windows' own language, the common extensions are asked for at once.
    test::LocaleGuard locale(shell);
    uint32_t const before = core::type_name_change_count();
    auto notices = app::on_app_started();
    EXPECT_EQ(core::type_names().shell_language(), shell);

    // One reset for the language, then one stored answer per common extension.
    uint32_t const common = before + 1 + static_cast<uint32_t>(core::common_type_extensions().size());
    ASSERT_TRUE(wait_for_changes(notices, common)) << core::type_name_change_count();

    // An extension nobody registered is asked once and keeps the fallback.
    EXPECT_EQ(core::entry_type_name(file("a.vumonone")), core::entry_type_name(file("b.VUMONONE")));
    ASSERT_TRUE(wait_for_changes(notices, common + 1));
    test::LocaleGuard english("en");
    EXPECT_EQ(core::entry_type_name(file("a.vumonone")), "VUMONONE File");

    // A second start-up starts no second worker; its notice channel is closed at once.
    auto again = app::on_app_started();
    auto const nothing = again.try_recv();
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error(), RecvError::Closed);
}

TEST(Startup, TheShellSpeaksEnglishOnlyWhenWindowsDoes)
{
    struct {
        std::string_view locale;
        std::optional<std::string> shell;
    } const cases[] = {
        { "en-US", "en" },
        { "en-GB", "en" },
        { "en_US", "en" },
        { "EN", "en" },
        { "de-DE", "de" },
        { "zh-HK", "zh-TW" },
        // Languages without texts of their own fall back to English elsewhere, not here.
        { "nl-NL", std::nullopt },
        { "english", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(app::shell_text_language(c.locale), c.shell);
    }
}

TEST(AppErrors, MessagesOfFailedWindowsCalls)
{
    struct {
        OsError os;
        std::string_view message;
    } const cases[] = {
        { { -2147024891, "Access is denied.\r\n" }, "Access is denied." },
        { { -2147024894, "" }, "0x80070002" },
        { { 0, " " }, "0x00000000" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(app::AppError(c.os).message(), c.message);
    }

    using core::NetError;
    EXPECT_EQ(app::AppError(NetError { NetError::Kind::BadLogin, {} }).message(), "The user name or password is wrong");
    EXPECT_EQ(
        app::AppError(NetError { NetError::Kind::LetterUsed, {} }).message(), "That drive letter is already in use");
    EXPECT_EQ(app::AppError(NetError::os_error(1222)).message(), app::AppError(os_error_from_win32(1222)).message());
}
