// CampaignFile: a campaign's mission list with the intelligence entries shown
// for each mission, read from XML (root "Campaign") and carried between peers
// in a binary form of its own.
//
// XML: each "Mission" element adds a mission, even an empty one; inside it
// "Filename" sets the mission file (the last one wins) and each "IntelEntry"
// adds an entry from its attributes Bitmap, NameToken and DescriptionToken.
// Binary form (little-endian): u32 mission count; per mission the file as an
// HvString stream form, u32 entry count, then per entry bitmap, name token and
// description token as HvString stream forms. The base version and name are
// not part of it. Read refuses (failbit, content reset) a stream that ends
// early or whose counts exceed what the remaining bytes could hold.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvFileName.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

struct IntelEntry {
    HvFileName bitmap;
    HvString nameToken;
    HvString descriptionToken;
};

struct CampaignMission {
    HvFileName file;
    HvArray<IntelEntry> intel{1};
};

class CampaignFile : public HvDataFile {
public:
    CampaignFile();
    ~CampaignFile() override;

    void Read(std::istream& in) override;
    void Write(std::ostream& out) const override;
    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;

    HvArray<CampaignMission> missions{1};
};
