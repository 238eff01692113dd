#pragma once

// The errors of the archive code and how they read to the user. Each kind of failure has its
// sentence in the core catalogue; the pieces it names (a path, the system's message, the zip or
// 7z reader's own description) are written out first and filled into that sentence.

#include "core/fs/io_error.h"

#include <fmt/core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::core {

// An error of the zip reader and writer.
struct ZipError {
    enum class Kind : uint8_t {
        Io, // `io`
        InvalidArchive, // `detail`: what the reader found wrong
        UnsupportedArchive, // `detail`: the feature the reader does not know
        FileNotFound,
        InvalidPassword,
        UnsupportedMethod, // `detail`: the compression method
        SizeLimitExceeded, // `size` and `limit`
        SizeUnknown,
    };
    Kind kind;
    std::string detail;
    std::optional<IoError> io;
    uint64_t size = 0;
    uint64_t limit = 0;

    std::string to_string() const;
};

// An error of the 7z reader, shown in the reader's own notation: its name followed by its
// fields, a list of values in parentheses or named fields in braces.
struct SevenZipError {
    enum class Kind : uint8_t {
        BadSignature,
        UnsupportedVersion,
        ChecksumVerificationFailed,
        NextHeaderCrcMismatch,
        Io,
        FileOpen,
        BadTerminatedStreamsInfo,
        BadTerminatedUnpackInfo,
        BadTerminatedPackInfo,
        BadTerminatedSubStreamsInfo,
        BadTerminatedHeader,
        ExternalUnsupported,
        Unsupported,
        UnsupportedCompressionMethod,
        MaxMemLimited,
        PasswordRequired,
        MaybeBadPassword,
        FileNotFound,
        Other,
    };
    // A value already written in the notation (texts quoted); named or not, never mixed.
    struct Field {
        std::string name;
        std::string value;
    };
    Kind kind;
    std::vector<Field> fields;

    static SevenZipError unsupported_version(uint8_t major, uint8_t minor);
    static SevenZipError max_mem_limited(uint64_t max_kb, uint64_t actual_kb);
    // A kind that carries one text, such as Io or Other.
    static SevenZipError with_text(Kind kind, std::string_view text);

    std::string to_string() const;
};

// Archive format names ("7z", "RAR", "tar.zst") are fixed texts of the program.
using FormatName = std::string_view;

// What went wrong with an archive. Paths are UTF-8, or the lossless form of Windows text that
// may hold lone surrogates; the message shows such units as U+FFFD.
struct ArchiveError {
    struct Exists {
        std::string path;
    };
    struct CreateFailed {
        std::string path;
        IoError error;
    };
    struct OpenFailed {
        IoError error;
    };
    struct MissingPart {
        std::string name;
    };
    struct WriteFailed {
        std::string path;
        IoError error;
    };
    struct ReadFailed {
        std::string name; // the entry being read
        IoError error;
    };
    struct NotZip {
        ZipError error;
    };
    struct NotTar {
        IoError error;
    };
    struct CorruptZip {
        ZipError error;
    };
    struct CorruptIo {
        IoError error;
    };
    struct ZipFailed {
        ZipError error;
    };
    struct ZipIoFailed {
        IoError error;
    };
    struct NotSevenZip {
        SevenZipError error;
    };
    struct CorruptSevenZip {
        SevenZipError error;
    };
    struct Encrypted { };
    struct WrongPassword { };
    struct UnsupportedMethod {
        std::string method;
    };
    struct NotFormat {
        FormatName format;
        std::string detail;
    };
    struct Corrupt {
        std::string detail;
    };
    // The archive library of Windows is missing (RAR and some compressed tars need it).
    struct SystemMissing {
        FormatName format;
    };
    struct SystemUnsupported {
        FormatName format;
        std::string detail;
    };
    // The archive library of Windows gave up on names outside the system's code page.
    struct SystemNames { };
    struct TarFailed {
        std::string detail;
    };
    struct RunFailed {
        std::string path;
        IoError error;
    };
    struct NeedsFile {
        FormatName format;
    };

    std::variant<Exists, CreateFailed, OpenFailed, MissingPart, WriteFailed, ReadFailed, NotZip, NotTar, CorruptZip,
        CorruptIo, ZipFailed, ZipIoFailed, NotSevenZip, CorruptSevenZip, Encrypted, WrongPassword, UnsupportedMethod,
        NotFormat, Corrupt, SystemMissing, SystemUnsupported, SystemNames, TarFailed, RunFailed, NeedsFile>
        value;
};

// The sentence the panes, the operation center and the preview show, in the current language.
std::string archive_error_message(ArchiveError const& error);

} // namespace vumo::core

template<> struct fmt::formatter<vumo::core::ArchiveError> : fmt::formatter<std::string_view> {
    auto format(vumo::core::ArchiveError const& e, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(vumo::core::archive_error_message(e), context);
    }
};
