// HvVector3: a point or direction in the engine's three-dimensional space
// (z up). A plain value of three floats, copied freely; no virtual operations.
// Lengths and normalisation go through HvFastSqrt / HvFastInvSqrt. Nothing is
// checked: dividing by zero or normalising a zero vector gives infinities or
// huge components, as callers of these hot routines expect.
// Stream form: x, y, z as raw little-endian floats (12 bytes).
#pragma once

#include <iosfwd>

#include "foundation/HvFastSqrt.h"

struct HvVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr HvVector3() = default;
    constexpr HvVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static const HvVector3 kXAxis;
    static const HvVector3 kYAxis;
    static const HvVector3 kZAxis;
    static const HvVector3 kZero;

    constexpr bool operator==(const HvVector3&) const = default;

    constexpr HvVector3 operator+(const HvVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr HvVector3 operator-(const HvVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr HvVector3 operator-() const { return {-x, -y, -z}; }
    constexpr HvVector3& operator+=(const HvVector3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr HvVector3& operator-=(const HvVector3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    constexpr HvVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr HvVector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // One division, three multiplications.
    constexpr HvVector3& operator/=(float s)
    {
        const float inv = 1.0f / s;
        x *= inv;
        y *= inv;
        z *= inv;
        return *this;
    }

    static constexpr HvVector3 Scale(float s, const HvVector3& v) { return {s * v.x, s * v.y, s * v.z}; }
    constexpr HvVector3 Negate() const { return {-x, -y, -z}; }
    constexpr void Zero() { x = y = z = 0.0f; }
    // The out-parameter forms the renderer's camera and lights use.
    constexpr void Negate(HvVector3& out) const { out = {-x, -y, -z}; }
    constexpr void Cross(HvVector3& out, const HvVector3& v) const { out = Cross(v); }

    constexpr float Dot(const HvVector3& v) const { return x * v.x + y * v.y + z * v.z; }
    // this × v
    constexpr HvVector3 Cross(const HvVector3& v) const
    {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }

    constexpr float LengthSquared() const { return x * x + y * y + z * z; }
    float Length() const { return HvFastSqrt(LengthSquared()); }
    constexpr float DistanceSquared(const HvVector3& v) const { return (*this - v).LengthSquared(); }
    float Distance(const HvVector3& v) const { return HvFastSqrt(DistanceSquared(v)); }

    // Multiplies in place by HvFastInvSqrt of the squared length; no zero test.
    void Normalize() { *this *= HvFastInvSqrt(LengthSquared()); }

    // False (and the vector unchanged) on a short stream.
    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;
};

inline constexpr HvVector3 HvVector3::kXAxis{1.0f, 0.0f, 0.0f};
inline constexpr HvVector3 HvVector3::kYAxis{0.0f, 1.0f, 0.0f};
inline constexpr HvVector3 HvVector3::kZAxis{0.0f, 0.0f, 1.0f};
inline constexpr HvVector3 HvVector3::kZero{0.0f, 0.0f, 0.0f};

constexpr HvVector3 operator*(float s, const HvVector3& v) { return HvVector3::Scale(s, v); }
constexpr float Dot(const HvVector3& a, const HvVector3& b) { return a.Dot(b); }
constexpr HvVector3 Cross(const HvVector3& a, const HvVector3& b) { return a.Cross(b); }

// v multiplied by 1/s: one division, three multiplications.
constexpr HvVector3 Vector3Divide(const HvVector3& v, float s)
{
    HvVector3 r = v;
    r /= s;
    return r;
}

// Writes "<x, y, z>" with the stream's default float format (log lines).
void Vector3Print(std::ostream& out, const HvVector3& v);

// The 12-byte stream form; false (vector unchanged) on a short stream.
bool Vector3Read(std::istream& in, HvVector3& v);
bool Vector3Write(std::ostream& out, const HvVector3& v);
