/*
 * Loads an XML list of actors with the kits each may use, answers lookups on it and saves it back.
 * LoadFromFile fills entries in file order, then puts the index of each entry into one of four
 * platoon lists, picked by the prefix of the actor's name. Find searches just the list that its
 * argument maps to, and HasActor, IsKitAllowed and GetDefaultKit build on it. The lists hold
 * indexes, not entries, so entries and platoons have to change together.
 */
#include "data/KitRestriction.h"

#include "data/DataFileFields.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kKitRestrictionPrefix = "KitRestriction: ";
constexpr const char* kKitRestrictionRoot = "KitRestriction";

// The value of the last attribute of that name, or null.
const HvString* LastAttribute(const HvXMLTag& tag, const char* name)
{
    const HvString* found = nullptr;
    for (const auto& a : tag.attributes)
        if (a.key == name) found = &a.value;
    return found;
}

} // namespace

KitRestriction::KitRestriction() { version = 1.0f; }

KitRestriction::~KitRestriction() = default;

void KitRestriction::Reset()
{
    // Emptied together with the lists below, since an index left behind would point at a place
    // that is gone or belongs to another actor.
    entries.SetSize(0);
    for (auto& p : platoons) p.SetSize(0);
}

// The result is used directly as an index into platoons, so it has to stay below kPlatoonCount
// (5). Slot 0 is never returned.
int32_t KitRestriction::PlatoonOf(const HvString& actor)
{
    if (actor.StartsWith("mp_plt1")) return 1;
    if (actor.StartsWith("mp_plt2")) return 2;
    if (actor.StartsWith("mp_plt3")) return 3;
    return 4;
}

bool KitRestriction::LoadFromFile(int32_t fileIndex)
{
    Reset();
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, kKitRestrictionPrefix, kKitRestrictionRoot, doc, nullptr, "Could not find/parse ");
    if (!root) return false;
    if (const HvString* n = LastAttribute(*root, "Name")) restrictionName = *n;
    if (!entries.SetSizeNoCopy(root->GetChildCount())) return false;
    int32_t i = 0;
    for (const HvXMLTag* c = root->firstChild; c; c = c->nextSibling, ++i) {
        KitRestrictionEntry& e = entries[i];
        e.actorName = "";
        e.kits.SetSize(0);
        // The entry is cleared before this test, so a skipped child leaves an empty entry and
        // later ones keep their places: children Actor, Note, Actor fill indexes 0 and 2 and leave
        // 1 empty.
        if (c->name != "Actor") continue;
        if (const HvString* n = LastAttribute(*c, "Name")) e.actorName = *n;
        e.kits.SetSizeNoCopy(c->GetChildCount());
        int32_t j = 0;
        for (const HvXMLTag* k = c->firstChild; k; k = k->nextSibling) e.kits[j++] = AttributeText(*k, "Name");
    }
    for (int32_t k = 0; k < entries.Count(); ++k) {
        // The lower-cased copy only picks the list; the entry keeps its own spelling.
        HvString lower = entries[k].actorName;
        lower.ToLower();
        platoons[PlatoonOf(lower)].Append(k);
    }
    return true;
}

bool KitRestriction::SaveToFile(int32_t fileIndex)
{
    return WriteXMLDataFile(fileIndex, kKitRestrictionPrefix, kKitRestrictionRoot, [&](HvXMLTag& root) {
        root.AddAttribute("Name", restrictionName.CStr());
        // Walks entries, not the platoon lists, so the file order survives and a reload gives the
        // same indexes.
        for (const KitRestrictionEntry& e : entries) {
            HvXMLTag* a = HvXMLTag::Create("Actor");
            a->AddAttribute("Name", e.actorName.CStr());
            for (const HvString& kit : e.kits) {
                HvXMLTag* k = HvXMLTag::Create("Kit");
                k->AddAttribute("Name", kit.CStr());
                a->AddChild(k);
            }
            root.AddChild(a);
        }
    });
}

const KitRestrictionEntry* KitRestriction::Find(const HvString& actor) const
{
    for (int32_t index : platoons[PlatoonOf(actor)]) {
        if (index < 0 || index >= entries.Count()) continue;
        // The first match in the list wins when a name occurs twice. The pointer leads into
        // entries and is good only until that array changes.
        if (entries[index].actorName == actor) return &entries[index];
    }
    return nullptr;
}

bool KitRestriction::HasActor(const HvString& actor) const { return Find(actor) != nullptr; }

bool KitRestriction::IsKitAllowed(const HvString& actor, const HvString& kit) const
{
    const KitRestrictionEntry* e = Find(actor);
    // An unlisted actor is refused every kit, and so is a listed one whose kit list is empty.
    if (!e) return false;
    for (const HvString& k : e->kits)
        if (k == kit) return true;
    return false;
}

HvString KitRestriction::GetDefaultKit(const HvString& actor) const
{
    const KitRestrictionEntry* e = Find(actor);
    return e && e->kits.Count() > 0 ? e->kits[0] : HvString("");
}

const KitRestrictionEntry* KitRestriction::GetEntry(int32_t platoon, int32_t position) const
{
    if (platoon < 1 || platoon >= kPlatoonCount) return nullptr;
    const HvArray<int32_t>& list = platoons[platoon];
    if (position < 0 || position >= list.Count()) return nullptr;
    // The position counts within the platoon's list; the value stored there is the index into
    // entries.
    const int32_t index = list[position];
    return index >= 0 && index < entries.Count() ? &entries[index] : nullptr;
}

int32_t KitRestriction::FindActorIndex(int32_t platoon, const HvString& actor) const
{
    if (platoon < 1 || platoon >= kPlatoonCount || platoons[platoon].Count() < 1) return -1;
    const HvArray<int32_t>& list = platoons[platoon];
    for (int32_t i = 0; i < list.Count(); ++i) {
        const int32_t index = list[i];
        if (index >= 0 && index < entries.Count() && entries[index].actorName == actor) return i;
    }
    return -1;
}
