#include "platform/windows/http_client.h"

#include "platform/testing/temp_dir.h"
#include "platform/utf.h"
#include "platform/windows/net.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <wincrypt.h>
#include <winsock2.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

using namespace vumo;
using namespace std::chrono_literals;

namespace {

std::string read_file(std::string const& path)
{
    std::ifstream in(std::filesystem::path(to_wide_nul(path)), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string test_server_dir()
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    auto path = to_utf8(exe);
    path = path.substr(0, path.rfind('\\'));
    return path.substr(0, path.rfind('\\')) + "\\test-servers\\http";
}

// The local server the test run started (see http_server.sh): its folder lies beside the build's
// program folders.
class HttpServer : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = test_server_dir();
        std::istringstream ports(read_file(s_dir + "\\ports"));
        std::string name;
        uint16_t port = 0;
        while (ports >> name >> port)
            s_ports[name] = port;
    }
    void SetUp() override
    {
        if (s_ports.empty())
            GTEST_SKIP() << "no local test server (it is started by ctest)";
    }

    static std::string url(std::string_view path)
    {
        return fmt::format("https://localhost:{}{}", s_ports["https"], path);
    }
    static HttpRequest request(std::string_view path) { return { "Vumo-test/1.0", url(path), {}, std::nullopt, {} }; }
    static std::string served(std::string_view name) { return read_file(s_dir + "\\www\\" + std::string(name)); }
    // The server's last request line, "URI|STATUS|RANGE", once it is `expected`: the server may
    // write it a moment after the answer.
    static std::string last_logged(std::string_view expected)
    {
        std::string line;
        for (int i = 0; i < 100; ++i) {
            auto const log = read_file(s_dir + "\\access.log");
            auto const end = log.find_last_not_of('\n');
            line = end == std::string::npos ? "" : log.substr(log.rfind('\n', end) + 1, end - log.rfind('\n', end));
            if (line == expected)
                break;
            std::this_thread::sleep_for(10ms);
        }
        return line;
    }

    static inline std::string s_dir;
    static inline std::map<std::string, uint16_t> s_ports;
};

struct Download {
    std::vector<std::pair<uint64_t, std::optional<uint64_t>>> progress;
    std::function<bool()> go_on = [] { return true; };
    DownloadProgress callback()
    {
        return [this](uint64_t written, std::optional<uint64_t> total) {
            progress.emplace_back(written, total);
            return go_on();
        };
    }
};

class TestFile {
public:
    explicit TestFile(std::string const& path)
        : m_handle(CreateFileW(
            to_wide_nul(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr))
    {
    }
    ~TestFile() { CloseHandle(m_handle); }
    HANDLE get() const { return m_handle; }
    uint64_t position() const
    {
        LARGE_INTEGER at {};
        SetFilePointerEx(m_handle, {}, &at, FILE_CURRENT);
        return static_cast<uint64_t>(at.QuadPart);
    }

private:
    HANDLE m_handle;
};

// The tests' own server behind the TLS front of the local server: it accepts one connection,
// reads the request and answers with whatever its script writes, byte for byte.
class RawServer {
public:
    using Script = std::function<void(SOCKET client, std::atomic<bool> const& stop)>;

    RawServer(uint16_t port, Script script)
    {
        start_winsock();
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        BOOL reuse = TRUE;
        setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<char const*>(&reuse), sizeof(reuse));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        m_listening = bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
            && listen(m_listener, 4) == 0;
        m_thread = std::thread([this, script = std::move(script)] {
            SOCKET client = accept(m_listener, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                int const got = recv(client, buffer, sizeof(buffer), 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            m_request = request;
            script(client, m_stop);
            closesocket(client);
        });
    }
    ~RawServer()
    {
        m_stop = true;
        closesocket(m_listener);
        m_thread.join();
    }
    bool listening() const { return m_listening; }

    static void send_text(SOCKET client, std::string_view text)
    {
        send(client, text.data(), static_cast<int>(text.size()), 0);
    }
    static void wait_for_stop(std::atomic<bool> const& stop)
    {
        while (!stop)
            std::this_thread::sleep_for(10ms);
    }

private:
    SOCKET m_listener = INVALID_SOCKET;
    bool m_listening = false;
    std::atomic<bool> m_stop = false;
    std::string m_request;
    std::thread m_thread;
};

std::string error_text(Result<std::string, HttpError> const& result)
{
    return result ? std::string("success") : result.error().to_string();
}

constexpr wchar_t test_authority[] = L"Vumo Test Authority";

} // namespace

// Run by ctest around the platform tests (see platform/CMakeLists.txt), each in a process of its
// own: a process reads the trusted roots before its first certificate check, so the local
// server's authority must be trusted before the tests' process starts.
TEST(HttpTestAuthority, DISABLED_Trust)
{
    auto const authority = read_file(test_server_dir() + "\\ca.der");
    ASSERT_FALSE(authority.empty());
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    ASSERT_TRUE(store);
    EXPECT_TRUE(
        CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<BYTE const*>(authority.data()),
            static_cast<DWORD>(authority.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
    CertCloseStore(store, 0);
}

TEST(HttpTestAuthority, DISABLED_Forget)
{
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    ASSERT_TRUE(store);
    while (PCCERT_CONTEXT found
        = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_SUBJECT_STR_W, test_authority, nullptr)) {
        if (!CertDeleteCertificateFromStore(found)) // frees the context
            break;
    }
    CertCloseStore(store, 0);
}

TEST(HttpClient, RefusesAnythingButHttps)
{
    struct {
        char const* url;
        char const* text;
    } const cases[] = {
        { "http://example.com/x", "only https is supported: http://example.com/x" },
        { "http://example.com:70000/", "only https is supported: http://example.com:70000/" },
        { "https://example.com:70000/", "not a valid URL: https://example.com:70000/" },
        { "HTTPS://example.com/", "not a valid URL: HTTPS://example.com/" },
        { "https:/example.com", "not a valid URL: https:/example.com" },
        { "ftp://example.com", "not a valid URL: ftp://example.com" },
        { "http:/", "not a valid URL: http:/" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(error_text(http_get_text({ "agent", c.url, {}, std::nullopt, {} })), c.text);
    }
}

TEST(HttpClient, ErrorTexts)
{
    EXPECT_EQ(HttpError { HttpError::Status { 404 } }.to_string(), "HTTP 404");
    EXPECT_EQ((HttpError { HttpError::Io { 112, "There is not enough space on the disk." } }.to_string()),
        "There is not enough space on the disk. (os error 112)");
    EXPECT_EQ(HttpError { HttpError::Stopped {} }.to_string(), "stopped");
    EXPECT_EQ(resume_range_header(0), std::nullopt);
    EXPECT_EQ(resume_range_header(1000), "Range: bytes=1000-");
    // WinHTTP's own codes have no system message; they are never shown as a bare number only
    // when some message exists.
    EXPECT_FALSE(transport_error(static_cast<int32_t>(0x80072EE2)).to_string().empty());
    EXPECT_EQ(transport_error(static_cast<int32_t>(0x2000000F)).to_string(), "0x2000000F");

    struct {
        char const* body;
        char const* text;
    } const cases[] = {
        { "ab\xFF", "invalid utf-8 sequence of 1 bytes from index 2" },
        { "a\xE2\x28\xA1", "invalid utf-8 sequence of 1 bytes from index 1" },
        { "a\xF0\x9F\x98x", "invalid utf-8 sequence of 3 bytes from index 1" },
        { "a\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 1" },
        { "abc\xE2\x82", "incomplete utf-8 byte sequence from index 3" },
        { "\xC0\x80", "invalid utf-8 sequence of 1 bytes from index 0" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(error_text(body_as_text(c.body)), c.text);
    }
    EXPECT_EQ(body_as_text("h\xC3\xA9\xF0\x9F\x98\x80").value(), "h\xC3\xA9\xF0\x9F\x98\x80");
}

TEST_F(HttpServer, FetchesTextFollowsRedirectsAndReportsStatus)
{
    EXPECT_EQ(http_get_text(request("/text.txt")).value(), "h\xC3\xA9llo w\xC3\xB6rld\n");
    EXPECT_EQ(http_get_text(request("/redirect")).value(), "h\xC3\xA9llo w\xC3\xB6rld\n");
    EXPECT_EQ(error_text(http_get_text(request("/missing.txt"))), "HTTP 404");
    EXPECT_EQ(error_text(http_get_text(request("/bad.txt"))), "invalid utf-8 sequence of 1 bytes from index 2");
    EXPECT_EQ(error_text(http_get_text(request("/cut.txt"))), "incomplete utf-8 byte sequence from index 3");
}

TEST_F(HttpServer, DownloadsAndResumes)
{
    auto const whole = served("file.bin");
    ASSERT_EQ(whole.size(), 300'000u);
    test::TempDir temp;

    // A fresh download asks for everything.
    {
        auto const path = temp.join("fresh.bin");
        TestFile file(path);
        Download download;
        ASSERT_TRUE(http_download_to_file(request("/file.bin"), file.get(), download.callback()));
        EXPECT_EQ(last_logged("/file.bin|200|-"), "/file.bin|200|-");
        ASSERT_GE(download.progress.size(), 2u);
        EXPECT_EQ(download.progress.back(), std::pair(uint64_t(300'000), std::optional<uint64_t>(300'000)));
        EXPECT_EQ(file.position(), 300'000u);
        EXPECT_EQ(read_file(path), whole);
    }
    // A partial file asks for the rest.
    {
        auto const path = temp.join("partial.bin");
        temp.write_file("partial.bin", whole.substr(0, 1000));
        TestFile file(path);
        Download download;
        ASSERT_TRUE(http_download_to_file(request("/file.bin"), file.get(), download.callback()));
        EXPECT_EQ(last_logged("/file.bin|206|bytes=1000-"), "/file.bin|206|bytes=1000-");
        ASSERT_FALSE(download.progress.empty());
        EXPECT_GT(download.progress.front().first, 1000u);
        EXPECT_EQ(download.progress.front().second, 300'000u);
        EXPECT_EQ(read_file(path), whole);
    }
    // A server that ignores the range sends everything again: the file starts over.
    {
        auto const path = temp.join("again.bin");
        temp.write_file("again.bin", std::string(5000, 'x'));
        TestFile file(path);
        Download download;
        ASSERT_TRUE(http_download_to_file(request("/whole/file.bin"), file.get(), download.callback()));
        EXPECT_EQ(last_logged("/whole/file.bin|200|bytes=5000-"), "/whole/file.bin|200|bytes=5000-");
        ASSERT_FALSE(download.progress.empty());
        // Counted from the start again, not after the 5,000 bytes that were there.
        EXPECT_LE(download.progress.front().first, 65'536u);
        EXPECT_EQ(read_file(path), whole);
    }
    // A whole file gets 416 for its range: nothing is written and nobody is told of progress.
    {
        auto const path = temp.join("done.bin");
        temp.write_file("done.bin", whole);
        TestFile file(path);
        Download download;
        ASSERT_TRUE(http_download_to_file(request("/file.bin"), file.get(), download.callback()));
        EXPECT_EQ(last_logged("/file.bin|416|bytes=300000-"), "/file.bin|416|bytes=300000-");
        EXPECT_TRUE(download.progress.empty());
        EXPECT_EQ(file.position(), 300'000u);
        EXPECT_EQ(read_file(path), whole);
    }
}

TEST_F(HttpServer, AStoppedDownloadKeepsWhatItWrote)
{
    test::TempDir temp;
    auto const path = temp.join("stopped.bin");
    uint64_t first_piece = 0;
    {
        TestFile file(path);
        Download download;
        download.go_on = [] { return false; };
        auto result = http_download_to_file(request("/file.bin"), file.get(), download.callback());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().to_string(), "stopped");
        ASSERT_EQ(download.progress.size(), 1u);
        first_piece = download.progress[0].first;
    }
    auto const kept = read_file(path);
    EXPECT_EQ(kept.size(), first_piece);
    EXPECT_EQ(kept, served("file.bin").substr(0, first_piece));

    // The next call picks up from there.
    TestFile file(path);
    Download download;
    ASSERT_TRUE(http_download_to_file(request("/file.bin"), file.get(), download.callback()));
    auto const resumed = fmt::format("/file.bin|206|bytes={}-", first_piece);
    EXPECT_EQ(last_logged(resumed), resumed);
    EXPECT_EQ(read_file(path), served("file.bin"));
}

TEST_F(HttpServer, AMissingFileIsAStatusAndWritesNothing)
{
    test::TempDir temp;
    auto const path = temp.join("missing.bin");
    TestFile file(path);
    Download download;
    auto result = http_download_to_file(request("/missing.bin"), file.get(), download.callback());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "HTTP 404");
    EXPECT_TRUE(download.progress.empty());
    EXPECT_EQ(read_file(path), "");
}

TEST_F(HttpServer, MalformedRepliesFailCleanlyOrGiveWhatCame)
{
    struct {
        char const* name;
        std::string reply;
        std::optional<std::string> body; // the bytes sent: a success gives them or a part; none: must fail
    } const cases[] = {
        { "body shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello", "hello" },
        { "length not a number", "HTTP/1.1 200 OK\r\nContent-Length: lots\r\nConnection: close\r\n\r\nhello", "hello" },
        { "negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\nConnection: close\r\n\r\nhello", "hello" },
        { "no status line", "HELLO THERE\r\n\r\n", std::nullopt },
        { "status not a number", "HTTP/1.1 2x0 OK\r\nContent-Length: 2\r\n\r\nhi", std::nullopt },
        { "nothing at all", "", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(
            s_ports["raw"], [&](SOCKET client, std::atomic<bool> const&) { RawServer::send_text(client, c.reply); });
        ASSERT_TRUE(server.listening());
        auto request = HttpServer::request("/");
        request.url = fmt::format("https://localhost:{}/", s_ports["front"]);
        request.timeouts.receive_ms = 1500;
        auto const text = http_get_text(request);
        // How far the system's HTTP stack reads a broken reply is its own business; the client
        // must not make bytes up, nor call a broken reply a success.
        if (text) {
            ASSERT_TRUE(c.body) << "succeeded with " << *text;
            EXPECT_TRUE(c.body->starts_with(*text)) << *text;
        } else {
            EXPECT_FALSE(text.error().to_string().empty());
        }
    }
}

TEST_F(HttpServer, HugeHeadersAndStallingServersEndInAnError)
{
    auto request = HttpServer::request("/");
    request.url = fmt::format("https://localhost:{}/", s_ports["front"]);
    request.timeouts.receive_ms = 1500;

    // Headers that never end: Windows' stack gives up past its header limit; Wine's has none and
    // would read for ever, so here the server gives up after 4 MiB and closes mid-header.
    {
        RawServer server(s_ports["raw"], [](SOCKET client, std::atomic<bool> const& stop) {
            RawServer::send_text(client, "HTTP/1.1 200 OK\r\n");
            std::string const filler = "X-Filler: " + std::string(1000, 'a') + "\r\n";
            for (int i = 0; i < 4096 && !stop; ++i) {
                if (send(client, filler.data(), static_cast<int>(filler.size()), 0) <= 0)
                    break;
            }
        });
        ASSERT_TRUE(server.listening());
        auto const started = std::chrono::steady_clock::now();
        auto const text = http_get_text(request);
        // Wine's stack takes the cut reply for a complete one without a body; no byte is made up.
        if (text) {
            EXPECT_EQ(*text, "");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    }

    // A download that stalls mid-body fails at the receive time-out.
    test::TempDir temp;
    auto const path = temp.join("stalled.bin");
    {
        RawServer server(s_ports["raw"], [](SOCKET client, std::atomic<bool> const& stop) {
            RawServer::send_text(client, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(300, 'z'));
            RawServer::wait_for_stop(stop);
        });
        ASSERT_TRUE(server.listening());
        TestFile file(path);
        Download download;
        auto const started = std::chrono::steady_clock::now();
        auto result = http_download_to_file(request, file.get(), download.callback());
        ASSERT_FALSE(result);
        EXPECT_TRUE(std::holds_alternative<HttpError::Transport>(result.error().value)) << result.error().to_string();
        EXPECT_GE(std::chrono::steady_clock::now() - started, 1400ms);
        // Wine's stack hands out nothing of a body it is still waiting on; Windows' may hand out
        // the 300 bytes. Either way the file holds what was reported, and only that.
        auto const kept = read_file(path);
        EXPECT_TRUE(std::string(300, 'z').starts_with(kept));
        if (!download.progress.empty()) {
            EXPECT_EQ(download.progress.back(), std::pair(uint64_t(kept.size()), std::optional<uint64_t>(1000)));
        }
    }

    // A 416 to a download that asked for no range is a plain failure.
    {
        RawServer server(s_ports["raw"], [](SOCKET client, std::atomic<bool> const&) {
            RawServer::send_text(client, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n");
        });
        auto const empty_path = temp.join("empty.bin");
        TestFile file(empty_path);
        Download download;
        auto result = http_download_to_file(request, file.get(), download.callback());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().to_string(), "HTTP 416");
    }
}
