// OutfitFile: a soldier outfit and the kit files that belong to it (extension
// "off", root "OutfitFile"). Current version 1.0; the stream form is the
// base's (type id 0). "KitFileName" elements append in file order.
#pragma once

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "data/HvDataFile.h"

class HvXMLTag;

class OutfitFile : public HvDataFile {
public:
    OutfitFile();
    ~OutfitFile() override;

    bool LoadFromFile(int32_t fileIndex) override;
    bool SaveToFile(int32_t fileIndex) override;
    void Reset() override;
    void WriteElements(HvXMLTag& root) const;

    HvArray<HvString> kitFileNames{1};
    HvString nameToken;
    HvString descriptionToken;
};
