// DecodeString scrambles and unscrambles short texts the client keeps in its
// files (the remembered password of the last user). The same call serves both
// directions: each byte is XORed with the bytes of two keys at its position.
// The result ends at its first zero byte.
//
// The keys are settings, not constants of the code: HKEY_LOCAL_MACHINE
// "SOFTWARE\Oberane\Tessary\Scrambler", values "Key1" (57 characters) and
// "Key2" (36 characters), lower-case letters and digits. When a value is
// absent or not of that form the built-in default is used, the same one the
// dedicated-server launcher and the chat component use, so their texts stay
// readable. Scrambling is no protection: the files that hold scrambled
// passwords are kept readable by their user alone. Nothing here is logged.
#pragma once

#include <string>

#include "mfc/CString.h"

CString DecodeString(const CString& text);

namespace scrambler {
constexpr int kKey1Length = 57;
constexpr int kKey2Length = 36;
constexpr const char* kDefaultKey1 = "pwqnmlarwiajta2hate1zfip2hkq1dnaf3lbz25dar1ucj60pjbsm6afr";
constexpr const char* kDefaultKey2 = "x7n8pap88ftxn8nvvpicuxxcbj3n8rhsdc91";
// The keys in force (the settings, or the defaults).
void CurrentKeys(CString& key1, CString& key2);
// The same transformation over any bytes, zeros included, in place (game
// option files opened as scrambled): applied twice it gives the bytes back.
void ScrambleBytes(std::string& bytes);
} // namespace scrambler
