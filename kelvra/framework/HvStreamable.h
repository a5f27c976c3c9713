// HvStreamable: base of everything that reads and writes itself on a binary stream.
//
// A streamable has a 16-bit type id (the id under which HvClassUtils creates it)
// and a fixed byte form. Read reports a short or damaged stream through the
// stream's failbit; the caller tests the stream. Dump writes a text description.
#pragma once

#include <cstdint>
#include <iosfwd>

class HvStreamable {
public:
    virtual ~HvStreamable();

    virtual uint16_t GetTypeId() const = 0;
    virtual void Read(std::istream& in) = 0;
    virtual void Write(std::ostream& out) const = 0;
    // "HvStreamable" and a line end.
    virtual void Dump(std::ostream& out) const;
};
