// Reads objects, texts, counts and collections from arbitrary bytes through
// a loading archive: every failure must be a CArchiveException.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "mfc/CArchive.h"
#include "mfc/Collections.h"

namespace {
class FuzzRecord : public CObject {
    DECLARE_SERIAL(FuzzRecord)
public:
    CString name;
    CByteArray bytes;
    CObList children;
    ~FuzzRecord() override
    {
        while (!children.IsEmpty()) delete children.RemoveHead();
    }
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    std::vector<CObject*> objects;
    try {
        for (int i = 0; i < 8; ++i) {
            CObject* o = ar.ReadObject(nullptr);
            if (o) objects.push_back(o);
            CString s = ar.ReadString();
            (void)ar.ReadCount();
        }
    } catch (const CArchiveException&) {
    }
    // Objects read twice come back as the same pointer; free each once.
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    for (CObject* o : objects) delete o;
    return 0;
}
