// HvQuaternion: the engine's orientation value, four floats x, y, z, w (vector
// part then scalar part). A rotation by θ about the unit axis a is
// (a·sin(θ/2), cos(θ/2)); the default value is the identity (0, 0, 0, 1).
//
// Quaternions are never renormalised behind the caller's back; the routines
// that rotate divide by the squared norm, so any non-zero quaternion rotates
// without scaling. Rotating a·b rotates by b first, then by a.
// A zero (or non-finite) norm rotates nothing: RotateVector, the prepared
// cache and HvMatrix3::FromQuaternion then act as the identity instead of
// producing infinities. Everything works on locals, so the routines may be
// called from any number of threads.
// Stream form: x, y, z, w as raw little-endian floats (16 bytes).
#pragma once

#include <iosfwd>

#include "foundation/HvVector3.h"

struct HvMatrix3;

// Eleven values prepared from a quaternion for rotating many vectors.
struct HvQuaternionCache {
    float xx, yy, zz, ww;                 // squares
    float xy2, xz2, yz2, zw2, wy2, xw2;   // doubled products
    float invNorm;                        // 1 / (x² + y² + z² + w²)
};

struct HvQuaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr HvQuaternion() = default;
    constexpr HvQuaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Same as FromAxisAngle.
    HvQuaternion(const HvVector3& axis, float angle) { FromAxisAngle(axis, angle); }

    constexpr bool operator==(const HvQuaternion&) const = default;

    // Sets the four floats to (0, 0, 1.0, 0): the start value that the
    // renderer's cameras give their clip planes, not the rotation identity
    // (which is the default (0, 0, 0, 1)).
    constexpr void SetIdentity()
    {
        x = 0.0f;
        y = 0.0f;
        z = 1.0f;
        w = 0.0f;
    }

    constexpr float NormSquared() const { return x * x + y * y + z * z + w * w; }

    // The axis need not be unit length. An axis no longer than 1e-6, or a
    // non-finite angle, gives the identity.
    void FromAxisAngle(const HvVector3& axis, float angle);
    // The quaternion of a rotation matrix as HvMatrix3::FromQuaternion makes
    // it (the trace method); a unit q comes back as q or −q.
    void FromMatrix(const HvMatrix3& M);
    // The shortest rotation turning the direction of a into that of b, unit
    // length. Equal directions, zero vectors and NaN give the identity.
    void FromTwoVectors(const HvVector3& a, const HvVector3& b);

    // v rotated by this quaternion (q·v·q* / |q|²); out may alias v.
    void RotateVector(HvVector3& out, const HvVector3& v) const;
    void PrepareRotation(HvQuaternionCache& cache) const;
    // The same rotation as RotateVector, from a prepared cache.
    static void RotatePrepared(HvVector3& out, const HvVector3& v, const HvQuaternionCache& cache);

    // this = this·q, from the values of both as they were before the call.
    HvQuaternion& operator*=(const HvQuaternion& q);

    // Spherical interpolation; a is flipped (never b) when a·b < 0. Not
    // renormalised.
    static void Slerp(HvQuaternion& out, const HvQuaternion& a, const HvQuaternion& b, float t);
    // Component-wise interpolation on b's hemisphere, not renormalised.
    static void Lerp(HvQuaternion& out, const HvQuaternion& a, const HvQuaternion& b, float t);

    // False (quaternion unchanged) on a short stream.
    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;
};

// The product a·b: rotating by it rotates by b first, then by a.
HvQuaternion operator*(const HvQuaternion& a, const HvQuaternion& b);

// FromTwoVectors returning the quaternion by value.
HvQuaternion HvQuaternionFromTwoVectors(const HvVector3& a, const HvVector3& b);
