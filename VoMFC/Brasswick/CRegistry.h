// CRegistry: one registry key (root, path below it, access mask, and whether
// opening creates a missing key). Every value operation opens the key when it
// is closed and closes it again afterwards, so an object can be kept without
// holding a key open. Results are true for success; no error code is kept.
// Copies share nothing: a copy of an open object starts closed with the same
// root, path, mask and create flag, so two objects never close one handle.
#pragma once

#include "core/Types.h"
#include "mfc/CString.h"
#include "mfc/Collections.h"
#include "registry/Registry.h"

class CRegistry {
public:
    CRegistry();
    CRegistry(HKEY root, const char* path, bool createIfMissing, DWORD access);
    virtual ~CRegistry();
    CRegistry(const CRegistry& other);
    CRegistry& operator=(const CRegistry& other);

    bool OpenKey();
    bool CreateKey(DWORD options);
    bool CloseKey();
    bool DoesKeyExist();

    HKEY SetRootKey(HKEY root);
    CString SetPath(const char* path);
    DWORD SetSecurity(DWORD access);
    void SetShouldCreateKeyIfNotExist(bool create) { m_bCreate = create; }

    bool ReadBinary(const char* valueName, BYTE* buffer, DWORD size);
    bool ReadDWord(const char* valueName, DWORD* value);
    bool ReadString(const char* valueName, CString* value);
    bool WriteBinary(const char* valueName, const BYTE* data, DWORD size);
    bool WriteDWord(const char* valueName, DWORD value);
    bool WriteString(const char* valueName, const char* text);
    bool DeleteValue(const char* valueName);

    bool EnumKeys(CStringList* names);
    bool DeleteKeyValues();
    bool DeleteKey();

    bool IsOpen() const { return m_bOpen; }
    const CString& GetPath() const { return m_strPath; }
    HKEY GetRootKey() const { return m_hRoot; }

private:
    // Opens for one operation; returns whether it had been closed.
    bool Begin(bool& wasClosed);
    void End(bool wasClosed);

    CString m_strPath;
    HKEY m_hRoot;
    HKEY m_hKey = nullptr;
    DWORD m_dwAccess;
    bool m_bCreate;
    bool m_bOpen = false;
};
