#pragma once

// A text field made on the test platform's App, with what it reported kept in order: the tests
// of the field's model, its input method and its menu drive it through this.

#include "gui/app/app.h"
#include "gui/test/test_app.h"
#include "ui/text_input/text_input.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::ui::test {

class FieldHarness {
public:
    explicit FieldHarness(gui::test::TestApp& app, TextInput state = new_text_input("Search"))
        : m_app(app)
        , m_input(app.make<TextInput>([&](auto&) { return std::move(state); }))
        , m_events(app.subscribe<InputEvent>(
              m_input, [this](gui::Entity<TextInput> const&, InputEvent event, gui::App&) { events.push_back(event); }))
    {
    }

    gui::Entity<TextInput> const& entity() const { return m_input; }
    TextInput const& state() const { return m_input.read(m_app); }
    std::string_view text() const { return state().text.view(); }
    TextRange selection() const { return state().selected_range; }

    // Runs f(TextInput&, Context&) as one update of the field, as an action listener would.
    template<class F> decltype(auto) run(F&& f)
    {
        return m_input.update(
            m_app, [&](TextInput& input, gui::Context<TextInput>& cx) -> decltype(auto) { return f(input, cx); });
    }
    // The text with the caret at `caret` (its end when none) and nothing to undo.
    void reset(std::string_view text, std::optional<size_t> caret = {})
    {
        run([&](TextInput& input, auto& cx) {
            input.reset_text(text, cx);
            if (caret)
                input.move_to(*caret, cx);
        });
        events.clear();
    }
    void select(size_t start, size_t end, bool reversed = false)
    {
        run([&](TextInput& input, auto& cx) {
            input.selected_range = { start, end };
            input.selection_reversed = reversed;
            cx.notify();
        });
    }
    // Types text as the input method hands typed characters over.
    void type(std::string_view typed)
    {
        run([&](TextInput& input, auto& cx) { input.replace_text(std::nullopt, typed, cx); });
    }
    std::vector<InputEvent> take_events() { return std::exchange(events, {}); }

    std::vector<InputEvent> events;

private:
    gui::test::TestApp& m_app;
    gui::Entity<TextInput> m_input;
    gui::Subscription m_events;
};

} // namespace vumo::ui::test
