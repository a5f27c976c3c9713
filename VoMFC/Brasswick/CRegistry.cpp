#include "Brasswick/CRegistry.h"

#include <string>
#include <vector>

namespace {
bool IsRoot(HKEY k)
{
    return k == HKEY_CLASSES_ROOT || k == HKEY_CURRENT_USER || k == HKEY_LOCAL_MACHINE || k == HKEY_USERS;
}
void CloseNonRoot(HKEY k)
{
    if (k && !IsRoot(k)) RegCloseKey(k);
}
} // namespace

CRegistry::CRegistry()
    : m_strPath("Software\\"), m_hRoot(HKEY_LOCAL_MACHINE), m_dwAccess(KEY_ALL_ACCESS), m_bCreate(true)
{
}

CRegistry::CRegistry(HKEY root, const char* path, bool createIfMissing, DWORD access)
    : m_strPath(path), m_hRoot(root), m_dwAccess(access), m_bCreate(createIfMissing)
{
    OpenKey();
}

CRegistry::~CRegistry()
{
    if (m_bOpen) CloseKey();
}

CRegistry::CRegistry(const CRegistry& o)
    : m_strPath(o.m_strPath), m_hRoot(o.m_hRoot), m_dwAccess(o.m_dwAccess), m_bCreate(o.m_bCreate)
{
}

CRegistry& CRegistry::operator=(const CRegistry& o)
{
    if (this != &o) {
        if (m_bOpen) CloseKey();
        m_strPath = o.m_strPath;
        m_hRoot = o.m_hRoot;
        m_dwAccess = o.m_dwAccess;
        m_bCreate = o.m_bCreate;
    }
    return *this;
}

bool CRegistry::CreateKey(DWORD options)
{
    if (m_bOpen) CloseKey();
    HKEY key = nullptr;
    DWORD disposition = 0;
    char empty[1] = "";
    m_bOpen = RegCreateKeyExA(m_hRoot, m_strPath, 0, empty, options, m_dwAccess, nullptr, &key, &disposition) ==
              ERROR_SUCCESS;
    m_hKey = m_bOpen ? key : nullptr;
    return m_bOpen;
}

bool CRegistry::OpenKey()
{
    if (m_bOpen) CloseKey();
    if (m_bCreate && CreateKey(REG_OPTION_NON_VOLATILE)) return true;
    HKEY at = m_hRoot;
    std::string path = m_strPath.Str();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        HKEY next = nullptr;
        if (RegOpenKeyExA(at, part.c_str(), 0, m_dwAccess, &next) != ERROR_SUCCESS) {
            CloseNonRoot(at);
            return false;
        }
        CloseNonRoot(at);
        at = next;
    }
    m_hKey = at;
    m_bOpen = true;
    return true;
}

bool CRegistry::CloseKey()
{
    if (!m_bOpen) return false;
    if (!IsRoot(m_hKey) && RegFlushKey(m_hKey) != ERROR_SUCCESS) return false;
    m_bOpen = false;
    HKEY k = m_hKey;
    m_hKey = nullptr;
    return IsRoot(k) || RegCloseKey(k) == ERROR_SUCCESS;
}

bool CRegistry::DoesKeyExist()
{
    if (m_bOpen) return true;
    bool create = m_bCreate;
    m_bCreate = false;
    bool ok = OpenKey();
    m_bCreate = create;
    if (ok) CloseKey();
    return ok;
}

HKEY CRegistry::SetRootKey(HKEY root)
{
    HKEY old = m_hRoot;
    if (root) {
        if (m_bOpen) CloseKey();
        m_hRoot = root;
    }
    return old;
}

CString CRegistry::SetPath(const char* path)
{
    CString old = m_strPath;
    if (path) {
        if (m_bOpen) CloseKey();
        m_strPath = path;
    }
    return old;
}

DWORD CRegistry::SetSecurity(DWORD access)
{
    DWORD old = m_dwAccess;
    if (access) {
        if (m_bOpen) CloseKey();
        m_dwAccess = access;
    }
    return old;
}

bool CRegistry::Begin(bool& wasClosed)
{
    wasClosed = !m_bOpen;
    return m_bOpen || OpenKey();
}

void CRegistry::End(bool wasClosed)
{
    if (wasClosed && m_bOpen) CloseKey();
}

bool CRegistry::ReadBinary(const char* name, BYTE* buffer, DWORD size)
{
    bool wasClosed;
    if (!Begin(wasClosed)) return false;
    DWORD n = size, type = 0;
    bool ok = RegQueryValueExA(m_hKey, name, nullptr, &type, buffer, &n) == ERROR_SUCCESS;
    End(wasClosed);
    return ok;
}

bool CRegistry::ReadDWord(const char* name, DWORD* value)
{
    if (!value) return false;
    bool wasClosed;
    if (!Begin(wasClosed)) return false;
    BYTE b[4];
    DWORD n = 4, type = 0;
    bool ok = RegQueryValueExA(m_hKey, name, nullptr, &type, b, &n) == ERROR_SUCCESS && n == 4;
    if (ok) *value = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
    End(wasClosed);
    return ok;
}

bool CRegistry::ReadString(const char* name, CString* value)
{
    if (!value) return false;
    bool wasClosed;
    if (!Begin(wasClosed)) return false;
    char buf[261];
    DWORD n = 261, type = 0;
    bool ok = RegQueryValueExA(m_hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &n) == ERROR_SUCCESS;
    if (ok) *value = CString(buf, static_cast<int>(n)); // stops at the terminating zero
    End(wasClosed);
    return ok;
}

bool CRegistry::WriteBinary(const char* name, const BYTE* data, DWORD size)
{
    bool wasClosed;
    if (!Begin(wasClosed)) return false;
    bool ok = RegSetValueExA(m_hKey, name, 0, REG_BINARY, data, size) == ERROR_SUCCESS;
    End(wasClosed);
    return ok;
}

bool CRegistry::WriteDWord(const char* name, DWORD value)
{
    bool wasClosed;
    if (!Begin(wasClosed)) return false;
    BYTE b[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    bool ok = RegSetValueExA(m_hKey, name, 0, REG_DWORD, b, 4) == ERROR_SUCCESS;
    End(wasClosed);
    return ok;
}

bool CRegistry::WriteString(const char* name, const char* text)
{
    bool wasClosed;
    if (!Begin(wasClosed)) return false;
    std::string t = text ? text : "";
    bool ok = RegSetValueExA(m_hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(t.c_str()),
                             static_cast<DWORD>(t.size() + 1)) == ERROR_SUCCESS;
    End(wasClosed);
    return ok;
}

bool CRegistry::DeleteValue(const char* name)
{
    bool wasClosed;
    if (!Begin(wasClosed)) return false;
    bool ok = RegDeleteValueA(m_hKey, name) == ERROR_SUCCESS;
    End(wasClosed);
    return ok;
}

bool CRegistry::EnumKeys(CStringList* names)
{
    if (!m_bOpen || !names) return false;
    DWORD count = 0;
    if (RegQueryInfoKeyA(m_hKey, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    for (DWORD i = 0; i < count; ++i) {
        char name[261];
        DWORD n = sizeof name;
        if (RegEnumKeyExA(m_hKey, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
        names->AddTail(CString(name));
    }
    return true;
}

bool CRegistry::DeleteKeyValues()
{
    bool wasClosed;
    if (!Begin(wasClosed)) return false;
    std::vector<std::string> values;
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD n = sizeof name;
        if (RegEnumValueA(m_hKey, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        values.push_back(name);
    }
    bool ok = true;
    for (const auto& v : values) {
        if (RegDeleteValueA(m_hKey, v.c_str()) != ERROR_SUCCESS) {
            ok = false;
            break;
        }
    }
    End(wasClosed);
    return ok;
}

bool CRegistry::DeleteKey()
{
    bool wasClosed;
    if (!Begin(wasClosed)) return false;
    auto fail = [&] {
        End(wasClosed);
        return false;
    };
    DWORD count = 0;
    if (RegQueryInfoKeyA(m_hKey, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
        return fail();
    std::vector<std::string> subs;
    for (DWORD i = 0; i < count; ++i) {
        char name[261];
        DWORD n = sizeof name;
        if (RegEnumKeyExA(m_hKey, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return fail();
        subs.push_back(name);
    }
    for (const auto& s : subs) {
        CRegistry child(m_hRoot, (m_strPath + "\\" + s.c_str()).GetString(), false, KEY_ALL_ACCESS);
        if (!child.DeleteKey()) return fail();
    }
    if (!DeleteKeyValues()) return fail();
    CloseKey();
    // The parent is the path up to its last backslash (trailing ones dropped).
    std::string path = m_strPath.Str();
    while (!path.empty() && path.back() == '\\') path.pop_back();
    size_t cut = path.find_last_of('\\');
    std::string parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
    std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
    HKEY parentKey = nullptr;
    if (parent.empty()) {
        parentKey = m_hRoot;
    } else if (RegOpenKeyExA(m_hRoot, parent.c_str(), 0, KEY_ALL_ACCESS, &parentKey) != ERROR_SUCCESS) {
        return false;
    }
    bool ok = RegDeleteKeyA(parentKey, last.c_str()) == ERROR_SUCCESS;
    CloseNonRoot(parentKey);
    if (ok) m_strPath.Empty();
    return ok;
}
