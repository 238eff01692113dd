#include "fileops/item_failure.h"

#include <gtest/gtest.h>

namespace vumo::fileops {
namespace {

using core::IoError;
using core::IoErrorKind;

TEST(ItemFailure, ReasonsOfWindowsCodesAndOwnKinds)
{
    struct {
        IoError error;
        FailureReason reason;
    } const cases[] = {
        { IoError::from_os_code(2), FailureReason::Gone },
        { IoError::from_os_code(static_cast<int32_t>(0x80070005)), FailureReason::AccessDenied },
        { IoError::from_os_code(1920), FailureReason::AccessDenied },
        { IoError::from_os_code(19), FailureReason::ReadOnly },
        { IoError::from_os_code(1224), FailureReason::InUse },
        { IoError::from_os_code(112), FailureReason::DiskFull },
        { IoError::from_os_code(1231), FailureReason::Offline },
        { IoError::from_os_code(183), FailureReason::NameTaken },
        { IoError::from_os_code(206), FailureReason::PathTooLong },
        { IoError::from_os_code(267), FailureReason::Other },
        { IoError::from_kind(IoErrorKind::NotFound, "gone"), FailureReason::Gone },
        { IoError::from_kind(IoErrorKind::PermissionDenied, "no"), FailureReason::AccessDenied },
        { IoError::from_kind(IoErrorKind::ReadOnlyFilesystem, "ro"), FailureReason::ReadOnly },
        { IoError::from_kind(IoErrorKind::StorageFull, "full"), FailureReason::DiskFull },
        { IoError::from_kind(IoErrorKind::Unsupported, "?"), FailureReason::Other },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.error.to_string());
        EXPECT_EQ(failure_reason_name(failure_reason_of(c.error)), failure_reason_name(c.reason));
    }
}

TEST(ItemFailure, DetailIsTheSystemWordingWithoutTheCode)
{
    auto const denied = item_failure_from_io("C:\\a.txt", IoError::from_os_code(5));
    EXPECT_EQ(denied.path, "C:\\a.txt");
    EXPECT_EQ(denied.reason, FailureReason::AccessDenied);
    EXPECT_FALSE(denied.detail.empty());
    EXPECT_EQ(denied.detail.find("(os error"), std::string::npos);
    EXPECT_EQ(IoError::from_os_code(5).to_string(), denied.detail + " (os error 5)");
    EXPECT_TRUE(denied.holders.empty());

    auto const twice
        = item_failure_from_io("x", IoError::from_kind(IoErrorKind::Other, "a (os error 1) b (os error 2)"));
    EXPECT_EQ(twice.detail, "a (os error 1) b");

    auto const full = item_failure_from_io("x", IoError::from_kind(IoErrorKind::StorageFull, "no room left"));
    EXPECT_EQ(full.reason, FailureReason::DiskFull);
    EXPECT_EQ(full.detail, "no room left");
}

} // namespace
} // namespace vumo::fileops
