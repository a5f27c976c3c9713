// HvVector2: a point on the ground plane or in a map view; two floats, a
// plain value. Stream form: x, y as raw little-endian floats (8 bytes).
#pragma once

#include <iosfwd>

#include "foundation/HvFastSqrt.h"

struct HvVector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr HvVector2() = default;
    constexpr HvVector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr bool operator==(const HvVector2&) const = default;

    constexpr HvVector2 operator+(const HvVector2& v) const { return {x + v.x, y + v.y}; }
    constexpr HvVector2 operator-(const HvVector2& v) const { return {x - v.x, y - v.y}; }
    constexpr HvVector2 operator-() const { return {-x, -y}; }
    constexpr HvVector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr HvVector2& operator+=(const HvVector2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    constexpr HvVector2& operator-=(const HvVector2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    constexpr HvVector2& operator*=(float s)
    {
        x *= s;
        y *= s;
        return *this;
    }

    constexpr float Dot(const HvVector2& v) const { return x * v.x + y * v.y; }
    // The scalar two-dimensional cross product x·v.y − y·v.x.
    constexpr float Cross(const HvVector2& v) const { return x * v.y - y * v.x; }
    constexpr float LengthSquared() const { return x * x + y * y; }
    float Length() const { return HvFastSqrt(LengthSquared()); }
    void Normalize() { *this *= HvFastInvSqrt(LengthSquared()); }

    // Sign of the cross product with v: 1, 0 or −1 (0 also for NaN).
    constexpr int Side(const HvVector2& v) const
    {
        const float c = Cross(v);
        return c > 0.0f ? 1 : (c < 0.0f ? -1 : 0);
    }
};

constexpr HvVector2 operator*(float s, const HvVector2& v) { return v * s; }
constexpr float Dot(const HvVector2& a, const HvVector2& b) { return a.Dot(b); }

// The 8-byte stream form; false (vector unchanged) on a short stream.
bool Vector2Read(std::istream& in, HvVector2& v);
bool Vector2Write(std::ostream& out, const HvVector2& v);
