#include "app/platform/folder_handler.h"
#include "app/start/one_shot_roles.h"
#include "core/model/lower_case.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fmt/format.h>

#include <map>
#include <utility>

using namespace vumo;
using namespace vumo::app;
using core::FolderHandlerError;
using core::RegValue;

namespace {

RegValue text_value(std::string_view text)
{
    std::wstring const wide = to_wide_nul(text);
    auto const* bytes = reinterpret_cast<uint8_t const*>(wide.c_str());
    return { REG_SZ, { bytes, bytes + (wide.size() + 1) * sizeof(wchar_t) } };
}

// The registry in memory: keys compared without case, as the registry does.
class MemoryRegistry final : public core::RegistryAccess {
public:
    using Slot = std::pair<std::string, std::string>;
    mutable std::map<Slot, RegValue> values;

    static Slot slot(std::string_view key, std::string_view name) { return { core::to_lower(key), std::string(name) }; }
    void set(std::string_view key, std::string_view name, RegValue value) { values[slot(key, name)] = std::move(value); }
    std::optional<RegValue> get(std::string_view key, std::string_view name) const
    {
        auto const found = values.find(slot(key, name));
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }

    Result<std::optional<RegValue>, FolderHandlerError> read_value(
        std::string_view key, std::string_view name) const override
    {
        return get(key, name);
    }
    bool key_exists(std::string_view) const override { return false; }
    Result<void, FolderHandlerError> write_value(
        std::string_view key, std::string_view name, RegValue const& value) const override
    {
        values[slot(key, name)] = value;
        return {};
    }
    Result<void, FolderHandlerError> delete_value(std::string_view key, std::string_view name) const override
    {
        values.erase(slot(key, name));
        return {};
    }
    Result<bool, FolderHandlerError> delete_empty_key(std::string_view) const override { return true; }
};

// Records what the thread asked of the registration, and answers as told.
class RecordingWork : public FolderHandlerWork {
public:
    std::vector<std::string> calls;
    RegistrationCounts com_counts { .written = 2, .repaired = 1 };
    RegistrationCounts apply_counts { .written = 3 };
    Result<std::optional<FolderHandlerBackup>, FolderHandlerError> backup = std::nullopt;
    std::vector<FolderHandlerBackupEntry> registration;

    Result<RegistrationCounts, FolderHandlerError> write_com_class(std::string const& exe) override
    {
        calls.push_back("write class " + exe);
        return com_counts;
    }
    Result<RegistrationCounts, FolderHandlerError> rewrite_com_class(std::string const& exe) override
    {
        calls.push_back("rewrite class " + exe);
        return com_counts;
    }
    Result<RegistrationCounts, FolderHandlerError> apply_registration(
        std::string const& exe, bool win_e, bool use_command_line) override
    {
        calls.push_back(fmt::format("apply {} win-e {} command line {}", exe, win_e, use_command_line));
        return apply_counts;
    }
    Result<std::optional<FolderHandlerBackup>, FolderHandlerError> load_backup() override
    {
        calls.push_back("load backup");
        return backup;
    }
    Result<void, FolderHandlerError> delete_backup() override
    {
        calls.push_back("delete backup");
        return {};
    }
    std::vector<FolderHandlerBackupEntry> registration_entries(std::string const& exe) override
    {
        calls.push_back("entries for " + exe);
        return registration;
    }
    Result<void, FolderHandlerError> remove_created_keys(std::vector<std::string> const& keys) override
    {
        calls.push_back(fmt::format("remove {} keys", keys.size()));
        return {};
    }
};

struct Rig {
    MemoryRegistry registry;
    std::shared_ptr<RecordingWork> work = std::make_shared<RecordingWork>();
    FolderHandler registrar { .executable = "C:\\Apps\\Vumo\\vumo.exe" };

    Rig()
    {
        registrar.registry = &registry;
        registrar.work = work;
        registrar.program_exists = [](std::string const& path) { return !path.ends_with("gone.exe"); };
    }
};

std::vector<std::string> messages(test::LogCapture const& log)
{
    std::vector<std::string> out;
    for (auto const& record : log.starting_with("folder handler"))
        out.push_back(record.message);
    return out;
}

FolderHandlerPair on(bool win_e = false) { return { .open_folders_in_vumo = true, .win_e_opens_vumo = win_e }; }
FolderHandlerPair const off {};

} // namespace

TEST(FolderHandler, TheClassCommandIsReadAsOneQuotedProgram)
{
    using Kind = ComClassState::Kind;
    auto const exists = [](std::string const& path) { return !path.ends_with("gone.exe"); };
    RegValue const number { REG_DWORD, { 1, 0, 0, 0 } };
    struct {
        std::optional<RegValue> command;
        ComClassState state;
        char const* shown;
    } const cases[] = {
        { std::nullopt, { Kind::Missing, {} }, "Missing" },
        { number, { Kind::Broken, {} }, "Broken" },
        { text_value("C:\\Apps\\Vumo\\vumo.exe"), { Kind::Broken, {} }, "Broken" },
        { text_value("\"C:\\Apps\\Vumo\\vumo.exe\" -Embedding"), { Kind::Broken, {} }, "Broken" },
        { text_value("\"C:\\Apps\\Vumo\\vumo.exe"), { Kind::Broken, {} }, "Broken" },
        { text_value("\"\""), { Kind::Broken, {} }, "Broken" },
        { text_value("\"c:\\apps\\VUMO\\Vumo.EXE\""), { Kind::This, {} }, "This" },
        { text_value("\"D:\\Old\\vumo.exe\""), { Kind::Other, "D:\\Old\\vumo.exe" }, "Other(\"D:\\\\Old\\\\vumo.exe\")" },
        { text_value("\"D:\\Old\\gone.exe\""), { Kind::Gone, "D:\\Old\\gone.exe" }, "Gone(\"D:\\\\Old\\\\gone.exe\")" },
    };
    for (auto const& c : cases) {
        auto const state = com_class_state(c.command, "C:\\Apps\\Vumo\\vumo.exe", exists);
        EXPECT_EQ(state, c.state) << c.shown;
        EXPECT_EQ(describe(state), c.shown);
    }
}

TEST(FolderHandler, OutcomesTellTheStartWhenTheTakeOverTurned)
{
    struct {
        char const* name;
        std::vector<FolderHandlerPair> requests;
        std::vector<std::optional<uint8_t>> outcomes;
    } const cases[] = {
        { "on twice", { on(), on(true) }, { 0, std::nullopt } },
        { "on, off, on", { on(), off, on() }, { 0, 2, 1 } },
        { "off first", { off, off, on() }, { std::nullopt, std::nullopt, 1 } },
    };
    for (auto const& c : cases) {
        Rig setup;
        FolderHandlerMemory memory;
        std::vector<std::optional<uint8_t>> outcomes;
        for (auto const& request : c.requests)
            outcomes.push_back(handle_folder_handler_request(setup.registrar, memory, request));
        EXPECT_EQ(outcomes, c.outcomes) << c.name;
    }
}

TEST(FolderHandler, TheClassIsWrittenAnewOnlyWhenTheRunStartsByTakingOver)
{
    {
        Rig setup;
        setup.registry.set(com_class_command_key(), "", text_value("\"D:\\Old\\gone.exe\""));
        test::LogCapture log;
        FolderHandlerMemory memory;
        (void)handle_folder_handler_request(setup.registrar, memory, on());
        (void)handle_folder_handler_request(setup.registrar, memory, off);
        (void)handle_folder_handler_request(setup.registrar, memory, on(true));
        EXPECT_EQ(setup.work->calls,
            (std::vector<std::string> { "rewrite class C:\\Apps\\Vumo\\vumo.exe",
                "apply C:\\Apps\\Vumo\\vumo.exe win-e false command line true", "load backup", "load backup",
                "entries for vumo.exe", "remove 0 keys", "delete backup",
                "apply C:\\Apps\\Vumo\\vumo.exe win-e true command line true" }));
        auto const lines = messages(log);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0],
            "folder handler: COM class written anew (was Gone(\"D:\\\\Old\\\\gone.exe\")) for C:\\Apps\\Vumo\\vumo.exe");
    }
    {
        // A run that starts with the take-over off leaves the class alone even when it turns it on.
        Rig setup;
        FolderHandlerMemory memory;
        (void)handle_folder_handler_request(setup.registrar, memory, off);
        (void)handle_folder_handler_request(setup.registrar, memory, on());
        EXPECT_TRUE(std::ranges::none_of(setup.work->calls, [](auto const& call) { return call.starts_with("rewrite"); }));
    }
}

TEST(FolderHandler, TheVerbsCallOverComWhenComReachesTheProgram)
{
    std::string const delegating = folder_com_class_id;
    struct {
        char const* name;
        std::optional<std::string> delegate_execute;
        std::optional<bool> com_reaches;
        std::vector<std::string> calls;
        char const* verbs_line; // none: no change of the verbs logged
        char const* result_line;
    } const cases[] = {
        { "no check, command lines now", std::nullopt, std::nullopt,
            { "apply vumo.exe win-e false command line true" }, nullptr, "folder handler: wrote 3 values (0 repaired) for vumo.exe" },
        { "no check, COM now (any case)", core::to_lower(delegating), std::nullopt,
            { "apply vumo.exe win-e false command line false" }, nullptr, "folder handler: wrote 3 values (0 repaired) for vumo.exe" },
        { "COM reaches, command lines now", std::nullopt, true,
            { "write class vumo.exe", "apply vumo.exe win-e false command line false" },
            "folder handler: folder verbs call Vumo over COM", "folder handler: wrote 5 values (1 repaired) for vumo.exe" },
        { "COM does not reach, COM now", delegating, false,
            { "write class vumo.exe", "apply vumo.exe win-e false command line true" },
            "folder handler: folder verbs run the command (COM does not reach Vumo)",
            "folder handler: wrote 5 values (1 repaired) for vumo.exe" },
        { "COM reaches, COM now", delegating, true,
            { "write class vumo.exe", "apply vumo.exe win-e false command line false" }, nullptr,
            "folder handler: wrote 5 values (1 repaired) for vumo.exe" },
        { "a value of another length", delegating + " ", std::nullopt,
            { "apply vumo.exe win-e false command line true" }, nullptr, "folder handler: wrote 3 values (0 repaired) for vumo.exe" },
    };
    for (auto const& c : cases) {
        Rig setup;
        setup.registrar.executable = "vumo.exe";
        if (c.delegate_execute)
            setup.registry.set(folder_open_command_key, "DelegateExecute", text_value(*c.delegate_execute));
        if (c.com_reaches)
            setup.registrar.com_reaches = [reaches = *c.com_reaches](std::string const&) { return reaches; };
        // Not the run's first request: the class check of the first one stays out of the way.
        FolderHandlerMemory memory { .previous = true };
        test::LogCapture log;
        (void)handle_folder_handler_request(setup.registrar, memory, on());
        EXPECT_EQ(setup.work->calls, c.calls) << c.name;
        std::vector<std::string> expected;
        if (c.verbs_line)
            expected.push_back(c.verbs_line);
        expected.push_back(c.result_line);
        EXPECT_EQ(messages(log), expected) << c.name;
    }
}

TEST(FolderHandler, TheRegistrationsAnswerIsLoggedInItsWords)
{
    struct {
        RegistrationCounts counts;
        bool fails;
        char const* line;
    } const cases[] = {
        { { .written = 4, .repaired = 2, .given_back = 3 }, false, "folder handler: Win+E back to File Explorer (3 values)" },
        { { .written = 4, .repaired = 2 }, false, "folder handler: wrote 4 values (2 repaired) for vumo.exe" },
        { {}, false, "folder handler: already registered for vumo.exe" },
        { {}, true, "folder handler: cannot register: registry: write X: error 5" },
    };
    for (auto const& c : cases) {
        Rig setup;
        setup.registrar.executable = "vumo.exe";
        setup.work->apply_counts = c.counts;
        struct FailingWork : RecordingWork {
            Result<RegistrationCounts, FolderHandlerError> apply_registration(std::string const&, bool, bool) override
            {
                return std::unexpected(FolderHandlerError { FolderHandlerError::Kind::RegistryFailed, "write X: error 5" });
            }
        };
        if (c.fails)
            setup.registrar.work = std::make_shared<FailingWork>();
        FolderHandlerMemory memory { .previous = false };
        test::LogCapture log;
        // The start learns that the take-over turned on whatever the registration's answer.
        EXPECT_EQ(handle_folder_handler_request(setup.registrar, memory, on()), uint8_t(1)) << c.line;
        EXPECT_EQ(messages(log), std::vector<std::string> { c.line });
    }
}

TEST(FolderHandler, QueuedRequestsAreHandledAsTheNewestOne)
{
    Rig setup;
    auto [outcomes, outcome_receiver] = channel<uint8_t>();
    setup.registrar.outcomes = std::move(outcomes);
    auto [requests, incoming] = channel<FolderHandlerPair>();
    requests.send(off);
    requests.send(on(false));
    requests.send(on(true));
    requests.close();
    run_folder_handler(setup.registrar, std::move(incoming));
    EXPECT_EQ(setup.work->calls,
        (std::vector<std::string> { "rewrite class C:\\Apps\\Vumo\\vumo.exe",
            "apply C:\\Apps\\Vumo\\vumo.exe win-e true command line true" }));
    setup.registrar.outcomes.reset();
    EXPECT_EQ(outcome_receiver.recv(), uint8_t(0));
    EXPECT_FALSE(outcome_receiver.recv());
}

TEST(FolderHandler, TurningOffPutsBackOnlyWhatStillHoldsTheProgramsValues)
{
    std::string const key = "Software\\Classes\\Folder\\shell\\open\\command";
    Rig setup;
    FolderHandlerBackup backup;
    backup.entries = {
        { key, "DelegateExecute", text_value("{ours}"), text_value("{explorer}") }, // restored
        { key, "", text_value("vumo.exe \"%1\""), std::nullopt }, // ours, nothing before: deleted
        { key, "Extra", text_value("ours"), text_value("before") }, // already back: unchanged
        { key, "Other", text_value("ours"), text_value("before") }, // another program's now: left
    };
    backup.created_keys = { "Software\\Classes\\A", "Software\\Classes\\B" };
    setup.registry.set(key, "DelegateExecute", text_value("{ours}"));
    setup.registry.set(key, "", text_value("vumo.exe \"%1\""));
    setup.registry.set(key, "Extra", text_value("before"));
    setup.registry.set(key, "Other", text_value("theirs"));
    setup.work->backup = backup;
    test::LogCapture log;
    FolderHandlerMemory memory { .previous = true };
    EXPECT_EQ(handle_folder_handler_request(setup.registrar, memory, off), uint8_t(2));
    EXPECT_EQ(setup.registry.get(key, "DelegateExecute"), text_value("{explorer}"));
    EXPECT_FALSE(setup.registry.get(key, ""));
    EXPECT_EQ(setup.registry.get(key, "Extra"), text_value("before"));
    EXPECT_EQ(setup.registry.get(key, "Other"), text_value("theirs"));
    EXPECT_EQ(setup.work->calls,
        (std::vector<std::string> { "load backup", "load backup", "remove 2 keys", "delete backup" }));
    EXPECT_EQ(messages(log),
        std::vector<std::string> { "folder handler: restored 2 values (1 left as other programs set them)" });
}

TEST(FolderHandler, ARestoreThatCannotBeTrustedTouchesNothing)
{
    std::string const key = "Software\\Classes\\Folder\\shell\\open\\command";
    {
        // A backup that cannot be read keeps the registry as it is.
        Rig setup;
        setup.registry.set(key, "DelegateExecute", text_value("{ours}"));
        setup.work->backup = std::unexpected(FolderHandlerError { FolderHandlerError::Kind::BackupFailed, "bad json" });
        test::LogCapture log;
        FolderHandlerMemory memory;
        EXPECT_EQ(handle_folder_handler_request(setup.registrar, memory, off), std::nullopt);
        EXPECT_EQ(setup.work->calls, std::vector<std::string> { "load backup" });
        EXPECT_EQ(messages(log), std::vector<std::string> { "folder handler: cannot restore: backup: bad json" });
    }
    {
        // An entry outside the classes branch ends the restore before the entries after it.
        Rig setup;
        FolderHandlerBackup backup;
        backup.entries = { { "Software\\Microsoft\\Windows", "x", text_value("ours"), std::nullopt },
            { key, "DelegateExecute", text_value("{ours}"), std::nullopt } };
        setup.registry.set(key, "DelegateExecute", text_value("{ours}"));
        setup.work->backup = backup;
        test::LogCapture log;
        restore_folder_handler(setup.registrar);
        EXPECT_TRUE(setup.registry.get(key, "DelegateExecute"));
        EXPECT_EQ(messages(log),
            std::vector<std::string> {
                "folder handler: cannot restore: refusing to touch a key outside Software\\Classes: Software\\Microsoft\\Windows" });
    }
}

TEST(FolderHandler, WithoutABackupTheRegistrationsOwnValuesAreTakenBack)
{
    std::string const key = "Software\\Classes\\Folder\\shell\\explore\\command";
    Rig setup;
    setup.work->registration = { { key, "", text_value("\"vumo.exe\" \"%1\""), std::nullopt } };
    setup.registry.set(key, "", text_value("\"vumo.exe\" \"%1\""));
    restore_folder_handler(setup.registrar);
    EXPECT_FALSE(setup.registry.get(key, ""));
    EXPECT_EQ(setup.work->calls,
        (std::vector<std::string> { "load backup", "entries for vumo.exe", "remove 0 keys", "delete backup" }));
}

TEST(FolderHandler, TheCurrentUsersRegistryIsRestoredAndThisBuildRegistersNothing)
{
    // A key of its own below the current user's classes, removed at the end.
    std::string const key = fmt::format("Software\\Classes\\VumoTest-{}-{}\\shell", GetCurrentProcessId(), GetTickCount());
    std::string const root = key.substr(0, key.rfind('\\'));
    struct Cleanup {
        std::string root;
        ~Cleanup() { RegDeleteTreeW(HKEY_CURRENT_USER, to_wide_nul(root).c_str()); }
    } const cleanup { root };
    auto const& registry = core::current_user_registry();
    ASSERT_TRUE(registry.write_value(key, "", text_value("ours")));
    ASSERT_TRUE(registry.write_value(key, "Kept", text_value("theirs")));
    FolderHandler registrar { .executable = "vumo.exe" };
    auto work = std::make_shared<RecordingWork>();
    FolderHandlerBackup backup;
    backup.entries = { { key, "", text_value("ours"), text_value("explorer") },
        { key, "Kept", text_value("ours"), std::nullopt } };
    work->backup = backup;
    registrar.work = work;
    test::LogCapture log;
    restore_folder_handler(registrar);
    EXPECT_EQ(registry.read_value(key, "").value_or(std::nullopt), text_value("explorer"));
    EXPECT_EQ(registry.read_value(key, "Kept").value_or(std::nullopt), text_value("theirs"));
    EXPECT_EQ(messages(log),
        std::vector<std::string> { "folder handler: restored 1 values (1 left as other programs set them)" });

    // The work of this build refuses to write and keeps the registry of the shell's verbs as it is.
    FolderHandler const unbuilt { .executable = "vumo.exe", .registry = &registry };
    test::LogCapture unbuilt_log;
    FolderHandlerMemory memory { .previous = false };
    EXPECT_EQ(handle_folder_handler_request(unbuilt, memory, on()), uint8_t(1));
    EXPECT_EQ(messages(unbuilt_log),
        std::vector<std::string> { "folder handler: cannot register: registry: taking folder opens over is not part of this build" });
}
