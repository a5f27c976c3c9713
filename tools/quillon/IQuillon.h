// The script editor's entry interface: the one object a level-editing host
// reaches through GetQuillon, 28 operations in slot order. The library keeps
// its state in module-wide objects made on first use; the interface object
// holds none, is never deleted by the host, and every call of GetQuillon
// returns the same pointer.
//
// Text arguments are copied where kept. Text results belong to the library:
// a tag's name stays valid until the tag is renamed or deleted or the tags
// are cleared, a literal's until it is changed or removed or the table is
// cleared. A tag type name that names no type makes a tag slot fail (none,
// false or 0). Walks called before their first operation, or after their
// end, answer none or false. One thread, the host's.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace quillon {

class IQuillon {
public:
    virtual bool LoadDefinitions(const char* path) = 0;                                          // 0
    virtual bool ShowScriptDialog() = 0;                                                         // 1
    virtual void ResetAll() = 0;                                                                 // 2
    virtual void ResetKeepBoundTags() = 0;                                                       // 3
    virtual bool ReadCompiled(std::istream& in) = 0;                                             // 4
    virtual bool WriteCompiled(std::ostream& out, bool withTexts) = 0;                           // 5
    virtual bool LoadScript(std::istream& in) = 0;                                               // 6
    virtual bool SaveScript(std::ostream& out) = 0;                                              // 7
    virtual bool ImportScript(std::istream& in) = 0;                                             // 8
    virtual bool ExportScript(std::ostream& out) = 0;                                            // 9
    virtual int32_t GetLiteralCount() = 0;                                                       // 10
    virtual const char* GetFirstLiteral() = 0;                                                   // 11
    virtual const char* GetNextLiteral() = 0;                                                    // 12
    virtual bool SetFirstLiteral(const char* text) = 0;                                          // 13
    virtual bool SetNextLiteral(const char* text) = 0;                                           // 14
    virtual const char* GetTagName(const char* tagType, int32_t id) = 0;                         // 15
    virtual int32_t CountTagRefs(const char* tagType, int32_t id) = 0;                           // 16
    virtual const char* GetFirstUnboundTag(const char* tagType, int32_t* id) = 0;                // 17
    virtual const char* GetNextUnboundTag(int32_t* id) = 0;                                      // 18
    virtual const char* GetFirstReferencedBoundTag(const char* tagType, int32_t* id) = 0;        // 19
    virtual const char* GetNextReferencedBoundTag(const char* tagType, int32_t* id) = 0;         // 20
    virtual bool AddBoundTag(const char* tagType, const char* name, int32_t* id) = 0;            // 21
    virtual bool IsTagBound(const char* tagType, const char* name) = 0;                          // 22
    virtual bool BindTag(const char* tagType, int32_t id) = 0;                                   // 23
    virtual bool UnbindTag(const char* tagType, int32_t id) = 0;                                 // 24
    virtual bool RenameTag(const char* tagType, int32_t id, const char* name) = 0;               // 25
    virtual bool ReleaseTag(const char* tagType, int32_t id) = 0;                                // 26
    virtual bool DeclareBoundTag(const char* tagType, const char* name, int32_t id) = 0;         // 27

protected:
    ~IQuillon() = default; // the host never deletes the object
};

} // namespace quillon

extern "C" __attribute__((visibility("default"))) quillon::IQuillon* GetQuillon();
