/*
 * Answers run-time type questions by walking chains of class records, and keeps a mutex-guarded
 * table from class name to the records registered under it. Register and Unregister change the
 * table and FromName reads it. The table holds bare pointers, so a record has to be unregistered
 * before it goes away.
 */
#include "mfc/CObject.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "mfc/CArchive.h"
#include "sync/ProcessSingleton.h"


const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
// The schema value 0xFFFF marks a class as not serializable.
bool CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    if (!base) return false;
    // The walk starts at this class, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c; c = c->GetBaseClass())
        if (c == base) return true;
    return false;
}

namespace mfc_detail {
struct ClassRegistry {
    std::mutex lock;
    // Several libraries may register a class of one name; the latest wins
    // while it is loaded, and an earlier one returns when it is unloaded.
    std::unordered_map<std::string, std::vector<const CRuntimeClass*>> byName;
};
} // namespace mfc_detail

namespace {
mfc_detail::ClassRegistry& registry() { return ProcessSingleton<mfc_detail::ClassRegistry>(); }
} // namespace

void CRuntimeClass::Register(const CRuntimeClass* cls)
{
    if (!cls || !cls->m_lpszClassName) return;
    auto& r = registry();
    std::lock_guard lk(r.lock);
    r.byName[cls->m_lpszClassName].push_back(cls);
}

void CRuntimeClass::Unregister(const CRuntimeClass* cls)
{
    if (!cls || !cls->m_lpszClassName) return;
    auto& r = registry();
    std::lock_guard lk(r.lock);
    auto it = r.byName.find(cls->m_lpszClassName);
    if (it == r.byName.end()) return;
    auto& v = it->second;
    // Records are matched by address, not by name, so another library's record of the same name
    // stays. One call removes one entry: a record registered twice needs two calls.
    for (auto p = v.begin(); p != v.end(); ++p)
        if (*p == cls) {
            v.erase(p);
            break;
        }
    if (v.empty()) r.byName.erase(it);
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className)
{
    if (!className) return nullptr;
    auto& r = registry();
    std::lock_guard lk(r.lock);
    auto it = r.byName.find(className);
    return it == r.byName.end() || it->second.empty() ? nullptr : it->second.back();
}
