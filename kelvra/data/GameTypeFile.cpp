/*
 * Moves a game type record between its XML file, its fields and a binary stream. The XML path
 * covers everything, handing elements it does not recognise to the owned script block, while the
 * stream and CopyFrom carry only the plain fields and the dependency flag. That split is why there
 * are two resets, one for the streamed fields and one that also clears the insertion value and the
 * script block.
 */
#include "data/GameTypeFile.h"

#include <istream>
#include <ostream>

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvStreamIO.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kGameTypeFilePrefix = "GameTypeFile: ";
constexpr const char* kGameTypeFileRoot = "GameTypeFile";

struct Flag {
    const char* name;
    uint8_t GameTypeFile::*field;
};
// This one table drives loading, saving and both stream directions. Its order is the byte order in
// the stream, so reordering or adding an entry changes the format, and a new entry also adds a
// byte to GetStreamSize.
const Flag kFlags[] = {{"Points", &GameTypeFile::points},
                       {"Bases", &GameTypeFile::bases},
                       {"CentralArea", &GameTypeFile::centralArea},
                       {"Recon", &GameTypeFile::recon}};

} // namespace

// The script block is created here because Reset, loading and saving use it without a null check.
GameTypeFile::GameTypeFile() : scriptBlock(std::make_unique<MissionScriptBlock>()) { version = 1.0f; }

GameTypeFile::~GameTypeFile() = default;

HvObject* GameTypeFile::Create() { return new GameTypeFile(); }

// Leaves insertion and the script block alone, so a failed Read does not wipe data that never
// travels in the stream.
void GameTypeFile::ResetStreamed()
{
    nameText = "";
    nameId = -1;
    comment = "";
    commentId = -1;
    lobbyCfg = 1;
    maxNumberSinglePlayerMembers = 3;
    points = bases = centralArea = recon = hasDependencies = 0;
    version = 1.0f;
}

void GameTypeFile::Reset()
{
    ResetStreamed();
    insertion = 0;
    scriptBlock->Reset();
}

// Insertion and the script block stay this object's own. The copied hasDependencies therefore
// describes the source's script block, not the one held here.
void GameTypeFile::CopyFrom(const GameTypeFile& o)
{
    nameText = o.nameText;
    nameId = o.nameId;
    comment = o.comment;
    commentId = o.commentId;
    lobbyCfg = o.lobbyCfg;
    maxNumberSinglePlayerMembers = o.maxNumberSinglePlayerMembers;
    points = o.points;
    bases = o.bases;
    centralArea = o.centralArea;
    recon = o.recon;
    hasDependencies = o.hasDependencies;
    loaded = o.loaded;
    version = o.version;
    name = o.name;
}

bool GameTypeFile::LoadFromFile(int32_t fileIndex)
{
    Reset();
    // Reset does not touch this flag, so it is cleared here and stays 0 if the read fails.
    loaded = 0;
    const bool read = ReadXMLDataFile(fileIndex, kGameTypeFilePrefix, kGameTypeFileRoot, [&](const HvXMLTag& child) {
        const HvXMLTag* c = &child;
        const HvString& n = c->name;
        if (n == "VersionNumber") version = TextToFloat(c->text);
        else if (n == "Name") nameText = c->text;
        else if (n == "Comment") comment = c->text;
        else if (n == "NameId") nameId = TextToInt(c->text);
        else if (n == "CommentId") commentId = TextToInt(c->text);
        else if (n == "LobbyCfg") lobbyCfg = TextToInt(c->text);
        else if (n == "MaxNumberSinglePlayerMembers") maxNumberSinglePlayerMembers = TextToInt(c->text);
        else if (n == "Insertion") insertion = TextToInt(c->text);
        else {
            bool taken = false;
            // A flag is set only by the exact text "1"; any other text sets it to 0 but still
            // counts as taken, so the element does not reach the script block.
            for (const Flag& f : kFlags)
                if (n == f.name) this->*(f.field) = c->text == "1", taken = true;
            if (!taken) scriptBlock->ReadElement(*c);
        }
    });
    if (!read) return false;
    // Computed after the last child, since any of them may have added to the script block.
    hasDependencies = scriptBlock->HasDependencies();
    loaded = 1;
    return true;
}

bool GameTypeFile::SaveToFile(int32_t fileIndex)
{
    return WriteXMLDataFile(fileIndex, kGameTypeFilePrefix, kGameTypeFileRoot, [&](HvXMLTag& root) {
        AddF(root, "VersionNumber", version);
        AddText(root, "Name", nameText);
        // An id of -1 means none and is left out; Reset puts -1 back on the next load.
        if (nameId != -1) AddInt(root, "NameId", nameId);
        AddText(root, "Comment", comment);
        if (commentId != -1) AddInt(root, "CommentId", commentId);
        AddInt(root, "LobbyCfg", lobbyCfg);
        if (maxNumberSinglePlayerMembers != 0) AddInt(root, "MaxNumberSinglePlayerMembers", maxNumberSinglePlayerMembers);
        AddInt(root, "Insertion", insertion);
        for (const Flag& f : kFlags)
            if (this->*(f.field)) AddText(root, f.name, "1");
        scriptBlock->WriteEngine(root);
        scriptBlock->WriteEditor(root);
    });
}

// The field order has to match Read exactly, because the stream holds no names or tags to
// resynchronise on.
void GameTypeFile::Write(std::ostream& out) const
{
    HvDataFile::Write(out);
    HvString::Write(out, nameText);
    WriteLE(out, nameId);
    HvString::Write(out, comment);
    WriteLE(out, commentId);
    WriteLE(out, lobbyCfg);
    WriteLE(out, maxNumberSinglePlayerMembers);
    for (const Flag& f : kFlags) WriteLE(out, this->*(f.field));
    WriteLE(out, hasDependencies);
}

void GameTypeFile::Read(std::istream& in)
{
    // Held across the whole read, including the base class part, and put back on success and
    // failure alike.
    const int32_t keptInsertion = insertion;
    HvDataFile::Read(in);
    HvString::Read(in, nameText);
    ReadLE(in, nameId);
    HvString::Read(in, comment);
    ReadLE(in, commentId);
    ReadLE(in, lobbyCfg);
    ReadLE(in, maxNumberSinglePlayerMembers);
    for (const Flag& f : kFlags) ReadLE(in, this->*(f.field));
    // Taken from the sender, because the script block it was computed from is not here to ask.
    ReadLE(in, hasDependencies);
    // Insertion and the script block are not part of the stream.
    if (!in) ResetStreamed();
    insertion = keptInsertion;
}

uint32_t GameTypeFile::GetStreamSize() const
{
    // The 37 is 4 for the version, 12 for the capacity words of three strings, 16 for four
    // integers and 5 for the single-byte flags. Strings count by capacity, not length, because
    // their whole buffer is streamed.
    return 37 + name.Capacity() + nameText.Capacity() + comment.Capacity();
}
