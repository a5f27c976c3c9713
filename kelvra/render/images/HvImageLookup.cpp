// HvImage::LoadByName: finds an image by name in the data and mod folders and
// converts BMP and TGA sources into HvB files beside them on first use (and
// again whenever the source is newer).
#include "render/images/HvBitmapImage.h"
#include "render/images/HvImage.h"
#include "render/images/HvTgaImage.h"

#include "foundation/HvFileData.h"
#include "foundation/HvLog.h"
#include "foundation/HvModsSystem.h"

#include "core/PathMapper.h"

#include <fstream>

namespace {

// The finder's full path for a name, or the name itself without a finder.
HvFileName Find(const HvString& name)
{
    if (HvFileData* finder = HvFileData::Get()) return HvFileName(finder->FindFile(name));
    HvFileName plain;
    plain.SetPath(name);
    return plain;
}

} // namespace

bool HvImage::LoadByName(const HvFileName& fileName, bool resolve)
{
    HvString ext = fileName.GetExtension();
    ext.ToLower();
    const bool bmp = ext == "bmp", tga = ext == "tga", hvb = ext == "hvb";
    if (!bmp && !tga && !hvb) return false;

    const HvFileName source = Find(fileName);
    const bool sourceExists = source.Exists();
    HvFileName hvbName = fileName;
    hvbName.SetExtension("hvb");

    HvFileName found;
    bool convert = false;
    if (resolve || !hvb) {
        found = Find(hvbName);
        convert = !found.Exists();
    } else {
        found.SetPath(hvbName);
    }
    // An .hvb name older than the finder's file of the same name has no
    // source to convert from: the file as named is read.
    if (!convert && sourceExists && !hvb && found.IsOlderThan(source)) convert = true;

    if (!convert) {
        name.SetPath(found);
        const bool result = Load();
        if (resolve)
            if (HvFileData* finder = HvFileData::Get()) finder->Close(fileName);
        return result;
    }

    if (!sourceExists || hvb) {
        HvLog::Line("Unable to find ", fileName, " anywhere.");
        return false;
    }
    std::ifstream in(core::ToHostPath(source.CStr()), std::ios::binary);
    if (bmp) {
        HvBitmapImage reader;
        if (!in || reader.Read(in) != 0) {
            HvLog::Line("Cannot read ", source, " as a .HvBMP file");
            return false;
        }
        ImportBmp(reader, 0);
    } else {
        HvTgaImage reader;
        if (!in || !reader.Read(in)) {
            HvLog::Line("Cannot read ", source);
            return false;
        }
        ImportTga(reader, 2);
    }
    in.close();

    HvFileName output = hvbName;
    output.SetPath(source.GetDrive() + source.GetDirectory() + hvbName.GetFileName());
    name.SetPath(output);
    // A source in a read-only folder leaves the image in memory only; nothing
    // is registered for a file that was not written.
    if (Save()) {
        HvString folder = output.GetDrive() + output.GetDirectory();
        if (folder.Length() > 0 && folder.EndsWith("\\")) folder = folder.Left(folder.Length() - 1);
        if (HvModsSystem* mods = GetModsSystem()) mods->RegisterNewFile(output.GetFileName(), folder);
    }
    return true;
}
