#include "gui/test/test_app.h"

namespace vumo::gui::test {

TestApp::TestApp()
    : TestApp(std::make_unique<TestPlatform>())
{
}

TestApp::TestApp(std::unique_ptr<TestPlatform> platform)
    : App(std::move(platform))
    , m_platform(static_cast<TestPlatform*>(&App::platform()))
{
}

} // namespace vumo::gui::test
