// The terminal command of the settings, and the command lines built from texts for other
// programs: any text splits into a program and arguments that begin without white space, a
// folder or arguments put into a Windows Terminal tab keep no bare ";", and an argument quoted
// for a command line reads back as itself by the rules programs split their command lines with.

#include "app/platform/program_starts.h"
#include "fuzz/targets/fuzz_check.h"
#include "platform/utf.h"

#include <string>
#include <string_view>

using namespace vumo;
using namespace vumo::app;

namespace {

bool starts_with_white_space(std::string_view text)
{
    size_t i = 0;
    auto const c = text.empty() ? std::nullopt : decode_utf8(text, i, Surrogates::Allow);
    return c && is_white_space(*c);
}

// One argument of a command line: backslashes are literal unless they precede a quote, where
// each pair gives one and an odd one makes the quote literal; other quotes begin and end quoting;
// a blank or tab outside quotes ends the argument.
std::string read_argument(std::string_view line, size_t& i)
{
    std::string out;
    bool quoted = false;
    while (i < line.size()) {
        size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i < line.size() && line[i] == '"') {
            out.append(backslashes / 2, '\\');
            if (backslashes % 2)
                out += '"';
            else
                quoted = !quoted;
            ++i;
            continue;
        }
        out.append(backslashes, '\\');
        if (i == line.size())
            break;
        if (!quoted && (line[i] == ' ' || line[i] == '\t'))
            break;
        out += line[i++];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    auto const command = split_terminal_command(text);
    VUMO_FUZZ_CHECK(!starts_with_white_space(command.arguments));

    if (auto const tab = terminal_tab_parameters(command, text)) {
        for (size_t i = 0; i < tab->size(); ++i)
            if ((*tab)[i] == ';')
                VUMO_FUZZ_CHECK(i > 0 && (*tab)[i - 1] == '\\');
    }

    // Command lines end at NUL and split at line breaks in some programs; those are not asked of
    // the rule here.
    if (text.find_first_of(std::string_view("\0\n\v", 3)) == std::string_view::npos) {
        std::string const line = command_line_argument(text);
        size_t i = 0;
        VUMO_FUZZ_CHECK(read_argument(line, i) == text);
        VUMO_FUZZ_CHECK(i == line.size());
    }
    return 0;
}
