// CObject and CRuntimeClass: run-time class records, dynamic creation and the
// one process-wide class registry that archives use to find a class by name.
//
// DECLARE_DYNAMIC/IMPLEMENT_DYNAMIC give a class its record; DECLARE_DYNCREATE/
// IMPLEMENT_DYNCREATE add a factory; DECLARE_SERIAL/IMPLEMENT_SERIAL add a
// schema number, registration under the class name and the archive extraction
// operator (`ar >> pObject`) that accepts only that class or a class derived
// from it. A class is registered while its library is loaded (a static
// registrar adds it, and removes it again when the library is unloaded); the
// registry is one per process (sync/ProcessSingleton.h), and the records are
// constant data bound once per process, whichever modules link this library.
#pragma once

#include "core/Types.h"

class CArchive;
class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema; // 0xFFFF for classes that are not serialisable
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* (*m_pfnGetBaseClass)();

    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    const CRuntimeClass* GetBaseClass() const { return m_pfnGetBaseClass ? m_pfnGetBaseClass() : nullptr; }

    // Registry of serialisable classes, by exact class name.
    static const CRuntimeClass* FromName(const char* className);
    static void Register(const CRuntimeClass* cls);
    static void Unregister(const CRuntimeClass* cls);
};

// Adds a class to the registry for the lifetime of this object.
struct AFX_CLASSINIT {
    explicit AFX_CLASSINIT(const CRuntimeClass* cls) : cls_(cls) { CRuntimeClass::Register(cls); }
    ~AFX_CLASSINIT() { CRuntimeClass::Unregister(cls_); }
    AFX_CLASSINIT(const AFX_CLASSINIT&) = delete;
    AFX_CLASSINIT& operator=(const AFX_CLASSINIT&) = delete;

private:
    const CRuntimeClass* cls_;
};

class CObject {
public:
    static const CRuntimeClass classCObject;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}
    virtual void Dump() const {}

    bool IsKindOf(const CRuntimeClass* cls) const;
    bool IsSerializable() const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

inline const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr,
                                                    nullptr};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                                                      \
public:                                                                                  \
    static const CRuntimeClass class##class_name;                                        \
    static const CRuntimeClass* _GetBaseClass();                                          \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                    \
    DECLARE_DYNAMIC(class_name)                                                          \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)                                                       \
    DECLARE_DYNCREATE(class_name)                                                        \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, wSchema, pfnNew)            \
    inline const CRuntimeClass class_name::class##class_name = {                         \
        #class_name, static_cast<int>(sizeof(class_name)), wSchema, pfnNew,              \
        &class_name::_GetBaseClass};                                                     \
    const CRuntimeClass* class_name::_GetBaseClass() { return RUNTIME_CLASS(base_class_name); } \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                   \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                 \
    CObject* class_name::CreateObject() { return new class_name; }                       \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                           \
    CObject* class_name::CreateObject() { return new class_name; }                       \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, wSchema, class_name::CreateObject) \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));            \
    [[maybe_unused]] CArchive& operator>>(CArchive& ar, class_name*& pOb)                \
    {                                                                                    \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));        \
        return ar;                                                                       \
    }
