// Payload scrambling of the service wire protocol (obfuscation, not secrecy).
//
// Each payload byte i is XORed with the low 8 bits of i + TqSCRAMBLEKEY, then
// the bytes are laid along the anti-diagonals of the smallest square that holds
// them and read back row by row. Both ends must share the key. The
// permutation is computed directly, without building the square: one call
// costs O(L) time and O(sqrt L) memory (the in-place forms add one scratch copy).
#pragma once

#include <cstdint>

// The protocol's XOR constant: every program that speaks this wire uses it.
constexpr uint8_t TqSCRAMBLEKEY = 0x6B;

void ScramblePayload(uint8_t* bytes, uint32_t length);
void UnscramblePayload(uint8_t* bytes, uint32_t length);
// Out-of-place forms: out receives the scrambled or unscrambled copy of in.
void ScramblePayloadTo(const uint8_t* in, uint8_t* out, uint32_t length);
void UnscramblePayloadTo(const uint8_t* in, uint8_t* out, uint32_t length);

// A piece of a payload that lies apart from the rest.
struct clByteRun {
    const uint8_t* bytes;
    uint32_t length;
};
// ScramblePayloadTo of the payload that the runs make one after the other
// (length bytes in all), without joining them first.
void ScrambleRunsTo(const clByteRun* runs, uint32_t count, uint8_t* out, uint32_t length);
