/*
 * ScrambleBytes XORs bytes in place with two repeating keys, and a second pass with the same keys
 * restores them. DecodeString runs it on a copy of its argument and cuts the result at the first
 * zero byte. The keys are fetched through CurrentKeys on each call, so a changed setting acts from
 * the next call on.
 */
#include "Brasswick/StringScrambler.h"

#include <cstdio>

#include "Brasswick/CRegistry.h"

namespace scrambler {
namespace {
bool WellFormed(const CString& key, int length)
{
    // ScrambleBytes indexes the keys by these fixed lengths, so a shorter setting would be read
    // past its end.
    if (key.GetLength() != length) return false;
    for (int i = 0; i < length; ++i) {
        char c = key[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}
} // namespace

void CurrentKeys(CString& key1, CString& key2)
{
    key1 = kDefaultKey1;
    key2 = kDefaultKey2;
    CRegistry reg(HKEY_LOCAL_MACHINE, "SOFTWARE\\Oberane\\Tessary\\Scrambler", false, KEY_READ);
    CString value;
    if (reg.ReadString("Key1", &value)) {
        if (WellFormed(value, kKey1Length)) key1 = value;
        else std::fprintf(stderr, "Brasswick: scrambler setting Key1 is not 57 letters or digits; using the default\n");
    }
    value.Empty();
    if (reg.ReadString("Key2", &value)) {
        if (WellFormed(value, kKey2Length)) key2 = value;
        else std::fprintf(stderr, "Brasswick: scrambler setting Key2 is not 36 letters or digits; using the default\n");
    }
}

void ScrambleBytes(std::string& bytes)
{
    CString key1, key2;
    CurrentKeys(key1, key2);
    // Byte 60, for example, takes key1[3] and key2[24].
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key1[static_cast<int>(i % kKey1Length)] ^
                                     key2[static_cast<int>(i % kKey2Length)]);
}
} // namespace scrambler

CString DecodeString(const CString& text)
{
    std::string out = text.Str();
    scrambler::ScrambleBytes(out);
    size_t zero = out.find('\0');
    if (zero != std::string::npos) out.resize(zero);
    return CString(std::move(out));
}
