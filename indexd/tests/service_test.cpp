// The daemon as a Windows service: its log file, its control answers, and the whole round under
// the real service manager: install, start, talk over the pipe, reinstall for a second user while
// it runs, stop, and uninstall.

#include "indexd/service.h"

#include "indexd/cli.h"
#include "indexd/client.h"
#include "indexd/client_session.h"
#include "indexd/pipe_stream.h"
#include "indexd/protocol.h"
#include "indexd/service_handle.h"
#include "indexd/tests/host_process.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/testing/log_capture.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace vumo::indexd {
namespace {

std::optional<std::string> read_file(std::string const& path)
{
    std::ifstream in(to_wide_nul(path).c_str(), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool file_exists(std::string const& path)
{
    return GetFileAttributesW(to_wide_nul(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(IndexdService, LogLines)
{
    EXPECT_EQ(indexd_log_line(1'765'000'000, log::Level::Info, "listening on x"), "1765000000 INFO listening on x\n");
    EXPECT_EQ(indexd_log_line(5, log::Level::Warn, ""), "5 WARN \n");
    EXPECT_EQ(indexd_log_line(-3, log::Level::Error, "early clock"), "0 ERROR early clock\n");
}

// The size limit is "above 1 MiB": a file of exactly 1 MiB is still appended to.
TEST(IndexdService, LogFileEmptiedOnlyAboveTheLimit)
{
    struct {
        size_t size;
        bool emptied;
    } const cases[] = {
        { 0, false },
        { max_log_file_bytes, false },
        { max_log_file_bytes + 1, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.size);
        vumo::test::TempDir dir;
        std::string const path = dir.join("indexd.log");
        dir.write_file("indexd.log", std::string(c.size, 'x'));
        log::set_logger({}, nullptr);
        open_indexd_log(path);
        VUMO_LOG_INFO("vumo_indexd::service", "started");
        VUMO_LOG_DEBUG("vumo_indexd::service", "not written");
        log::set_logger({}, nullptr); // closes the file
        auto const text = read_file(path).value_or("");
        size_t const kept = c.emptied ? 0 : c.size;
        ASSERT_GE(text.size(), kept);
        EXPECT_EQ(text.find_first_not_of('x'), kept);
        EXPECT_TRUE(text.substr(kept).ends_with(" INFO started\n")) << text.substr(kept);
        EXPECT_EQ(text.find("not written"), std::string::npos);
    }
}

TEST(IndexdService, LogFileLeavesAnInstalledLoggerAlone)
{
    struct Counting final : log::Sink {
        void write(log::Record const&) override { ++count; }
        int count = 0;
    };
    auto const sink = std::make_shared<Counting>();
    log::set_logger(log::Filter::parse("info"), sink);
    vumo::test::TempDir dir;
    open_indexd_log(dir.join("indexd.log"));
    VUMO_LOG_INFO("vumo_indexd::service", "to the first logger");
    log::set_logger({}, nullptr);
    EXPECT_EQ(sink->count, 1);
    EXPECT_EQ(read_file(dir.join("indexd.log")).value_or("?"), "");
}

TEST(IndexdService, ControlAnswers)
{
    EXPECT_EQ(handle_service_control(SERVICE_CONTROL_INTERROGATE), 0u);
    EXPECT_EQ(handle_service_control(SERVICE_CONTROL_PAUSE), 120u);
    EXPECT_EQ(handle_service_control(SERVICE_CONTROL_PARAMCHANGE), 120u);
}

UniqueService open_service(DWORD access)
{
    UniqueService const manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return {};
    std::wstring const name = to_wide_nul(service_name);
    return UniqueService(OpenServiceW(manager.get(), name.c_str(), access));
}

std::string stored_command_line(SC_HANDLE service)
{
    DWORD needed = 0;
    QueryServiceConfigW(service, nullptr, 0, &needed);
    std::vector<QUERY_SERVICE_CONFIGW> buffer(needed / sizeof(QUERY_SERVICE_CONFIGW) + 1);
    if (!QueryServiceConfigW(service, buffer.data(), static_cast<DWORD>(buffer.size() * sizeof(buffer[0])), &needed))
        return "?";
    EXPECT_EQ(buffer[0].dwStartType, static_cast<DWORD>(SERVICE_DEMAND_START));
    EXPECT_EQ(buffer[0].dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    EXPECT_EQ(to_utf8(buffer[0].lpDisplayName), service_display_name);
    return to_utf8(buffer[0].lpBinaryPathName);
}

SERVICE_STATUS_PROCESS service_status(SC_HANDLE service)
{
    SERVICE_STATUS_PROCESS status {};
    DWORD needed = 0;
    EXPECT_TRUE(QueryServiceStatusEx(
        service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof(status), &needed));
    return status;
}

bool wait_for_state(SC_HANDLE service, DWORD state)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (service_status(service).dwCurrentState == state)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Opens the service's pipe as the application does and says Hello; the reply, or none.
std::optional<IndexdReply> greet_daemon(std::optional<request::GetCursor> then = std::nullopt)
{
    std::wstring const name = to_wide_nul(default_pipe_name);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    UniqueFile pipe;
    while (!pipe && std::chrono::steady_clock::now() < deadline) {
        pipe.reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
            SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (!pipe)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!pipe)
        return std::nullopt;
    PipeStream stream(pipe.get());
    if (!write_index_frame(stream, request::Hello {}))
        return std::nullopt;
    auto reply = read_index_reply(stream);
    if (!reply)
        return std::nullopt;
    if (then) {
        if (!write_index_frame(stream, *then))
            return std::nullopt;
        reply = read_index_reply(stream);
        if (!reply)
            return std::nullopt;
    }
    return *reply;
}

class IndexdServiceRound : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto const installed = installed_indexd_path();
        ASSERT_TRUE(installed);
        m_installed = *installed;
        m_folder = std::string(parent_folder(m_installed));
        auto const own = current_user_sid();
        ASSERT_TRUE(own);
        m_user = *own;
        // Whatever an earlier run left behind.
        (void)test::run_host("uninstall");
    }
    void TearDown() override { EXPECT_EQ(test::run_host("uninstall").output, ""); }

    std::string m_installed;
    std::string m_folder;
    std::string m_user;
};

TEST_F(IndexdServiceRound, InstallStartTalkReinstallStopUninstall)
{
    // Nothing installed: uninstall succeeds quietly.
    auto run = test::run_host("uninstall");
    EXPECT_EQ(run.exit_code, 0u);
    EXPECT_EQ(run.output, "");

    run = test::run_host("install --user " + m_user);
    ASSERT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(file_exists(m_installed));
    {
        auto const service = open_service(SERVICE_ALL_ACCESS);
        ASSERT_TRUE(service);
        EXPECT_EQ(stored_command_line(service.get()), "\"" + m_installed + "\" --indexd run --allow " + m_user);
        // Installing does not start it; the application's first connection does.
        EXPECT_EQ(service_status(service.get()).dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
        EXPECT_TRUE(connect_index_service(std::nullopt));
        EXPECT_EQ(service_status(service.get()).dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));
        EXPECT_NE(service_status(service.get()).dwProcessId, 0u);
    }
    auto const hello = greet_daemon();
    ASSERT_TRUE(hello);
    EXPECT_EQ(*hello, IndexdReply(reply::Hello { protocol_version }));
    // No volume here has a journal the daemon can read: the position comes back empty.
    auto const cursor = greet_daemon(request::GetCursor { "C:\\" });
    ASSERT_TRUE(cursor);
    EXPECT_EQ(*cursor, IndexdReply(reply::Cursor { std::nullopt }));

    // A second user while it runs: the service is stopped, its executable replaced, both users
    // allowed in order, and it stays stopped.
    std::string const other = "S-1-5-21-1000-2000-3000-1234";
    run = test::run_host("install --user " + other);
    ASSERT_EQ(run.exit_code, 0u) << run.output;
    std::string const both = "\"" + m_installed + "\" --indexd run --allow " + m_user + " --allow " + other;
    {
        auto const service = open_service(SERVICE_ALL_ACCESS);
        EXPECT_EQ(service_status(service.get()).dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
        EXPECT_EQ(stored_command_line(service.get()), both);
    }
    {
        // A pipe of the service's name made by another program is not trusted, and the
        // service is not started for it.
        vumo::test::LogCapture log;
        std::wstring const name = to_wide_nul(default_pipe_name);
        UniqueFile const impostor(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
        ASSERT_TRUE(impostor);
        EXPECT_FALSE(connect_index_service(std::nullopt));
        EXPECT_EQ(log.starting_with("Vumo index service pipe was not created by the service; not using it").size(), 1u);
        auto const service = open_service(SERVICE_QUERY_STATUS);
        EXPECT_EQ(service_status(service.get()).dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
    }
    // The first user again: nothing changes in the list. Run from the installed copy, which
    // must not try to copy itself over itself.
    run = test::run_program(m_installed, "--indexd install --user " + m_user);
    ASSERT_EQ(run.exit_code, 0u) << run.output;
    {
        auto const service = open_service(SERVICE_ALL_ACCESS);
        EXPECT_EQ(stored_command_line(service.get()), both);

        // Started again, then stopped by the service manager: it ends cleanly.
        ASSERT_TRUE(StartServiceW(service.get(), 0, nullptr)) << GetLastError();
        ASSERT_TRUE(wait_for_state(service.get(), SERVICE_RUNNING));
        ASSERT_TRUE(greet_daemon());
        SERVICE_STATUS status {};
        ASSERT_TRUE(ControlService(service.get(), SERVICE_CONTROL_STOP, &status)) << GetLastError();
        ASSERT_TRUE(wait_for_state(service.get(), SERVICE_STOPPED));
        EXPECT_EQ(service_status(service.get()).dwWin32ExitCode, 0u);
    }
    auto const log = read_file(m_folder + "\\indexd.log").value_or("");
    EXPECT_NE(log.find(" INFO listening on \\\\.\\pipe\\vumo-indexd\n"), std::string::npos) << log;

    // `run` typed at a console fails, and says so in the log as well.
    run = test::run_host("run");
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_TRUE(run.output.starts_with("vumo-indexd: not started by the service manager: ")) << run.output;
    EXPECT_TRUE(run.output.ends_with(" (0x00000427)\n")) << run.output;
    EXPECT_NE(read_file(m_folder + "\\indexd.log").value_or("").find(" ERROR not started by the service manager: "),
        std::string::npos);

    // Uninstalled from the installed copy: the service and the log go, the running executable
    // and its folder stay.
    run = test::run_program(m_installed, "--indexd uninstall");
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(open_service(SERVICE_QUERY_STATUS));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_FALSE(file_exists(m_folder + "\\indexd.log"));
    EXPECT_TRUE(file_exists(m_installed));

    // From elsewhere, the executable and its folder go too.
    run = test::run_host("uninstall");
    EXPECT_EQ(run.exit_code, 0u) << run.output;
    EXPECT_FALSE(file_exists(m_installed));
    EXPECT_FALSE(file_exists(m_folder));
}

} // namespace
} // namespace vumo::indexd
