#include "core/archive/archive_error.h"

#include "core/catalogue/catalogue.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <array>

namespace vumo::core {

namespace {

// A path as the user may see it: lone surrogates, which no text can show, become U+FFFD.
std::string display_path(std::string_view path) { return to_utf8(to_wide_nul(path)); }

std::string_view seven_zip_kind_name(SevenZipError::Kind kind)
{
    static constexpr std::array<std::string_view, 19> names = {
        "BadSignature",
        "UnsupportedVersion",
        "ChecksumVerificationFailed",
        "NextHeaderCrcMismatch",
        "Io",
        "FileOpen",
        "BadTerminatedStreamsInfo",
        "BadTerminatedUnpackInfo",
        "BadTerminatedPackInfo",
        "BadTerminatedSubStreamsInfo",
        "BadTerminatedHeader",
        "ExternalUnsupported",
        "Unsupported",
        "UnsupportedCompressionMethod",
        "MaxMemLimited",
        "PasswordRequired",
        "MaybeBadPassword",
        "FileNotFound",
        "Other",
    };
    auto const index = static_cast<size_t>(kind);
    return index < names.size() ? names[index] : "Other";
}

// The key of a message and its arguments, written out.
struct Message {
    std::string_view key;
    std::vector<std::pair<std::string_view, std::string>> args;
};

template<class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};

} // namespace

std::string ZipError::to_string() const
{
    switch (kind) {
    case Kind::Io:
        return "i/o error: " + (io ? io->to_string() : std::string());
    case Kind::InvalidArchive:
        return "invalid Zip archive: " + detail;
    case Kind::UnsupportedArchive:
        return "unsupported Zip archive: " + detail;
    case Kind::FileNotFound:
        return "specified file not found in archive";
    case Kind::InvalidPassword:
        return "provided password is incorrect";
    case Kind::UnsupportedMethod:
        return "compression method not supported: " + detail;
    case Kind::SizeLimitExceeded:
        return fmt::format("decompressed size {} exceeds limit {}", size, limit);
    case Kind::SizeUnknown:
        return "decompressed size is unknown, so a size limit cannot be checked";
    }
    return "invalid Zip archive: " + detail;
}

SevenZipError SevenZipError::unsupported_version(uint8_t major, uint8_t minor)
{
    return { Kind::UnsupportedVersion,
        { { "major", fmt::format("{}", major) }, { "minor", fmt::format("{}", minor) } } };
}

SevenZipError SevenZipError::max_mem_limited(uint64_t max_kb, uint64_t actual_kb)
{
    // The reader spells its second field this way; the notation shows it as it is.
    return { Kind::MaxMemLimited,
        { { "max_kb", fmt::format("{}", max_kb) }, { "actaul_kb", fmt::format("{}", actual_kb) } } };
}

SevenZipError SevenZipError::with_text(Kind kind, std::string_view text)
{
    return { kind, { { "", fmt::format("{:?}", text) } } };
}

std::string SevenZipError::to_string() const
{
    std::string out(seven_zip_kind_name(kind));
    if (fields.empty())
        return out;
    bool const named = !fields.front().name.empty();
    out += named ? " { " : "(";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ", ";
        if (named) {
            out += fields[i].name;
            out += ": ";
        }
        out += fields[i].value;
    }
    out += named ? " }" : ")";
    return out;
}

std::string archive_error_message(ArchiveError const& error)
{
    using E = ArchiveError;
    auto const message = std::visit(
        Overloaded {
            [](E::Exists const& e) {
                return Message { "archive.exists", { { "path", display_path(e.path) } } };
            },
            [](E::CreateFailed const& e) {
                return Message { "archive.create_failed",
                    { { "path", display_path(e.path) }, { "error", e.error.to_string() } } };
            },
            [](E::OpenFailed const& e) {
                return Message { "archive.open_failed", { { "error", e.error.to_string() } } };
            },
            [](E::MissingPart const& e) {
                return Message { "archive.missing_part", { { "name", display_path(e.name) } } };
            },
            [](E::WriteFailed const& e) {
                return Message { "archive.write_failed",
                    { { "path", display_path(e.path) }, { "error", e.error.to_string() } } };
            },
            [](E::ReadFailed const& e) {
                return Message { "archive.read_failed",
                    { { "name", display_path(e.name) }, { "error", e.error.to_string() } } };
            },
            [](E::NotZip const& e) {
                return Message { "archive.not_zip", { { "error", e.error.to_string() } } };
            },
            [](E::NotTar const& e) {
                return Message { "archive.not_tar", { { "error", e.error.to_string() } } };
            },
            [](E::CorruptZip const& e) {
                return Message { "archive.corrupt", { { "error", e.error.to_string() } } };
            },
            [](E::CorruptIo const& e) {
                return Message { "archive.corrupt", { { "error", e.error.to_string() } } };
            },
            [](E::ZipFailed const& e) {
                return Message { "archive.zip_failed", { { "error", e.error.to_string() } } };
            },
            [](E::ZipIoFailed const& e) {
                return Message { "archive.zip_failed", { { "error", e.error.to_string() } } };
            },
            [](E::NotSevenZip const& e) {
                return Message { "archive.not_format", { { "format", "7z" }, { "error", e.error.to_string() } } };
            },
            [](E::CorruptSevenZip const& e) {
                return Message { "archive.corrupt", { { "error", e.error.to_string() } } };
            },
            [](E::Encrypted const&) {
                return Message { "archive.encrypted", {} };
            },
            [](E::WrongPassword const&) {
                return Message { "archive.wrong_password", {} };
            },
            [](E::UnsupportedMethod const& e) {
                return Message { "archive.unsupported_method", { { "method", e.method } } };
            },
            [](E::NotFormat const& e) {
                return Message { "archive.not_format", { { "format", std::string(e.format) }, { "error", e.detail } } };
            },
            [](E::Corrupt const& e) {
                return Message { "archive.corrupt", { { "error", e.detail } } };
            },
            [](E::SystemMissing const& e) {
                return Message { "archive.system_missing", { { "format", std::string(e.format) } } };
            },
            [](E::SystemUnsupported const& e) {
                return Message { "archive.system_unsupported",
                    { { "format", std::string(e.format) }, { "error", e.detail } } };
            },
            [](E::SystemNames const&) {
                return Message { "archive.system_names", {} };
            },
            [](E::TarFailed const& e) {
                return Message { "archive.tar_failed", { { "error", e.detail } } };
            },
            [](E::RunFailed const& e) {
                return Message { "archive.run_failed",
                    { { "path", display_path(e.path) }, { "error", e.error.to_string() } } };
            },
            [](E::NeedsFile const& e) {
                return Message { "archive.needs_file", { { "format", std::string(e.format) } } };
            },
        },
        error.value);
    std::vector<TextArg> args;
    args.reserve(message.args.size());
    for (auto const& [name, value] : message.args)
        args.push_back({ name, value });
    return core_text(message.key, args);
}

} // namespace vumo::core
