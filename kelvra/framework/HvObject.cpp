/*
 * Counts an object's holders in a plain integer, so calls on one object must not overlap between
 * threads; with asserts compiled out, Release at zero returns early and never wraps.
 */
#include "framework/HvObject.h"

#include <cassert>
#include <cstdint>
#include <limits>

HvObject::~HvObject() = default;

void HvObject::AddRef()
{
    assert(refCount_ < std::numeric_limits<uint32_t>::max() && "HvObject reference count overflow");
    ++refCount_;
}

void HvObject::Release()
{
    assert(refCount_ > 0 && "HvObject released more often than referenced");
    if (refCount_ == 0) return;
    if (--refCount_ == 0) Delete();
}

void HvObject::Read(std::istream&) {}

void HvObject::Write(std::ostream&) const {}

void HvObject::Delete()
{
    delete this;
}
