// The file picker's request and reply lines, what each side makes of a line it cannot read, and
// the whole exchange with a child that shows the Open dialog and is cancelled.

#include "app/start/file_picker.h"

#include "platform/testing/child_process.h"
#include "platform/testing/temp_dir.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <string>
#include <thread>

using namespace vumo;
using namespace vumo::app;

namespace {

TEST(FilePicker, TheRequestLineIsCompactAndReadsBackTheSame)
{
    struct {
        char const* name;
        PickerRequest request;
        char const* line;
    } const cases[] = {
        { "no owner, no folder", { std::nullopt, "Choose", "Programs", "*.exe", std::nullopt },
            R"({"owner":null,"pick":{"title":"Choose","filter_name":"Programs","patterns":"*.exe","folder":null}})" },
        { "a negative handle keeps its sign", { INT64_MIN, "", "Images", "*.png;*.jpg", "C:\\Users\\a" },
            R"({"owner":-9223372036854775808,"pick":{"title":"","filter_name":"Images","patterns":"*.png;*.jpg","folder":"C:\\Users\\a"}})" },
        { "escapes and other scripts", { 4660, "a \"b\"\n", "Réglages", "*.json", "D:\\設定" },
            R"({"owner":4660,"pick":{"title":"a \"b\"\n","filter_name":"Réglages","patterns":"*.json","folder":"D:\\設定"}})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const line = write_picker_request(c.request);
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, c.line);
        auto const read = read_picker_request(*line);
        ASSERT_TRUE(read) << read.error().to_string();
        EXPECT_EQ(*read, c.request);
    }

    // A folder that is not Unicode cannot be asked for.
    auto const broken = write_picker_request({ std::nullopt, "t", "f", "*", std::string("C:\\\xED\xA0\x80") });
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind(), ErrorKind::InvalidInput);
}

TEST(FilePicker, TheChildReadsWhatItCanAndAnswersBadRequestToTheRest)
{
    struct {
        char const* name;
        char const* input;
        bool good;
    } const cases[] = {
        { "members in another order, spaces around, line feed after",
            " {\"pick\" : {\"patterns\":\"*\",\"title\":\"t\",\"filter_name\":\"f\"}, \"owner\": 7}\r\n", true },
        { "unknown members skipped whatever their value",
            R"({"x":{"y":[1,{"z":null}]},"pick":{"title":"t","filter_name":"f","patterns":"*","more":[]}})", true },
        { "not JSON", "pick a file", false },
        { "no pick", R"({"owner":1})", false },
        { "no title", R"({"pick":{"filter_name":"f","patterns":"*"}})", false },
        { "title twice", R"({"pick":{"title":"t","title":"u","filter_name":"f","patterns":"*"}})", false },
        { "something after the document", R"({"pick":{"title":"t","filter_name":"f","patterns":"*"}} x)", false },
        { "owner past the signed range",
            R"({"owner":9223372036854775808,"pick":{"title":"t","filter_name":"f","patterns":"*"}})", false },
        { "owner not an integer", R"({"owner":1.5,"pick":{"title":"t","filter_name":"f","patterns":"*"}})", false },
        { "empty", "", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        int shown = 0;
        PickerReply const reply = answer_picker_request(c.input, [&](PickerRequest const& request) {
            ++shown;
            EXPECT_EQ(request.title, "t");
            return PickerReply { std::optional<std::string>("C:\\x") };
        });
        EXPECT_EQ(shown, c.good ? 1 : 0);
        if (!c.good) {
            EXPECT_EQ(reply, PickerReply { PickerReply::Failed { "bad request" } });
        }
    }
}

TEST(FilePicker, TheAskingSideReadsTheFirstLineOfTheReply)
{
    struct {
        char const* name;
        char const* output;
        std::optional<std::string> path;
        char const* error; // a failure's text; "" for none
    } const cases[] = {
        { "a path", "{\"result\":{\"Ok\":\"C:\\\\a b\\\\s.json\"}}\n", "C:\\a b\\s.json", "" },
        { "cancelled", "{\"result\":{\"Ok\":null}}\n", std::nullopt, "" },
        { "the dialog failed", "{\"result\":{\"Err\":\"Class not registered\"}}\n", std::nullopt,
            "Class not registered" },
        { "an extra member is ignored", "{\"v\":2,\"result\":{\"Ok\":\"C:\\\\a\"}}", "C:\\a", "" },
        { "a second line is ignored", "{\"result\":{\"Ok\":\"C:\\\\a\"}}\ngarbage\n", "C:\\a", "" },
        { "Ok beside another key", "{\"result\":{\"Ok\":null,\"Maybe\":1}}\n", std::nullopt,
            "the file picker ended without answering" },
        { "a bare Ok", "{\"result\":\"Ok\"}\n", std::nullopt, "the file picker ended without answering" },
        { "no answer at all", "", std::nullopt, "the file picker ended without answering" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const outcome = picker_outcome(c.output);
        if (*c.error) {
            ASSERT_FALSE(outcome);
            EXPECT_EQ(outcome.error().context(), c.error);
        } else {
            ASSERT_TRUE(outcome) << outcome.error().to_string();
            EXPECT_EQ(*outcome, c.path);
        }
    }

    // Each reply the child writes reads back as itself; a path that is not Unicode is not written.
    for (PickerReply const& reply : { PickerReply { std::optional<std::string>("C:\\\"q\"") },
             PickerReply { std::optional<std::string>() }, PickerReply { PickerReply::Failed { "x\ny" } } }) {
        auto const line = write_picker_reply(reply);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->find('\n'), std::string::npos);
        EXPECT_EQ(read_picker_reply(*line), reply);
    }
    EXPECT_FALSE(write_picker_reply({ std::optional<std::string>("C:\\\xED\xA0\x80") }));
}

std::string vumo_exe() { return to_utf8(test::program_beside_test(L"vumo.exe")); }

TEST(FilePicker, NoChildStartsForARequestThatCannotBeWrittenOrAProgramThatIsNotThere)
{
    PickRequest request { nullptr, "t", "f", "*.json", std::string("C:\\\xED\xA0\x80") };
    auto const broken = pick_file_through(vumo_exe(), request);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind(), ErrorKind::InvalidInput);

    request.folder.reset();
    auto const missing = pick_file_through("C:\\no such folder\\vumo.exe", request);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::Os);
}

// vumo.exe --pick-file with `input` on its standard input: its exit code and standard output.
std::pair<uint32_t, std::string> run_picker_role(std::string const& input)
{
    auto const run = test::run_child(test::command_line(test::program_beside_test(L"vumo.exe"), L"--pick-file"),
        std::chrono::seconds(60), { .input = input, .no_window = true });
    return { run.exit_code, run.output };
}

TEST(FilePicker, ThePickerRoleAnswersARequestItCannotReadAndEndsWithZero)
{
    for (std::string const input : { "pick a file\n", "",
             R"({"pick":{"title":"t"}})"
             "\n" }) {
        SCOPED_TRACE(input);
        auto const [code, output] = run_picker_role(input);
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(output, "{\"result\":{\"Err\":\"bad request\"}}\n");
    }
}

// The dialog of a child, found by its title, answered as a user would: `path` typed into its
// name box and confirmed, or cancelled when empty.
PickResult answer_dialog(PickRequest request, std::wstring const& title, std::wstring const& path, bool& seen)
{
    std::atomic<bool> done = false;
    std::thread user([&] {
        // Up to a minute for a cold start of the child and its dialog.
        for (int i = 0; i < 1200 && !done; ++i) {
            if (HWND dialog = FindWindowW(nullptr, title.c_str())) {
                seen = true;
                if (!path.empty()) {
                    HWND const name = FindWindowExW(dialog, nullptr, L"Edit", nullptr);
                    if (!name) {
                        HWND const combo = FindWindowExW(dialog, nullptr, L"ComboBox", nullptr);
                        if (HWND inner = combo ? FindWindowExW(combo, nullptr, L"Edit", nullptr) : nullptr)
                            SetWindowTextW(inner, path.c_str());
                    } else {
                        SetWindowTextW(name, path.c_str());
                    }
                }
                PostMessageW(dialog, WM_COMMAND, path.empty() ? IDCANCEL : IDOK, 0);
            }
            Sleep(50);
        }
    });
    auto outcome = pick_file_through(vumo_exe(), request);
    done = true;
    user.join();
    return outcome;
}

// The real exchange: the child shows the Open dialog under our title, in a folder that does not
// exist (which is no failure); cancelled it gives no path, and a file chosen gives its path.
TEST(FilePicker, TheChildsDialogGivesNoPathWhenCancelledAndTheChosenFile)
{
    std::string const title = "Pick for test " + std::to_string(GetCurrentProcessId());
    std::wstring const wide_title(title.begin(), title.end());
    bool seen = false;
    auto const cancelled
        = answer_dialog({ nullptr, title, "Vumo settings", "*.json", "C:\\no such folder" }, wide_title, L"", seen);
    EXPECT_TRUE(seen);
    ASSERT_TRUE(cancelled) << cancelled.error().to_string();
    EXPECT_EQ(*cancelled, std::nullopt);

    vumo::test::TempDir dir;
    dir.write_file("s.json", "{}");
    std::string const file = dir.join("s.json");
    seen = false;
    auto const chosen = answer_dialog({ nullptr, title, "Vumo settings", "*.json", dir.path() }, wide_title,
        std::wstring(file.begin(), file.end()), seen);
    EXPECT_TRUE(seen);
    ASSERT_TRUE(chosen) << chosen.error().to_string();
    ASSERT_TRUE(*chosen);
    // The dialog may spell the temporary folder's short names out in full.
    auto const lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    EXPECT_TRUE(lower(**chosen).ends_with("\\s.json")) << **chosen;
    EXPECT_EQ(GetFileAttributesA(chosen->value().c_str()), GetFileAttributesA(file.c_str()));
}

} // namespace
