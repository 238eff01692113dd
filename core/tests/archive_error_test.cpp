#include "core/archive/archive_error.h"

#include "platform/os_error.h"
#include "platform/testing/locale_guard.h"

#include <gtest/gtest.h>

using namespace vumo;
using namespace vumo::core;

namespace {

IoError io(std::string_view message) { return IoError::from_kind(IoErrorKind::Other, std::string(message)); }

ZipError zip_invalid() { return { ZipError::Kind::InvalidArchive, "bad header" }; }

} // namespace

TEST(ArchiveError, EveryKindReadsInEnglish)
{
    test::LocaleGuard locale("en");
    using E = ArchiveError;
    auto const bad_signature = SevenZipError::with_text(SevenZipError::Kind::BadSignature, "7z?");
    struct {
        ArchiveError error;
        std::string_view text;
    } const cases[] = {
        { { E::Exists { "C:\\a\\b.zip" } }, "C:\\a\\b.zip already exists" },
        { { E::CreateFailed { "C:\\x", io("disk full") } }, "Couldn't create C:\\x: disk full" },
        { { E::OpenFailed { io("gone") } }, "Couldn't open the archive: gone" },
        { { E::MissingPart { "b.z02" } }, "A part of this split archive is missing: b.z02" },
        { { E::WriteFailed { "C:\\x", io("disk full") } }, "Couldn't write C:\\x: disk full" },
        { { E::ReadFailed { "a/b.txt", io("cut") } }, "Couldn't read the archive (a/b.txt): cut" },
        { { E::NotZip { zip_invalid() } }, "Not a valid zip file: invalid Zip archive: bad header" },
        { { E::NotTar { io("short") } }, "Not a valid tar file: short" },
        { { E::CorruptZip { zip_invalid() } }, "The archive is damaged: invalid Zip archive: bad header" },
        { { E::CorruptIo { io("crc") } }, "The archive is damaged: crc" },
        { { E::ZipFailed { zip_invalid() } }, "Couldn't create the zip file: invalid Zip archive: bad header" },
        { { E::ZipIoFailed { io("disk full") } }, "Couldn't create the zip file: disk full" },
        { { E::NotSevenZip { bad_signature } }, "Not a valid 7z file: BadSignature(\"7z?\")" },
        { { E::CorruptSevenZip { { SevenZipError::Kind::ChecksumVerificationFailed, {} } } },
            "The archive is damaged: ChecksumVerificationFailed" },
        { { E::Encrypted {} }, "This archive is password-protected" },
        { { E::WrongPassword {} }, "The password is incorrect" },
        { { E::UnsupportedMethod { "PPMd" } }, "Compressed with PPMd, which Vumo can't read" },
        { { E::NotFormat { "tar.zst", "bad frame" } }, "Not a valid tar.zst file: bad frame" },
        { { E::Corrupt { "bad block" } }, "The archive is damaged: bad block" },
        { { E::SystemMissing { "RAR" } }, "Opening RAR files needs Windows 11 version 23H2 or later" },
        { { E::SystemUnsupported { "RAR", "0x1" } },
            "This version of Windows can't read this RAR file (0x1). The file may be damaged, or it may need Windows "
            "11 "
            "version 23H2 or later." },
        { { E::SystemNames {} },
            "This version of Windows can't handle some file names in this archive (characters outside the system "
            "language). Files before them were kept; Windows 11 version 23H2 or later can extract it all." },
        { { E::TarFailed { "exit code 1" } }, "Windows' tar.exe failed: exit code 1" },
        { { E::RunFailed { "C:\\Windows\\tar.exe", io("missing") } }, "Couldn't run C:\\Windows\\tar.exe: missing" },
        { { E::NeedsFile { "7z" } }, "7z archives can only be read from a file on disk" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(archive_error_message(c.error), c.text);
    }
}

TEST(ArchiveError, ArgumentsAreWrittenOutOnce)
{
    test::LocaleGuard locale("en");
    // The system's message and the code in decimal, as given.
    auto const denied = archive_error_message({ ArchiveError::OpenFailed { IoError::from_os_code(5) } });
    EXPECT_EQ(
        denied, "Couldn't open the archive: " + system_message(static_cast<int32_t>(0x80070005u)) + " (os error 5)");
    // A lone surrogate in a path is one replacement character.
    EXPECT_EQ(archive_error_message({ ArchiveError::Exists { "C:\\a\xED\xA0\x80.zip" } }),
        "C:\\a\xEF\xBF\xBD.zip already exists");
    // A path that looks like a placeholder is not filled again.
    EXPECT_EQ(archive_error_message({ ArchiveError::WriteFailed { "C:\\%{error}", io("full") } }),
        "Couldn't write C:\\%{error}: full");
    test::LocaleGuard french("fr");
    EXPECT_EQ(archive_error_message({ ArchiveError::Exists { "C:\\a.zip" } }), "C:\\a.zip existe déjà");
}

TEST(ArchiveError, ReaderErrorsInTheirOwnNotation)
{
    using Kind = ZipError::Kind;
    struct {
        std::string text;
        std::string_view expected;
    } const cases[] = {
        { ZipError { Kind::Io, {}, io("read fault") }.to_string(), "i/o error: read fault" },
        { zip_invalid().to_string(), "invalid Zip archive: bad header" },
        { ZipError { Kind::UnsupportedArchive, "multi-disk" }.to_string(), "unsupported Zip archive: multi-disk" },
        { ZipError { Kind::FileNotFound }.to_string(), "specified file not found in archive" },
        { ZipError { Kind::InvalidPassword }.to_string(), "provided password is incorrect" },
        { ZipError { Kind::UnsupportedMethod, "Implode" }.to_string(), "compression method not supported: Implode" },
        { ZipError { Kind::SizeLimitExceeded, {}, {}, 5000, 4096 }.to_string(),
            "decompressed size 5000 exceeds limit 4096" },
        { ZipError { Kind::SizeUnknown }.to_string(),
            "decompressed size is unknown, so a size limit cannot be checked" },
        { SevenZipError::unsupported_version(0, 5).to_string(), "UnsupportedVersion { major: 0, minor: 5 }" },
        { SevenZipError::max_mem_limited(1024, 2048).to_string(), "MaxMemLimited { max_kb: 1024, actaul_kb: 2048 }" },
        { SevenZipError::with_text(SevenZipError::Kind::Io, "a \"b\"").to_string(), "Io(\"a \\\"b\\\"\")" },
        { SevenZipError { SevenZipError::Kind::PasswordRequired, {} }.to_string(), "PasswordRequired" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.text, c.expected);
    }
}
