// The utility library's free functions: private-profile reading, IPv4 texts,
// random numbers and texts, screen units, identifier texts, files and folders,
// the administrator check and thread names.
//
// Paths are in Windows form and reach the host through the path mapper.
// Random numbers come from the C runtime's generator (rand), which the client
// seeds at start-up; none of them is fit for secrets.
#pragma once

#include "core/Types.h"
#include "mfc/CString.h"
#include "gdi/DeviceContext.h"

int GetIniString(const char* fileName, const char* section, const char* key, CString& text);
int GetIniInt(const char* fileName, const char* section, const char* key, unsigned int& value);

// "a.b.c.d" to a number, a the highest byte; no range check (see the banner
// of the source for the exact rules).
LONG IPToLong(const CString& text);
void LongToIP(LONG address, CString& text);

ULONG Random32();
USHORT Random16();
UCHAR Random8();
bool Random1(); // one draw, true when it is odd
CString RandomAlphaNumeric(int count);

// The system's random source (getrandom): the one place identities and
// passwords that others must not guess are drawn from. Fills all of out;
// false only when the system cannot give randomness.
bool SecureRandom(void* out, size_t size);
// `bytes` random bytes as lower-case hex; count letters and digits drawn
// without bias (rejection above the largest multiple of 62).
CString SecureRandomHex(int bytes);
CString SecureRandomAlphaNumeric(int count);

CString CreateGuidString();
LONG CreateUniqueId(const char* text);

int PixelsPerTwip(HDC dc, int twips);
int TwipsPerPixel(HDC dc, int pixels);
int CreateFontSize(HDC dc, int points);
int ExtractFontSize(HDC dc, int height);

int FileExists(const CString& path);
// Creates the folder and every missing one above it, from the top down.
int CreateAllDirectories(const char* path);
// True for the superuser and for members of the administrators' groups
// ("sudo", "wheel", "admin").
int RunningAsAdministrator();
// Names the calling thread for debuggers; the text is copied.
void wfc_set_thread_name(const char* name);
