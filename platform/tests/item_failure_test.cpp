#include "platform/item_failure.h"

#include <gtest/gtest.h>

namespace vumo {
namespace {

TEST(ItemFailureReason, OfHresults)
{
    struct {
        uint32_t hresult;
        FailureReason reason;
    } const cases[] = {
        { 0x80070020, FailureReason::InUse }, // sharing violation
        { 0x80070021, FailureReason::InUse }, { 0x800700B7, FailureReason::NameTaken }, // already exists
        { 0x80070050, FailureReason::NameTaken }, { 0x80070570, FailureReason::Other }, // corrupt file
        { 0x80070002, FailureReason::Gone }, { 0x80070005, FailureReason::AccessDenied },
        { 0x80070070, FailureReason::DiskFull }, { 0x80070027, FailureReason::DiskFull },
        { 0x800700CE, FailureReason::PathTooLong }, { 0x8027002C, FailureReason::Other },
        { 0x8027002D, FailureReason::PropertiesLost }, { 0x80270021, FailureReason::AccessDenied },
        { 0x80270033, FailureReason::DiskFull }, { 0x8027003F, FailureReason::ReadOnly },
        { 0x8027003C, FailureReason::PathTooLong }, { 0x80270023, FailureReason::Gone },
        { 0x80270026, FailureReason::Offline }, { 0x80270028, FailureReason::InUse },
        { 0x8027003A, FailureReason::NoRecycleBin }, { 0x80004005, FailureReason::Other }, // E_FAIL: neither table
        { 0x00000005, FailureReason::Other }, // a plain code is not an HRESULT of facility 7
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.hresult);
        EXPECT_EQ(
            failure_reason_name(reason_of_hresult(static_cast<int32_t>(c.hresult))), failure_reason_name(c.reason));
    }
}

TEST(ItemFailureReason, TextOfAnHresultFallsBackToItsCode)
{
    EXPECT_FALSE(hresult_text(static_cast<int32_t>(0x80070005)).empty());
    EXPECT_NE(hresult_text(static_cast<int32_t>(0x80070005)), "HRESULT(0x80070005)");
    // The copy engine's codes have no system message.
    EXPECT_EQ(hresult_text(static_cast<int32_t>(0x80270021)), "HRESULT(0x80270021)");
}

TEST(ItemFailureReason, DebugTextNamesEveryField)
{
    ItemFailure const failure { "C:\\a.txt", FailureReason::InUse, "busy", { { "word.exe", 7 } } };
    EXPECT_EQ(debug_string(failure),
        "ItemFailure { path: \"C:\\\\a.txt\", reason: InUse, detail: \"busy\", holders: [Holder { app: "
        "\"word.exe\", pid: 7 }] }");
}

} // namespace
} // namespace vumo
