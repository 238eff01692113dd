#pragma once

// The names of the UI framework's types, for headers that only pass them by reference or pointer
// and so need not include the headers that define them.

namespace vumo::gui {

class Action;
class AnyElement;
class App;
class Clipboard;
class DWriteTextSystem;
class Element;
class Executor;
class FocusHandle;
class Keymap;
class NativeWindow;
class OsDragSource;
class Platform;
class ScreenWindow;
class ScrollHandle;
class TestPlatform;
class TextSystem;
class Win32Platform;
class Window;
class WindowHost;

struct KeyDownEvent;
struct Rgba;
struct ShapedLine;
struct WindowId;
struct WindowOptions;

template<class T> class Context;
template<class T> class Entity;
template<class T> class WeakEntity;
template<class T = void> class Task;

} // namespace vumo::gui

namespace vumo::gui::svg {

struct Document;

} // namespace vumo::gui::svg
