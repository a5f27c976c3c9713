// Private-profile (ini) files with the rules callers rely on.
//
// Reading: sections ("[name]") and keys compare case-insensitively; the first
// of duplicate sections or keys wins; blanks around keys and values are
// dropped, and one pair of matching double or single quotes around a value is
// removed; lines starting with ';' are comments. A null section lists the
// section names, a null key the section's keys, each followed by a zero with
// one more zero at the end. A result longer than the buffer is cut: a value to
// size-1 characters (returning size-1), a list to size-2 (returning size-2).
// A missing key gives the default with its trailing blanks dropped (a null
// default reads as "").
// GetPrivateProfileInt reads leading decimal digits (with a sign; "0x" for
// hexadecimal) and gives the default when the key is missing or empty.
// Writing: a null value deletes the key, a null key the whole section; a new
// section goes at the end of the file, a new key after the last entry of its
// section; every other line is kept as it was. The file is replaced by an
// atomic rename (not at all when its text would not change); a new file is
// readable by its user alone (0600).
// A file name without a folder lives in the user's config folder; every other
// name goes through the path mapper. Files above 16 MiB are refused as damaged.
// A read-only file (no owner write permission) is not written: the write
// gives FALSE and the file stays as it was.
// Each file's text and parse are kept while its identity, size and
// modification time stay the same, so reading many keys of one file reads it
// once and a write starts from the kept text; what a write puts there is
// kept at once. Writing over an existing file leaves the path mapper's
// listing of its folder in place (the name stands); a new file drops it.
// Structures are stored in the checked hexadecimal form: two upper-case hex
// digits per byte followed by the low byte of the bytes' sum; reading gives
// FALSE for an absent key, another length, a non-hex digit or a wrong sum.
#pragma once

#include "core/Types.h"

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName);
UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue, const char* fileName);
BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName);

BOOL GetPrivateProfileStructA(const char* section, const char* key, void* buffer, UINT size, const char* fileName);
// A null data pointer deletes the key.
BOOL WritePrivateProfileStructA(const char* section, const char* key, const void* data, UINT size,
                                const char* fileName);

#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileStruct GetPrivateProfileStructA
#define WritePrivateProfileStruct WritePrivateProfileStructA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define WritePrivateProfileString WritePrivateProfileStringA
