/*
 * Implements the host's interface as a thin layer over the script, the type tables, the constants
 * and the literals. Tag calls first turn the type name into a row number, and the rest of the call
 * works by row and id. Arguments are checked before any table is touched, and failure comes back
 * as null, false or 0 rather than as an exception thrown here. Returned names and texts point into
 * the tables' own strings, not into local copies. Walks run in steps, a first call and then next
 * calls, with their positions kept between calls.
 */
#include "quillon/IQuillon.h"

#include <string>

#include "quillon/ConstantTable.h"
#include "quillon/DefinitionLoader.h"
#include "quillon/LiteralTable.h"
#include "quillon/ScriptDlg.h"
#include "mfc/CWinApp.h"
#include "win/WindowTree.h"
#include "quillon/Script.h"
#include "quillon/TypeTables.h"

namespace quillon {

namespace {

// Apart from the row of the unbound-tag walk, the object has no data of its own, so what one
// caller changes, every other caller sees.
class Quillon final : public IQuillon {
public:
    bool LoadDefinitions(const char* path) override
    {
        // The null test must come first, since the loader is built from the path only when there
        // is one.
        return path && DefinitionLoader(path, std::string("sdfload.log")).Load();
    }
    // The owner is the application's main window, else the thread's active
    // window, else none.
    bool ShowScriptDialog() override
    {
        CWinApp* app = AfxGetApp();
        // Declared at function level because the owner may point to it, and it has to outlive the
        // modal dialog below.
        CWnd active(GetActiveWindow());
        CWnd* owner = app && app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd() ? app->m_pMainWnd
                      : active.GetSafeHwnd()                                  ? &active
                                                                              : nullptr;
        CScriptDlg dialog(owner);
        // The dialog's result is dropped: the return value says nothing about how the user closed
        // it.
        dialog.DoModal();
        return true;
    }
    void ResetAll() override
    {
        // The script is emptied before its tags, so no statement is left referring to a tag that
        // has gone.
        ResetScript();
        GetTypeTables().ClearTags();
    }
    void ResetKeepBoundTags() override
    {
        ResetScript();
        GetTypeTables().ClearUnboundTags();
    }
    bool ReadCompiled(std::istream& in) override { return GetScript().ReadCompiled(in); }
    bool WriteCompiled(std::ostream& out, bool withTexts) override { return GetScript().WriteCompiled(out, withTexts); }
    bool LoadScript(std::istream& in) override { return GetScript().Load(in); }
    bool SaveScript(std::ostream& out) override { return GetScript().Save(out); }
    bool ImportScript(std::istream& in) override { return GetScript().Import(in); }
    bool ExportScript(std::ostream& out) override { return GetScript().Export(out); }

    int32_t GetLiteralCount() override { return GetLiteralTable().GetCount(); }
    // The text results point into the table's entries, valid until changed.
    const char* GetFirstLiteral() override { return Text(GetLiteralTable().FirstId()); }
    const char* GetNextLiteral() override { return Text(GetLiteralTable().NextId()); }
    bool SetFirstLiteral(const char* text) override { return text && GetLiteralTable().SetFirstText(text); }
    bool SetNextLiteral(const char* text) override { return text && GetLiteralTable().SetNextText(text); }

    const char* GetTagName(const char* tagType, int32_t id) override
    {
        int32_t row;
        const Tag* tag = Row(tagType, row) ? FindTagDeep(row, id) : nullptr;
        return tag ? tag->name.c_str() : nullptr;
    }
    int32_t CountTagRefs(const char* tagType, int32_t id) override
    {
        int32_t row;
        return Row(tagType, row) ? GetScript().CountTagRefs(row, id) : 0;
    }
    const char* GetFirstUnboundTag(const char* tagType, int32_t* id) override
    {
        int32_t row;
        std::string name;
        // Dropped before anything can fail, so that a failed start leaves no earlier walk for the
        // next call to continue.
        walkRow_ = -1;
        if (!id || !Row(tagType, row) || !GetTypeTables().FirstUnboundTag(row, name, *id)) return nullptr;
        walkRow_ = row;
        // The local name dies with this call, so the stored string is looked up again for the
        // result.
        return Name(row, *id);
    }
    const char* GetNextUnboundTag(int32_t* id) override
    {
        std::string name;
        // This call takes no type name; the row remembered by the first call says which type the
        // id belongs to.
        if (!id || walkRow_ < 0 || !GetTypeTables().NextUnboundTag(name, *id)) return nullptr;
        return Name(walkRow_, *id);
    }
    const char* GetFirstReferencedBoundTag(const char* tagType, int32_t* id) override
    {
        int32_t row;
        std::string name;
        if (!id || !Row(tagType, row) || !GetTypeTables().FirstBoundTag(row, name, *id)) return nullptr;
        if (GetScript().CountTagRefs(row, *id) != 0) return Name(row, *id);
        // An unreferenced first tag is skipped by going on with the walk. With bound ids 1, 4 and
        // 6 and reference counts 0, 0 and 2, this tests 1, then the next call passes 4 and returns
        // 6.
        return GetNextReferencedBoundTag(tagType, id);
    }
    const char* GetNextReferencedBoundTag(const char* tagType, int32_t* id) override
    {
        int32_t row;
        std::string name;
        if (!id || !Row(tagType, row)) return nullptr;
        // The walk's position is in the type tables and takes no row, so the host must pass the
        // type the walk began with; another would have its references counted under the wrong row.
        while (GetTypeTables().NextBoundTag(name, *id))
            if (GetScript().CountTagRefs(row, *id) != 0) return Name(row, *id);
        return nullptr;
    }
    bool AddBoundTag(const char* tagType, const char* name, int32_t* id) override
    {
        int32_t row;
        // The order matters: the pointer is tested before it is written through, and the tag must
        // exist with its new id before it can be bound.
        return id && name && Row(tagType, row) && GetTypeTables().AddTag(row, name, *id) &&
               GetTypeTables().SetTagBound(row, *id);
    }
    // A name found in a derived type is not a tag of the named type, whose
    // bound flag is asked: false.
    bool IsTagBound(const char* tagType, const char* name) override
    {
        int32_t row, id;
        return name && Row(tagType, row) && GetTypeTables().FindTag(row, name, id) &&
               GetTypeTables().IsTagBound(row, id);
    }
    bool BindTag(const char* tagType, int32_t id) override
    {
        int32_t row;
        return Row(tagType, row) && GetTypeTables().SetTagBound(row, id);
    }
    bool UnbindTag(const char* tagType, int32_t id) override
    {
        int32_t row;
        return Row(tagType, row) && GetTypeTables().ClearTagBound(row, id);
    }
    bool RenameTag(const char* tagType, int32_t id, const char* name) override
    {
        int32_t row;
        return name && Row(tagType, row) && GetTypeTables().RenameTag(row, id, name);
    }
    bool ReleaseTag(const char* tagType, int32_t id) override
    {
        int32_t row;
        if (!Row(tagType, row)) return false;
        // A tag still in use is only unbound, so the script's references stay valid; one with a
        // count of 0 is deleted outright.
        if (GetScript().CountTagRefs(row, id) != 0) return GetTypeTables().ClearTagBound(row, id);
        return GetTypeTables().DeleteTag(row, id);
    }
    bool DeclareBoundTag(const char* tagType, const char* name, int32_t id) override
    {
        int32_t row;
        if (!name || !Row(tagType, row)) return false;
        TypeTables& types = GetTypeTables();
        // An id already stored in exactly this type is just bound and keeps its name: if 7 is
        // "Gate", declaring "Door" with 7 leaves it "Gate". Repeating a declaration is therefore
        // harmless.
        if (const TagType* type = types.GetTagType(row); type && type->tags.count(id)) return types.SetTagBound(row, id);
        return types.AddTagWithId(row, name, id) && types.SetTagBound(row, id);
    }

private:
    static void ResetScript()
    {
        // String bindings and constants hold ids into the literal table, whose numbering restarts
        // at 0 when cleared. All three are emptied together, or a leftover id could come to name
        // an unrelated new text.
        GetScript().Clear();
        GetConstantTable().Clear();
        GetLiteralTable().Clear();
    }
    // The row is meaningful only after true; a null name and an unknown type both give false.
    static bool Row(const char* tagType, int32_t& row) { return tagType && GetTypeTables().FindTagType(tagType, row); }
    static const char* Text(int32_t literalId)
    {
        const std::string* text = literalId < 0 ? nullptr : GetLiteralTable().FindText(literalId);
        return text ? text->c_str() : nullptr;
    }
    // The stored tag of the type or of a type derived from it.
    static const Tag* FindTagDeep(int32_t row, int32_t id)
    {
        const TypeTables& types = GetTypeTables();
        std::string name;
        // Asks first whether the id is known at all, which also spares the scan for unknown ids.
        // The name it fills in is a local copy and cannot be returned.
        if (!types.GetTagName(row, id, name)) return nullptr;
        // Rows below the starting one are not searched, so this relies on derived types coming
        // after their base in the table.
        for (int32_t r = row; r < types.GetTagTypeCount(); ++r)
            if (types.IsTagTypeDerived(row, r))
                if (auto it = types.GetTagType(r)->tags.find(id); it != types.GetTagType(r)->tags.end())
                    return &it->second;
        return nullptr;
    }
    // The name of the tag stored in exactly that type.
    static const char* Name(int32_t row, int32_t id)
    {
        const TagType* type = GetTypeTables().GetTagType(row);
        if (!type) return nullptr;
        auto it = type->tags.find(id);
        return it == type->tags.end() ? nullptr : it->second.name.c_str();
    }

    // Row of the unbound-tag walk in progress, or -1 when none has been started successfully.
    int32_t walkRow_ = -1;
};

} // namespace

} // namespace quillon

extern "C" quillon::IQuillon* GetQuillon()
{
    // Built on the first call and kept for the life of the process, which is why each call can
    // hand out the same address.
    static quillon::Quillon instance;
    return &instance;
}
