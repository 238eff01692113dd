#pragma once

// A cheap identity per C++ type, without RTTI: the address of a variable made once per type.

namespace vumo::gui {

using TypeId = void const*;

namespace detail {
// Not const, so that the linker can never fold two tags into one.
template<class T> inline char type_tag = 0;
} // namespace detail

template<class T> constexpr TypeId type_id() { return &detail::type_tag<T>; }

} // namespace vumo::gui
