#include "app/ops/failure_text.h"

#include "app/app_error.h"
#include "platform/testing/locale_guard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vumo;
using namespace vumo::app;

namespace {

ItemFailure failure(std::string path, FailureReason reason, std::string detail = {}, std::vector<Holder> holders = {})
{
    return { std::move(path), reason, std::move(detail), std::move(holders) };
}

} // namespace

TEST(FailureText, OneItemGetsItsOwnSentence)
{
    test::LocaleGuard english("en");
    using R = FailureReason;
    struct Case {
        char const* name;
        ItemFailure failure;
        std::string text;
    } const cases[] = {
        { "denied", failure("C:\\w\\report.docx", R::AccessDenied), "No permission for “report.docx” (access denied)" },
        { "in use, nobody known", failure("C:\\w\\report.docx", R::InUse),
            "“report.docx” is open in another program. Close it there, then try again." },
        { "in use by one", failure("a.docx", R::InUse, {}, { { "Word", 412 } }),
            "“a.docx” is in use by Word (PID 412). Close it there, then try again." },
        { "in use by three", failure("a.docx", R::InUse, {}, { { "Word", 412 }, { "Excel", 97 }, { "Viewer", 5 } }),
            "“a.docx” is in use by Word (PID 412), Excel (PID 97) and 1 more. Close it there, then try again." },
        { "gone with an empty detail", failure("D:\\a.txt", R::Gone), "a.txt: " },
        { "other keeps its detail", failure("D:\\a.txt", R::Other, "The device is not ready."),
            "a.txt: The device is not ready." },
        { "drive gone", failure("E:\\x\\b.bin", R::DriveGone), "b.bin: Its drive is no longer connected" },
        { "a drive root is named whole", failure("D:\\", R::ReadOnly), "“D:\\” is read-only" },
        { "an unpaired surrogate shows as one replacement", failure("C:\\a\xED\xA0\x80.txt", R::ReadOnly),
            "“a\xEF\xBF\xBD.txt” is read-only" },
        { "too big for the bin", failure("big.iso", R::TooBigForBin),
            "“big.iso” is too big for the Recycle Bin. Shift+Delete deletes it permanently." },
        { "name taken", failure("C:\\t\\n.txt", R::NameTaken),
            "An item named “n.txt” appeared there meanwhile and was left as it is" },
        { "properties", failure("C:\\t\\n.txt", R::PropertiesLost),
            "“n.txt” has properties the destination can't keep" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(explain_failure({ c.failure }), c.text) << c.name;
}

TEST(FailureText, ManyItemsAreSummedUpByTheReasonMostShare)
{
    test::LocaleGuard english("en");
    using R = FailureReason;
    std::vector<ItemFailure> thousands(1234, failure("C:\\d\\same.txt", R::Gone));
    struct Case {
        char const* name;
        std::vector<ItemFailure> failures;
        std::vector<std::string> sources;
        std::string text;
    } const cases[] = {
        { "inside a chosen folder", { failure("D:\\Photos\\2019\\a.jpg", R::InUse) }, { "D:\\Photos" },
            "1 item failed: in use by another program (Photos). Close it there, then try again." },
        { "the chosen item itself keeps its sentence", { failure("D:\\Photos", R::ReadOnly) }, { "D:\\Photos\\" },
            "“Photos” is read-only" },
        { "a temporary name is not shown", { failure("C:\\w\\~$report.docx", R::InUse) }, {},
            "1 item failed: in use by another program. Close it there, then try again." },
        { "a tie goes to the reason seen first, the hint looks at all",
            { failure("a", R::AccessDenied), failure("b", R::InUse), failure("c", R::AccessDenied),
                failure("d", R::InUse), failure("e", R::Gone) },
            {}, "5 items failed: no permission (a, b, c and 2 more). Close it there, then try again." },
        { "five inside one folder name it once",
            { failure("F:\\top\\1", R::ReadOnly), failure("F:\\top\\2", R::ReadOnly),
                failure("F:\\top\\x\\3", R::ReadOnly), failure("F:\\top\\4", R::ReadOnly),
                failure("F:\\top\\5", R::ReadOnly) },
            { "F:\\top" }, "5 items failed: read-only (top)" },
        { "other takes the first detail without its full stops",
            { failure("a", R::Other), failure("b", R::Other, "The device is not ready..") }, {},
            "2 items failed: The device is not ready (a, b)" },
        { "other without any detail", { failure("a", R::Other), failure("a", R::Other) }, {},
            "2 items failed: an unexpected error (a)" },
        { "recycle reasons give the permanent hint", { failure("x", R::TooBigForBin), failure("y", R::BadName) }, {},
            "2 items failed: can't go to the Recycle Bin (x, y). Shift+Delete deletes it permanently." },
        { "drive gone has its summary", { failure("E:\\a", R::DriveGone), failure("E:\\b", R::DriveGone) }, {},
            "2 items failed: Its drive is no longer connected (a, b)" },
        { "nothing", {}, {}, "0 items failed: an unexpected error" },
        { "thousands", thousands, {}, "1,234 items failed: not found (same.txt)" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(explain_failure(c.failures, c.sources), c.text) << c.name;
}

TEST(FailureText, TheErrorsOfAnOperationUseTheExplanation)
{
    test::LocaleGuard english("en");
    std::vector<ItemFailure> const failures { failure("C:\\a.txt", FailureReason::InUse) };
    EXPECT_EQ(format_app_error(AppError::Items { failures }),
        "“a.txt” is open in another program. Close it there, then try again.");
    EXPECT_EQ(format_app_error(AppError::Stopped { failures, std::nullopt }),
        "Stopped before the end. “a.txt” is open in another program. Close it there, then try again.");
}

TEST(FailureText, ASummaryReadsInTheUsersLanguage)
{
    test::LocaleGuard japanese("ja");
    std::vector<ItemFailure> const failures { failure("a", FailureReason::InUse), failure("b", FailureReason::InUse) };
    EXPECT_EQ(explain_failure(failures),
        "2 個の項目が失敗しました: 別のプログラムが使用中 (a、b)。そちらで閉じてから、もう一度お試しください。");
}

TEST(FailureText, NamesThatMeanNothingToTheUser)
{
    struct Case {
        char const* name;
        bool temporary;
    } const cases[] = {
        { "$RAB12CD.txt", true },
        { "$i", false },
        { "$A.txt", false },
        { "~$budget.xlsx", true },
        { "~$", true },
        { "notes.txt~", true },
        { "Data.TMP", true },
        { "tmp", false },
        { "3f2a9c1e-77b0-4d2e.dat", true },
        { "abcdefabcdef.txt", false },
        { "123456789012", false },
        { "3f2a9c1e77b.dat", false },
        { "report.docx", false },
    };
    for (auto const& c : cases)
        EXPECT_EQ(looks_temporary(c.name), c.temporary) << c.name;
}
