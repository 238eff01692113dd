#pragma once

// Points, sizes and rectangles in logical pixels (device pixels divided by the window's scale
// factor). Everything above the renderer works in these units; device pixels appear only where
// layout results are snapped and where the scene is rasterised.

#include <algorithm>
#include <cmath>

namespace vumo::gui {

struct Point {
    float x = 0;
    float y = 0;

    friend Point operator+(Point a, Point b) { return { a.x + b.x, a.y + b.y }; }
    friend Point operator-(Point a, Point b) { return { a.x - b.x, a.y - b.y }; }
    Point& operator+=(Point other)
    {
        x += other.x;
        y += other.y;
        return *this;
    }
    friend bool operator==(Point, Point) = default;
};

struct Size {
    float width = 0;
    float height = 0;

    friend bool operator==(Size, Size) = default;
};

// A rectangle by its top-left corner and its size; the right and bottom edges are exclusive.
struct Bounds {
    Point origin;
    Size size;

    static Bounds from_corners(Point top_left, Point bottom_right)
    {
        return { top_left, { bottom_right.x - top_left.x, bottom_right.y - top_left.y } };
    }

    float left() const { return origin.x; }
    float top() const { return origin.y; }
    float right() const { return origin.x + size.width; }
    float bottom() const { return origin.y + size.height; }
    float width() const { return size.width; }
    float height() const { return size.height; }
    Point bottom_right() const { return { right(), bottom() }; }
    Point center() const { return { origin.x + size.width / 2, origin.y + size.height / 2 }; }
    bool is_empty() const { return !(size.width > 0) || !(size.height > 0); }

    bool contains(Point p) const { return p.x >= left() && p.x < right() && p.y >= top() && p.y < bottom(); }

    // The common part of both; an empty rectangle (size 0) when they do not overlap.
    Bounds intersect(Bounds const& other) const
    {
        float const l = std::max(left(), other.left());
        float const t = std::max(top(), other.top());
        float const r = std::max(l, std::min(right(), other.right()));
        float const b = std::max(t, std::min(bottom(), other.bottom()));
        return from_corners({ l, t }, { r, b });
    }

    Bounds offset(Point delta) const { return { origin + delta, size }; }

    friend bool operator==(Bounds const&, Bounds const&) = default;
};

template<class T> struct Edges {
    T top {};
    T right {};
    T bottom {};
    T left {};

    static Edges all(T value) { return { value, value, value, value }; }
    friend bool operator==(Edges const&, Edges const&) = default;
};

template<class T> struct Corners {
    T top_left {};
    T top_right {};
    T bottom_right {};
    T bottom_left {};

    static Corners all(T value) { return { value, value, value, value }; }
    friend bool operator==(Corners const&, Corners const&) = default;
};

// One value per axis, such as overflow or gaps.
template<class T> struct Axes {
    T x {};
    T y {};

    friend bool operator==(Axes const&, Axes const&) = default;
};

enum class Axis : unsigned char {
    X,
    Y,
};

inline float along(Size s, Axis axis) { return axis == Axis::X ? s.width : s.height; }
inline float along(Point p, Axis axis) { return axis == Axis::X ? p.x : p.y; }

// A length in logical pixels rounded to the nearest whole device pixel.
inline float snap_to_device(float value, float scale_factor) { return std::round(value * scale_factor) / scale_factor; }

} // namespace vumo::gui
