/*
 * Implements the COM runtime calls on Linux: GUIDs and their text form, BSTR memory, activation of
 * in-process servers, and the registry entries that activation depends on. A ProgID leads through
 * HKEY_CLASSES_ROOT to a CLSID, the CLSID's InprocServer32 value leads to a library path, and the
 * library's DllGetClassObject supplies the class factory that makes the object. Loaded libraries
 * stay in one table under a lock until CoFreeUnusedLibraries finds them idle. The registration
 * helpers write the same keys that the lookups read, so the key layout on the two sides has to
 * change together.
 */
#include "com/Com.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <random>
#include <strings.h>
#include <vector>

#include "com/ComponentCategories.h"
#include "core/Text.h"
#include "sync/ProcessSingleton.h"
#include "registry/Registry.h"


bool GUID::operator==(const GUID& o) const
{
    return Data1 == o.Data1 && Data2 == o.Data2 && Data3 == o.Data3 && std::memcmp(Data4, o.Data4, 8) == 0;
}

// Orders by field value, then by the last eight bytes as unsigned bytes. It compares the same four
// members as operator==, so two GUIDs are equivalent in a sorted container exactly when they are
// equal.
bool GUID::operator<(const GUID& o) const
{
    if (Data1 != o.Data1) return Data1 < o.Data1;
    if (Data2 != o.Data2) return Data2 < o.Data2;
    if (Data3 != o.Data3) return Data3 < o.Data3;
    return std::memcmp(Data4, o.Data4, 8) < 0;
}

// Gives the braced upper-case form, 38 characters, which with its zero fits the 40-byte buffer.
// Registry key names are built from this text, so its shape is part of the stored layout.
std::string GuidToString(REFGUID g)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

static int Hex(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts just the 38-character braced form, with hex digits in either case. The length and
// punctuation test comes first, so the fixed offsets read below stay inside the text. On failure
// *g is left as it was, because every group is parsed before the first field is written.
bool GuidFromString(const char* t, GUID* g)
{
    if (!t || !g || std::strlen(t) != 38 || t[0] != '{' || t[37] != '}' || t[9] != '-' || t[14] != '-' ||
        t[19] != '-' || t[24] != '-')
        return false;
    auto read = [&](int at, int digits, uint64_t& out) {
        out = 0;
        for (int i = 0; i < digits; ++i) {
            int d = Hex(t[at + i]);
            if (d < 0) return false;
            out = out * 16 + static_cast<uint64_t>(d);
        }
        return true;
    };
    uint64_t a, b, c, d, e;
    if (!read(1, 8, a) || !read(10, 4, b) || !read(15, 4, c) || !read(20, 4, d) || !read(25, 12, e)) return false;
    g->Data1 = static_cast<DWORD>(a);
    g->Data2 = static_cast<WORD>(b);
    g->Data3 = static_cast<WORD>(c);
    // The fourth group fills two bytes, high one first: "C000" gives d = 0xC000, so Data4[0] =
    // 0xC0 and Data4[1] = 0x00.
    g->Data4[0] = static_cast<BYTE>(d >> 8);
    g->Data4[1] = static_cast<BYTE>(d);
    // The last group is a 48-bit number stored highest byte first: i = 0 shifts by 40 and i = 5 by
    // 0, which keeps the bytes in the order they are written in the text.
    for (int i = 0; i < 6; ++i) g->Data4[2 + i] = static_cast<BYTE>(e >> (8 * (5 - i)));
    return true;
}

// The size counts characters, and the result includes the terminating zero: 39 on success. A null
// buffer or a size of 38 or less returns 0 and writes nothing.
int StringFromGUID2(REFGUID guid, char16_t* buffer, int size)
{
    std::string s = GuidToString(guid);
    if (!buffer || size < static_cast<int>(s.size()) + 1) return 0;
    for (size_t i = 0; i < s.size(); ++i) buffer[i] = static_cast<char16_t>(s[i]);
    buffer[s.size()] = 0;
    return static_cast<int>(s.size()) + 1;
}

// Narrows to ASCII for the parsers and registry calls. Null gives an empty string. A character
// above 0x7E or more than 1024 characters gives the one-character marker instead, so bad input is
// not cut down to something that might match.
static std::string Narrow(const char16_t* text)
{
    std::string out;
    if (!text) return out;
    for (; *text; ++text) {
        if (*text > 0x7E) return std::string("\x01"); // never a GUID or ProgID
        out += static_cast<char>(*text);
        if (out.size() > 1024) return std::string("\x01");
    }
    return out;
}

// Null text is valid and means GUID_NULL with S_OK, while empty or malformed text gives
// CO_E_CLASSSTRING and leaves *clsid alone. ProgIDs are not looked up here.
HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid)
{
    if (!clsid) return E_INVALIDARG;
    if (!text) {
        *clsid = GUID_NULL;
        return S_OK;
    }
    return GuidFromString(Narrow(text).c_str(), clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(const char16_t* text, IID* iid) { return CLSIDFromString(text, iid); }

HRESULT CoCreateGuid(GUID* g)
{
    if (!g) return E_INVALIDARG;
    BYTE b[16];
    bool ok = false;
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ok = ::read(fd, b, 16) == 16;
        ::close(fd);
    }
    // A failed open or a short read falls back to the standard generator, which overwrites all 16
    // bytes, including any that were already read.
    if (!ok) {
        std::random_device rd;
        for (auto& x : b) x = static_cast<BYTE>(rd());
    }
    b[6] = static_cast<BYTE>((b[6] & 0x0F) | 0x40); // version 4
    // Sets the top two bits to binary 10, the variant that goes with the version nibble: 0xFF
    // becomes 0xBF and 0x00 becomes 0x80.
    b[8] = static_cast<BYTE>((b[8] & 0x3F) | 0x80);
    // The bytes are joined high first, so the printed GUID shows b in order and the version digit
    // 4 starts the third group.
    g->Data1 = DWORD(b[0]) << 24 | DWORD(b[1]) << 16 | DWORD(b[2]) << 8 | b[3];
    g->Data2 = static_cast<WORD>(b[4] << 8 | b[5]);
    g->Data3 = static_cast<WORD>(b[6] << 8 | b[7]);
    std::memcpy(g->Data4, b + 8, 8);
    return S_OK;
}

// ---- registry helpers

static bool ReadDefault(const std::string& path, std::string& out)
{
    // Reads a key's default value as text. REG_EXPAND_SZ is accepted too, but its text is returned
    // as stored, with no variables expanded. On failure out is not touched.
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char buf[1024];
    // One byte of the buffer is held back, so that the zero written at buf[size] fits even when
    // the value fills the rest.
    DWORD size = sizeof buf - 1, type = 0;
    LONG r = RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    buf[size] = 0;
    out = buf;
    return true;
}

HRESULT CLSIDFromProgIDA(const char* progId, CLSID* clsid)
{
    if (!progId || !clsid) return E_INVALIDARG;
    std::string p(progId);
    // A backslash is refused because the ProgID becomes part of a key path, where it would reach
    // into a deeper key.
    if (p.empty() || p.size() > 255 || p.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
    std::string text;
    if (!ReadDefault(p + "\\CLSID", text)) return CO_E_CLASSSTRING;
    return GuidFromString(text.c_str(), clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid)
{
    if (!progId) return E_INVALIDARG;
    return CLSIDFromProgIDA(Narrow(progId).c_str(), clsid);
}

// ---- initialisation counts

static std::atomic<int> g_initCount{0};
// The count covers the whole process, not each thread. The first call gives S_OK; later ones give
// S_FALSE but still count, so two calls need two CoUninitialize calls. The activation functions
// below do not consult it.
HRESULT CoInitialize(void*) { return g_initCount++ == 0 ? S_OK : S_FALSE; }
HRESULT CoInitializeEx(void* r, DWORD) { return CoInitialize(r); }
void CoUninitialize()
{
    if (g_initCount > 0) --g_initCount;
}

// ---- servers

namespace com_detail {
using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadFn = HRESULT (*)();

// Entry points of one loaded server. getClassObject is set for every stored entry; canUnload may
// be null, and such a library is then kept loaded.
struct Library {
    void* handle = nullptr;
    GetClassObjectFn getClassObject = nullptr;
    CanUnloadFn canUnload = nullptr;
};

// The lock guards byPath and is held while server code runs. It is recursive so that a server may
// ask for another class on the same thread from inside its DllGetClassObject. Keys are the path
// text as registered, so two spellings of one file are two entries.
struct Servers {
    std::recursive_mutex lock;
    std::map<std::string, Library> byPath;
};

Servers& servers() { return ProcessSingleton<Servers>(); }
} // namespace com_detail
using namespace com_detail;

// Finds the library path in the registry, loads the library on first use and passes the request to
// its DllGetClassObject. *object is null on every failure found before that call.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
    std::string path;
    if (!ReadDefault("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", path) || path.empty())
        return REGDB_E_CLASSNOTREG;
    Servers& s = servers();
    std::lock_guard lk(s.lock);
    auto it = s.byPath.find(path);
    if (it == s.byPath.end()) {
        // RTLD_NOW makes unresolved symbols fail here rather than in a later call. RTLD_LOCAL
        // keeps one server's symbols from resolving another's, which matters because they export
        // the same entry names.
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            std::fprintf(stderr, "com: cannot load %s: %s\n", path.c_str(), dlerror());
            return CO_E_DLLNOTFOUND;
        }
        Library lib;
        lib.handle = h;
        lib.getClassObject = reinterpret_cast<GetClassObjectFn>(dlsym(h, "DllGetClassObject"));
        lib.canUnload = reinterpret_cast<CanUnloadFn>(dlsym(h, "DllCanUnloadNow"));
        if (!lib.getClassObject) {
            dlclose(h);
            return CO_E_ERRORINDLL;
        }
        it = s.byPath.emplace(path, lib).first;
    }
    return it->second.getClassObject(clsid, iid, object);
}

// Makes one object through a temporary class factory. The factory is released whether or not
// creation succeeded, and the HRESULT of CreateInstance is returned unchanged.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    *object = nullptr;
    // The categories manager belongs to this layer, not to a server library.
    if (clsid == CLSID_StdComponentCategoriesMgr && !outer && (context & CLSCTX_INPROC_SERVER))
        return com::CreateCategoriesManager(iid, object);
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, iid, object);
    factory->Release();
    return hr;
}

void CoFreeUnusedLibraries()
{
    Servers& s = servers();
    std::lock_guard lk(s.lock);
    for (auto it = s.byPath.begin(); it != s.byPath.end();) {
        // Only S_OK permits unloading. The entry is erased along with the handle, so the next
        // request for that path loads the library again instead of calling into unmapped code.
        if (it->second.canUnload && it->second.canUnload() == S_OK) {
            dlclose(it->second.handle);
            it = s.byPath.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- BSTR: a 32-bit byte length, then the text and a zero.

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    // The limit keeps the doubled length within the 32-bit prefix: 0x3FFFFFF0 characters are
    // 0x7FFFFFE0 bytes, the same bound SysAllocStringByteLen uses.
    if (length > 0x3FFFFFF0u) return nullptr;
    // For 3 characters the block is 4 + 8 = 12 bytes: the prefix holds 6, the text starts at
    // offset 4 and the zero follows it. Length 0 still gives a non-null BSTR.
    auto* block = static_cast<BYTE*>(std::malloc(4 + (size_t(length) + 1) * 2));
    if (!block) return nullptr;
    uint32_t bytes = length * 2;
    std::memcpy(block, &bytes, 4);
    auto* s = reinterpret_cast<OLECHAR*>(block + 4);
    if (text) std::memcpy(s, text, size_t(length) * 2);
    else std::memset(s, 0, size_t(length) * 2);
    s[length] = 0;
    return s;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text) return nullptr;
    UINT n = 0;
    while (text[n]) ++n;
    return SysAllocStringLen(text, n);
}

// Stores raw bytes, so the length may be odd: 5 bytes give an 11-byte block with a two-byte zero
// at offsets 9 and 10. SysStringLen then rounds down and reports 2.
BSTR SysAllocStringByteLen(const char* bytes, UINT length)
{
    if (length > 0x7FFFFFE0u) return nullptr;
    auto* block = static_cast<BYTE*>(std::malloc(4 + size_t(length) + 2));
    if (!block) return nullptr;
    uint32_t n = length;
    std::memcpy(block, &n, 4);
    if (bytes) std::memcpy(block + 4, bytes, length);
    else std::memset(block + 4, 0, length);
    block[4 + length] = 0;
    block[5 + length] = 0;
    return reinterpret_cast<BSTR>(block + 4);
}

void SysFreeString(BSTR text)
{
    // The allocation starts at the length prefix, four bytes before the text, so text must come
    // from one of the allocators above.
    if (text) std::free(reinterpret_cast<BYTE*>(text) - 4);
}

UINT SysStringByteLen(BSTR text)
{
    if (!text) return 0;
    uint32_t n;
    std::memcpy(&n, reinterpret_cast<BYTE*>(text) - 4, 4);
    return n;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / 2; }

namespace com {

// Null text gives an empty BSTR, not a null one. The caller owns the result and frees it with
// SysFreeString.
BSTR AllocBstrFromAnsi(const char* text)
{
    std::u16string w = core::Cp1252ToUtf16(text ? text : "");
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

std::string AnsiFromBstr(const OLECHAR* text)
{
    if (!text) return {};
    // The text is read up to its first zero and the BSTR length is ignored, so plain
    // zero-terminated strings work too and anything after an embedded zero is dropped.
    std::u16string_view v(text);
    return core::Utf16ToCp1252(v);
}

std::u16string Utf16(const char* ascii)
{
    std::u16string out;
    // Going through unsigned char stops sign extension where char is signed: byte 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (; ascii && *ascii; ++ascii) out += static_cast<char16_t>(static_cast<unsigned char>(*ascii));
    return out;
}

// Creates the key if needed and writes one text value, the default one when name is "". The stored
// size counts the terminating zero.
static LONG SetDefault(const std::string& path, const char* name, const std::string& value)
{
    HKEY key;
    LONG r = RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                             nullptr, &key, nullptr);
    if (r != ERROR_SUCCESS) return r;
    r = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
    return r;
}

bool DeleteKeyTree(void* rootKey, const std::string& path)
{
    HKEY root = static_cast<HKEY>(rootKey);
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
    // Names are gathered before anything is deleted, since removing a subkey during enumeration
    // would shift the indexes and skip some. Children go before the parent, which Win32 key
    // deletion expects to have no subkeys.
    std::vector<std::string> subs;
    for (DWORD i = 0;; ++i) {
        char name[261];
        DWORD n = sizeof name;
        if (RegEnumKeyExA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subs.push_back(name);
    }
    RegCloseKey(key);
    for (const auto& s : subs) DeleteKeyTree(root, path + "\\" + s);
    return RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
}

// Loads the library and runs its own DllRegisterServer, whose HRESULT is the result. A library
// that cannot be loaded or lacks that entry point gives E_FAIL and a line on stderr.
HRESULT RegisterServerLibrary(const std::string& libraryPath)
{
    void* lib = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto reg = lib ? reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer")) : nullptr;
    if (!reg) {
        std::fprintf(stderr, "com: cannot register %s: %s\n", libraryPath.c_str(), lib ? "no DllRegisterServer" : dlerror());
        return E_FAIL;
    }
    return reg();
}

// Deletes what a key holds beyond the named subkeys and values (case-insensitive),
// so that a key written over ends as a fresh one would.
static void KeepOnly(const std::string& path, std::initializer_list<const char*> subs,
                     std::initializer_list<const char*> values)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    auto listed = [](const char* name, std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (strcasecmp(n, name) == 0) return true;
        return false;
    };
    // Extras are collected in full first and deleted afterwards, so the index-based enumeration
    // runs over an unchanging key. A "" in the values list keeps the default value.
    std::vector<std::string> extraSubs, extraValues;
    char name[261];
    for (DWORD i = 0;; ++i) {
        DWORD n = sizeof name;
        if (RegEnumKeyExA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (!listed(name, subs)) extraSubs.push_back(name);
    }
    for (DWORD i = 0;; ++i) {
        DWORD n = sizeof name;
        if (RegEnumValueA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (!listed(name, values)) extraValues.push_back(name);
    }
    for (const auto& v : extraValues) RegDeleteValueA(key, v.c_str());
    RegCloseKey(key);
    for (const auto& sub : extraSubs) DeleteKeyTree(HKEY_CLASSES_ROOT, path + "\\" + sub);
}

// Writes both ProgIDs, which CLSIDFromProgIDA reads, and the class key, whose InprocServer32
// CoGetClassObject reads. Subkeys of the class outside the three listed ones are removed,
// including its "Implemented Categories", so categories have to be registered after this call.
HRESULT RegisterServerClass(const ClassRegistration& reg, const std::string& libraryPath)
{
    if (!reg.clsid || !reg.progId || !reg.versionIndependentProgId || !reg.description) return E_INVALIDARG;
    std::string id = GuidToString(*reg.clsid);
    std::string clsKey = "CLSID\\" + id;
    // The class key ends as if made anew, but what already holds its value is
    // not rewritten: every write saves the whole store, and programs and tests
    // register the same classes at each start.
    KeepOnly(clsKey, {"ProgID", "VersionIndependentProgID", "InprocServer32"}, {""});
    KeepOnly(clsKey + "\\ProgID", {}, {""});
    KeepOnly(clsKey + "\\VersionIndependentProgID", {}, {""});
    KeepOnly(clsKey + "\\InprocServer32", {}, {"", "ThreadingModel"});
    // The first write that fails ends the chain and gives SELFREG_E_CLASS; values already written
    // stay in place.
    bool ok = SetDefault(reg.progId, "", reg.description) == ERROR_SUCCESS &&
              SetDefault(std::string(reg.progId) + "\\CLSID", "", id) == ERROR_SUCCESS &&
              SetDefault(reg.versionIndependentProgId, "", reg.description) == ERROR_SUCCESS &&
              SetDefault(std::string(reg.versionIndependentProgId) + "\\CLSID", "", id) == ERROR_SUCCESS &&
              SetDefault(clsKey, "", reg.description) == ERROR_SUCCESS &&
              SetDefault(clsKey + "\\ProgID", "", reg.progId) == ERROR_SUCCESS &&
              SetDefault(clsKey + "\\VersionIndependentProgID", "", reg.versionIndependentProgId) == ERROR_SUCCESS &&
              SetDefault(clsKey + "\\InprocServer32", "", libraryPath) == ERROR_SUCCESS &&
              SetDefault(clsKey + "\\InprocServer32", "ThreadingModel",
                         reg.threadingModel ? reg.threadingModel : "Apartment") == ERROR_SUCCESS;
    return ok ? S_OK : SELFREG_E_CLASS;
}

// Removes both ProgID trees and the class tree. Keys that are already gone do not matter: the
// deletion results are ignored and the answer is S_OK.
HRESULT UnregisterServerClass(const ClassRegistration& reg)
{
    if (!reg.clsid || !reg.progId || !reg.versionIndependentProgId) return E_INVALIDARG;
    DeleteKeyTree(HKEY_CLASSES_ROOT, reg.progId);
    DeleteKeyTree(HKEY_CLASSES_ROOT, reg.versionIndependentProgId);
    DeleteKeyTree(HKEY_CLASSES_ROOT, "CLSID\\" + GuidToString(*reg.clsid));
    return S_OK;
}

// Finds the file of the module that contains the address, so a library can pass the address of one
// of its own functions to learn its path. The resolved path is preferred, then the loader's own
// name for the module; an address in no known module gives an empty string.
std::string ModulePathOf(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fname) {
        char real[4096];
        if (realpath(info.dli_fname, real)) return real;
        return info.dli_fname;
    }
    return {};
}

} // namespace com
