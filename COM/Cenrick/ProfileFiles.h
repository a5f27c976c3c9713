// The private-profile operations the configuration component works with, on
// a file path, a section and a key, and the set of writable file types.
//
// Before every write (a string, a deletion, a structure) a file whose name
// (after its last separator) or extension (from its last dot; a path without
// a dot is its own extension) is in the writable set, compared without
// regard to case, is made writable for its owner, so a read-only
// configuration file can be written; any other read-only file stays as it is
// and the write fails. Values are read into 512 characters (longer ones are
// cut); numbers in the C locale; structures in the ini module's checked
// hexadecimal form.
#pragma once

#include <string>

#include "core/Types.h"

namespace cenrick {

LONG ProfileReadInt(const std::string& file, const char* section, const char* key);
// True when the value is not empty.
bool ProfileReadString(const std::string& file, const char* section, const char* key, std::string& value);
bool ProfileReadStruct(const std::string& file, const char* section, const char* key, void* data, UINT size);
bool ProfileWriteString(const std::string& file, const char* section, const char* key, const char* value);
bool ProfileDeleteKey(const std::string& file, const char* section, const char* key);
bool ProfileWriteStruct(const std::string& file, const char* section, const char* key, const void* data,
                        UINT size);

void AddWritableFileType(const std::string& nameOrExtension);
bool IsWritableFileType(const std::string& file);

} // namespace cenrick
