// The command texts of the outside copy and preview programs, as the user writes them in the
// settings: every text parses or is refused with a reason, and what parses renders with any
// values without a failure other than the ones rendering may report.

#include "app/external/external_command.h"
#include "fuzz/targets/fuzz_check.h"

using namespace vumo;
using namespace vumo::app;

namespace {

void check_rendering(std::vector<CommandToken> const& tokens, std::string_view sample)
{
    CommandValues values;
    values.op = "Copy";
    values.sources = { std::string(sample), "C:\\a\\" };
    values.dest = "D:\\";
    values.file = std::string(sample);
    values.sid = "S-1-5-21-1";
    auto rendered = render_command_arguments(tokens, values);
    if (!rendered)
        VUMO_FUZZ_CHECK(rendered.error().kind() == ExternalCommandError::Kind::Quote);
    auto piped = render_pipe_template(tokens, "S-1", sample);
    if (!piped)
        VUMO_FUZZ_CHECK(piped.error().kind() == ExternalCommandError::Kind::NotUnicode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputBytes input(data, size);
    bool const for_preview = input.take_u8() & 1;
    std::string_view const text = input.rest_text();

    if (auto program = resolve_external_program(text, for_preview)) {
        VUMO_FUZZ_CHECK(!program->program.empty());
        check_rendering(program->arguments, text);
    } else {
        VUMO_FUZZ_CHECK(!program.error().to_string().empty());
    }
    if (auto tokens = parse_command_template(text, for_preview))
        check_rendering(*tokens, text);
    if (auto preview = parse_preview_command(text)) {
        if (auto const* pipe = std::get_if<PipeCommand>(&*preview)) {
            VUMO_FUZZ_CHECK(!pipe->pipe.empty() && !pipe->message.empty());
            check_rendering(pipe->message, text);
        }
    }
    (void)quote_path_argument(text);
    return 0;
}
