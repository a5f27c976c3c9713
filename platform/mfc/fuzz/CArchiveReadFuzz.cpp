// Reads objects, texts, counts and collections from arbitrary bytes through
// a loading archive: every failure must be a CArchiveException, and no object
// read may reach itself through its children.
#include <cstdint>
#include <set>
#include <vector>

#include "mfc/CArchive.h"
#include "mfc/Collections.h"

namespace {
class FuzzRecord;

// Every record alive: the archive may hand one object to several parents, so
// records only point at their children and the harness frees each once.
std::set<FuzzRecord*>& LiveRecords()
{
    static std::set<FuzzRecord*> live;
    return live;
}

class FuzzRecord : public CObject {
    DECLARE_SERIAL(FuzzRecord)
public:
    CString name;
    CByteArray bytes;
    CObList children;
    FuzzRecord() { LiveRecords().insert(this); }
    ~FuzzRecord() override { LiveRecords().erase(this); }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << name;
        } else {
            ar >> name;
        }
        bytes.Serialize(ar);
        children.Serialize(ar);
    }
};
IMPLEMENT_SERIAL(FuzzRecord, CObject, 1)

// Depth-first walk; a record met again on its own path is a cycle.
void CheckAcyclic(FuzzRecord* record, std::set<FuzzRecord*>& path, std::set<FuzzRecord*>& done)
{
    if (done.count(record)) return;
    if (!path.insert(record).second) __builtin_trap();
    for (POSITION p = record->children.GetHeadPosition(); p;)
        if (auto* child = static_cast<FuzzRecord*>(record->children.GetNext(p)))
            CheckAcyclic(child, path, done);
    path.erase(record);
    done.insert(record);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> copy(data, data + size);
    {
        CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
        CArchive ar(&file, CArchive::load);
        try {
            for (int i = 0; i < 8; ++i) {
                (void)ar.ReadObject(nullptr);
                CString s = ar.ReadString();
                (void)ar.ReadCount();
            }
        } catch (const CArchiveException&) {
        }
    }
    std::set<FuzzRecord*> path, done;
    for (FuzzRecord* record : LiveRecords()) CheckAcyclic(record, path, done);
    while (!LiveRecords().empty()) delete *LiveRecords().begin();
    return 0;
}
