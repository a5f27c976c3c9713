// HvMatrix3: a 3 by 3 rotation or inertia matrix, nine floats row by row
// (m[3r + c] is row r, column c). A plain value without virtual operations.
//
// Two products, and each operation says which it uses:
//   column form M·v (HvMatrix3::Transform): component r is row r · v;
//   row form v·M (HvMatrix3::TransformTransposed): component c is v · column c.
// A matrix built from a quaternion rotates like the quaternion in row form and
// applies the inverse rotation in column form.
// Nothing is checked; a zero or degenerate matrix gives unusable values.
// Stream form: m[0] to m[8] as raw little-endian floats (36 bytes).
#pragma once

#include <iosfwd>

#include "foundation/HvVector3.h"

struct HvQuaternion;

struct HvMatrix3 {
    float m[9] = {};

    constexpr HvMatrix3() = default;
    constexpr HvMatrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6,
                        float m7, float m8)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8}
    {
    }

    constexpr bool operator==(const HvMatrix3&) const = default;

    void SetIdentity();
    void Transpose(); // in place

    float Determinant() const;
    // Transposed cofactors, not divided by the determinant: M·adj(M) = det(M)·I.
    void Adjugate(HvMatrix3& out) const;

    // out = M·v (column form); out may alias v.
    static void Transform(HvVector3& out, const HvMatrix3& M, const HvVector3& v);
    // out = v·M (row form); out may alias v.
    static void TransformTransposed(HvVector3& out, const HvVector3& v, const HvMatrix3& M);

    // The rotation matrix of q in row form (s = 2 / |q|²). A zero or
    // non-finite norm gives the identity instead of infinities.
    void FromQuaternion(const HvQuaternion& q);
    // this = this·R, R the matrix of the axis-angle quaternion.
    void RotateAxisAngle(const HvVector3& axis, float angle);

    // Gram–Schmidt on the columns keeping column 0's direction. A zero first
    // column, or one parallel to the second, gives zero columns (no test).
    void Orthonormalize();

    constexpr HvVector3 Column(int c) const { return {m[c], m[3 + c], m[6 + c]}; }
    constexpr void SetColumn(int c, const HvVector3& v)
    {
        m[c] = v.x;
        m[3 + c] = v.y;
        m[6 + c] = v.z;
    }

    // False (matrix unchanged) on a short stream.
    bool Read(std::istream& in);
    bool Write(std::ostream& out) const;
};

void Matrix3Transpose(HvMatrix3& out, const HvMatrix3& in);
// out = A·B; out may alias A or B.
void Matrix3Multiply(HvMatrix3& out, const HvMatrix3& A, const HvMatrix3& B);
