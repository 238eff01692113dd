#pragma once

// The names of the platform layer's types, and of the Windows types its interfaces pass by
// pointer, for headers that need no more than the names (and so no Windows header).

struct HKEY__;
struct HWND__;
struct IErrorInfo;
struct IPropertyStore;
struct IShellLinkW;
struct _EXCEPTION_POINTERS;
struct _WIN32_FIND_DATAW;

namespace vumo {

class Error;
class SharedString;
class Thread;

template<class Traits> class UniqueHandle;
struct KernelHandleTraits;

template<class T> class Locked;
template<class T> class OnceCell;
template<class T> class Receiver;
template<class T, class E = Error> class Result;
template<class T> class Sender;

} // namespace vumo
