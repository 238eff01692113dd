#include "app/app_error.h"

#include "platform/testing/locale_guard.h"
#include "platform/ui_language.h"

#include <gtest/gtest.h>

#include <string>

using namespace vumo;
using namespace vumo::app;

namespace {

std::vector<std::string> numbered_texts(size_t n)
{
    std::vector<std::string> texts;
    for (size_t i = 1; i <= n; ++i)
        texts.push_back("f" + std::to_string(i));
    return texts;
}

} // namespace

TEST(AppError, EachKindHasItsSentence)
{
    test::LocaleGuard english("en");
    struct Case {
        char const* name;
        AppError error;
        std::string_view text;
    } const cases[] = {
        { "Os", OsError { 5, "  Access is denied.\r\n" }, "Access is denied." },
        { "Os blank", OsError { 5, " \t" }, "0x00000005" },
        { "Os HRESULT", OsError { -2147024894, "" }, "0x80070002" },
        { "Io text", AppError::Io { core::IoError::from_kind(core::IoErrorKind::Other, "disk on fire") },
            "disk on fire" },
        { "Io bare", AppError::Io { core::IoError::from_kind(core::IoErrorKind::NotFound, "") }, "entity not found" },
        { "Path", AppError::Path { L"C:\\a\xD800z.txt", OsError { 5, "Access is denied." } },
            "C:\\a\xEF\xBF\xBDz.txt: Access is denied." },
        { "OpenBlocked", AppError::OpenBlocked { "No access" },
            "No access (antivirus or company policy may be blocking it)" },
        { "DefaultAppIsSelf", AppError::DefaultAppIsSelf {},
            "Windows opens this type of file with Vumo. Choose another app under Open with" },
        { "Unsupported", AppError::Unsupported {}, "Undo isn't available here" },
        { "Text", AppError::Text { "as %{written}" }, "as %{written}" },
        { "Lines", AppError::Lines { { { "a.txt", "gone", 7 }, { "b", "busy", 0 } } }, "a.txt: gone\nb: busy" },
        { "Missing", AppError::Missing { "report.docx" }, "Can't undo: report.docx is no longer there" },
        { "ClipboardBusy", AppError::ClipboardBusy {}, "The clipboard is being used by another program" },
        { "ClipboardEmpty", AppError::ClipboardEmpty {}, "There are no files on the clipboard" },
        { "ClipboardTooLarge", AppError::ClipboardTooLarge {},
            "More than 512 MB can't be downloaded for the clipboard. Drag the items into a folder in Vumo instead" },
        { "ClipboardLock", AppError::ClipboardLock {}, "The clipboard isn't available right now; try again" },
        { "GlobalMemory", AppError::GlobalMemory {}, "HGLOBAL" },
        { "MenuThreadStart", AppError::MenuThreadStart {}, "Couldn't load the Windows menu" },
        { "MenuThreadGone", AppError::MenuThreadGone {}, "The Windows menu closed" },
        { "MenuThreadNoReply", AppError::MenuThreadNoReply {}, "The Windows menu isn't responding" },
        { "MenuExpired", AppError::MenuExpired {}, "This menu has expired; open it again" },
        { "HostGone", AppError::HostGone {}, "The Windows menu closed; try again" },
        { "HostBlocked", AppError::HostBlocked {}, "The Windows menu was blocked (usually by antivirus)" },
        { "HostTimeout", AppError::HostTimeout {}, "The Windows menu took too long" },
        { "Host", AppError::Host { "E_FAIL from the handler" }, "E_FAIL from the handler" },
        { "Encode at", AppError::Encode { { "expected a value", 3, 14 } }, "expected a value at line 3 column 14" },
        { "Encode", AppError::Encode { { "nesting too deep", 0, 9 } }, "nesting too deep" },
        { "Network BadLogin", AppError::Network { { NetFailure::Kind::BadLogin, {} } },
            "The user name or password is wrong" },
        { "Network Conflict", AppError::Network { { NetFailure::Kind::Conflict, {} } },
            "This server is already connected with another account. Disconnect that first." },
        { "Network NotFound", AppError::Network { { NetFailure::Kind::NotFound, {} } },
            "That shared folder can't be found" },
        { "Network LetterUsed", AppError::Network { { NetFailure::Kind::LetterUsed, {} } },
            "That drive letter is already in use" },
        { "Network Other", AppError::Network { { NetFailure::Kind::Other, "The network path was not found." } },
            "The network path was not found." },
        { "Remote", AppError::Remote { "Connection refused" }, "Connection refused" },
        { "NotOnRemote", AppError::NotOnRemote {}, "Not available for items on a server" },
        { "Eject NotDrive", AppError::Eject { { EjectFailure::Kind::NotDrive, {} } }, "only drives can be ejected" },
        { "Eject NotFound", AppError::Eject { { EjectFailure::Kind::NotFound, {} } },
            "couldn't find the device for this drive" },
        { "Eject Busy", AppError::Eject { { EjectFailure::Kind::Busy, {} } },
            "it's in use; close the programs using it and try again" },
        { "Eject BusyBy", AppError::Eject { { EjectFailure::Kind::BusyBy, "Photos" } }, "Photos is using it" },
        { "Eject Other", AppError::Eject { { EjectFailure::Kind::Other, "the device said no" } },
            "the device said no" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format_app_error(c.error), c.text);
        EXPECT_EQ(fmt::format("{}", c.error), c.text);
    }
}

TEST(AppError, CopiesThatDifferNameTheFirstFiveAndCountTheRest)
{
    test::LocaleGuard english("en");
    struct Case {
        size_t count;
        std::string_view text;
    } const cases[] = {
        { 1, "1 copy doesn't match its original: f1" },
        { 5, "5 copies don't match their originals: f1, f2, f3, f4, f5" },
        { 7, "7 copies don't match their originals: f1, f2, f3, f4, f5 and 2 more" },
        { 1234, "1,234 copies don't match their originals: f1, f2, f3, f4, f5 and 1229 more" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(format_app_error(AppError::Verify { numbered_texts(c.count) }), c.text);
    }
    // The Chinese single form names its count too.
    test::LocaleGuard chinese("zh-CN");
    EXPECT_EQ(format_app_error(AppError::Verify { numbered_texts(1) }), "1 个副本与原件不一致：f1");
}

TEST(AppError, AStoppedOperationJoinsItsSentencesTheLanguagesWay)
{
    struct Case {
        std::string_view locale;
        std::optional<std::string> partly_deleted;
        std::string_view text;
    } const cases[] = {
        { "en", std::nullopt, "Stopped before the end" },
        { "en", "big.iso",
            "Stopped before the end. “big.iso” was only partly deleted; what's left of it is still in the Recycle "
            "Bin" },
        { "ja", "big.iso",
            "完了前に停止しました。「big.iso」は一部しか削除されませんでした。残りはまだごみ箱にあります" },
        { "zh-TW", std::nullopt, "在完成前已停止" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.locale));
        test::LocaleGuard locale(c.locale);
        EXPECT_EQ(format_app_error(AppError::Stopped { {}, c.partly_deleted }), c.text);
    }
}

TEST(AppError, TheTextFollowsTheCurrentLanguageOnEveryCall)
{
    AppError const error = AppError::ClipboardEmpty {};
    {
        test::LocaleGuard german("de");
        EXPECT_EQ(error.message(), "In der Zwischenablage befinden sich keine Dateien");
    }
    {
        test::LocaleGuard russian("ru");
        EXPECT_EQ(error.message(), "В буфере обмена нет файлов");
    }
    for (auto const locale : ui_language_tags) {
        SCOPED_TRACE(std::string(locale));
        test::LocaleGuard guard(locale);
        EXPECT_EQ(format_app_error(AppError::GlobalMemory {}), "HGLOBAL");
        EXPECT_NE(format_app_error(AppError::ClipboardBusy {}), "clip.busy");
    }
}
