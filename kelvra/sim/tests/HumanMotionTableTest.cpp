// The motion-name table, the registration table, the canonical bones and
// their map, and the property text.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "foundation/HvString.h"
#include "scene/animation/IOrlMotionMgr.h"
#include "sim/PropertyText.h"
#include "sim/human/BoneNameMap.h"
#include "sim/human/HumanMotion.h"
#include "sim/human/MotionNames.h"

namespace {

struct Pair {
    int32_t index;
    const char* name;
};

// Every index and name that the soldier's motion code quotes together.
const Pair kQuoted[] = {
    {2, "002_tum_cyc_a"}, {8, "011_tum_ssl_2"}, {9, "014_tum_ssr_2"},
    {10, "009_tum_ssl_1"}, {11, "012_tum_ssr_1"}, {29, "801_eum_base"},
    {50, "1038_esa_base"}, {62, "2512_tks_dmo"}, {148, "2198_eus_lk_180_l"},
    {222, "2107_tua_clmc"}, {223, "2108_tua_clmc_B"}, {224, "2109_tua_clmw"},
    {225, "2110_tua_clmw_b"}, {226, "2301_tua_clw_nw_b"}, {227, "2303_tua_clc_nw_b"},
    {230, "1002_prone_fire"}, {236, "180_tue_snp_eng"}, {237, "181_tue_snp_fire_c"},
    {238, "182_tue_snp_dis"}, {248, "184_tue_snp_fire_bolt"}, {255, "1071_tpe_fire_rfl_recoil"},
    {372, "196_tue_pda"}, {522, "714_tud_head_f10"}, {523, "707_tud_head_f3"},
    {524, "723_tud_head_r4"}, {525, "732_tud_rarm_2"}, {526, "729_tud_lleg_s"},
    {527, "726_tud_larm_2"}, {529, "738_tud_rleg_s"}, {532, "716_tud_head_l2"},
    {533, "713_tud_head_f9"}, {534, "712_tud_head_f8"}, {535, "720_tud_head_r1"},
    {536, "721_tud_head_r2"}, {537, "701_tud_head_b2"}, {538, "704_tud_head_b5"},
    {539, "708_tud_head_f4"}, {540, "710_tud_head_f6"}, {541, "715_tud_head_l1"},
    {542, "717_tud_head_l3"}, {543, "724_tud_head_r5"}, {547, "737_tud_rleg_f"},
    {554, "762_tud_face_f1"}, {555, "764_tud_face_f2"}, {557, "766_tud_head"},
    {572, "2273_esd_x"}, {575, "2275_esd_y"},
};

} // namespace

// Checks the lookup in both directions, index to name and name to index. The five check markers
// take up real slots in the table, so inserting or dropping a name between two of them shifts the
// later marker and fails here, even when no quoted name lies in that stretch.
TEST(MotionNamesTest, TableHoldsTheQuotedNamesAndTheCheckMarkers)
{
    for (const Pair& p : kQuoted) EXPECT_STREQ(MotionName(p.index), p.name) << p.index;
    EXPECT_STREQ(MotionName(0), "MotionNameCheck_0");
    EXPECT_STREQ(MotionName(84), "MotionNameCheck_1");
    EXPECT_STREQ(MotionName(176), "MotionNameCheck_2");
    EXPECT_STREQ(MotionName(190), "MotionNameCheck_3");
    EXPECT_STREQ(MotionName(618), "MotionNameCheck_End");
    // Either side of the table, -1 and 619, answers null rather than an empty string, so callers
    // have to test the pointer before using it as text.
    EXPECT_EQ(MotionName(-1), nullptr);
    EXPECT_EQ(MotionName(619), nullptr);
    std::set<std::string> unique;
    size_t longest = 0;
    // Walks the table itself and looks every name up again. A duplicate would fail twice over: one
    // name can give back a single index, so one of its two slots mismatches, and the set ends up
    // smaller than the table.
    for (int32_t i = 0; i < kMotionNameCount; ++i) {
        unique.insert(kMotionNames[i]);
        longest = std::max(longest, std::strlen(kMotionNames[i]));
        EXPECT_EQ(FindMotionIndex(kMotionNames[i]), i);
    }
    EXPECT_EQ(unique.size(), 619u);
    // strlen leaves out the terminator, so a buffer for the longest name needs 26 bytes.
    EXPECT_EQ(longest, 25u);
    EXPECT_EQ(FindMotionIndex("001_TUM_BASE"), -1); // case matters
    EXPECT_EQ(FindMotionIndex(nullptr), -1);
}

namespace {

// What one motion index is registered with. The default segment 0 doubles as "not registered",
// which works because real rows use segments 1 to 4; the tests below rely on that reading.
struct Registered {
    int segment = 0;
    uint32_t flags = 0;
    int keyStep = 0;
};

// Rows describe inclusive index ranges, so a row with first 5 and last 7 fills slots 5, 6 and 7.
// The slots are indexed unchecked, so each row has to stay within 0 to kMotionNameCount - 1. An
// index that no row covers keeps the zeroed default.
std::vector<Registered> RowsByIndex()
{
    std::vector<Registered> by(kMotionNameCount);
    for (int32_t r = 0; r < HumanMotion::kRowCount; ++r) {
        const HumanMotionRow& row = HumanMotion::kRows[r];
        for (int32_t i = row.first; i <= row.last; ++i) {
            // A slot already holding a segment means two rows overlap. EXPECT lets the loop go on,
            // so one run reports every overlapping index, and the later row is the one that stays
            // in the array.
            EXPECT_EQ(by[i].segment, 0) << "motion " << i << " registered twice";
            by[i] = {row.segment, row.flags, row.keyStep};
        }
    }
    return by;
}

} // namespace

// Counts catch a row that is lost, added or moved to another segment without the whole table being
// repeated here.
TEST(MotionRegistrationTest, SegmentsCountsAndTheRowsLeftOut)
{
    const std::vector<Registered> by = RowsByIndex();
    // Slot 0 gathers the unregistered indices, and a segment above 4 would write past the array.
    // With 382, 4, 34 and 121 registered out of 619 names, 78 land in slot 0.
    int perSegment[5] = {};
    for (const Registered& r : by) perSegment[r.segment]++;
    // 371, 4, 34 and 114 rows, and the prone rows added: 11 to segment 1, 7 to 4.
    EXPECT_EQ(perSegment[1], 371 + 11);
    EXPECT_EQ(perSegment[2], 4);
    EXPECT_EQ(perSegment[3], 34);
    EXPECT_EQ(perSegment[4], 114 + 7);
    // The check markers are table entries but no motions, so a range that runs across one of them,
    // say 80 to 90 over 84, fails here.
    for (int32_t marker : {0, 84, 176, 190, 618}) EXPECT_EQ(by[marker].segment, 0) << marker;
    // Still left out: names of no motion this soldier plays.
    for (int32_t i : {20, 21, 22, 23, 24, 25, 28, 29, 50, 62, 121, 128, 133, 134, 148, 186, 189, 222, 224, 230,
                      236, 238, 240, 241, 242, 244, 245, 246, 248, 348, 349, 351, 362, 372, 374, 377, 380, 500,
                      507, 520, 525, 526, 527, 529, 547, 572, 575})
        EXPECT_EQ(by[i].segment, 0) << i;
}

// Samples rows from all four segments and compares the complete registration. The flags are
// written as plain numbers, so changing the value of a flag constant that a sampled row uses fails
// here as well. Neighbours can differ by one bit: 177 has 0x204 and 178 has 0x200204.
TEST(MotionRegistrationTest, TellingRows)
{
    const std::vector<Registered> by = RowsByIndex();
    struct Case {
        int32_t index;
        int segment;
        uint32_t flags;
        int keyStep;
    };
    const Case cases[] = {
        {1, 1, 0x201, 4},      {8, 1, 0x200201, 1},  {11, 1, 0x200201, 1}, {30, 1, 0x200201, 1},
        {33, 1, 0x200201, 1},  {397, 1, 0x201, 5},   {74, 1, 0x200401, 5}, {75, 1, 0x401, 5},
        {223, 2, 0x80009, 4},  {225, 2, 0x80009, 4}, {226, 2, 0x80009, 4}, {227, 2, 0x80009, 4},
        {475, 3, 0xE1, 4},     {498, 3, 0xE1, 4},    {499, 3, 0xE2, 4},    {517, 3, 0xE2, 4},
        {2, 4, 0x201, 4},      {85, 4, 0x408, 4},    {214, 4, 0x10008, 4}, {573, 4, 0x8160, 4},
        {578, 4, 0x162, 4},    {595, 4, 0x162, 4},   {107, 4, 0x41021, 4}, {111, 4, 0x41022, 4},
        {58, 4, 0x401, 1},     {67, 4, 0x402, 1},    {603, 4, 0x1, 4},     {614, 4, 0x2, 4},
        {252, 1, 0x401, 1},    {254, 1, 0x402, 1},   {257, 1, 0x402, 1},   {26, 1, 0x401, 1},
        {27, 1, 0x402, 1},     {76, 1, 0x400, 1},    {518, 1, 0x9, 4},     {54, 1, 0x8400, 4},
        {617, 1, 0x200402, 4}, {251, 1, 0x2204, 4},  {388, 1, 0x404, 4},
        // The prone rows added.
        {177, 1, 0x204, 4},    {178, 1, 0x200204, 4}, {185, 1, 0x200204, 4}, {73, 1, 0x4, 4},
        {255, 1, 0x404, 1},    {596, 4, 0x164, 4},    {602, 4, 0x164, 4},
    };
    // An index that lost its row shows up as segment 0, flags 0 and key step 0, so all three
    // checks fail and each prints the motion index.
    for (const Case& c : cases) {
        EXPECT_EQ(by[c.index].segment, c.segment) << c.index;
        EXPECT_EQ(by[c.index].flags, c.flags) << c.index;
        EXPECT_EQ(by[c.index].keyStep, c.keyStep) << c.index;
    }
    // Every head and face death the random pick answers is a registered death.
    for (int32_t i : {522, 523, 524, 532, 533, 534, 535, 536, 537, 538, 539, 540, 541, 542, 543, 554, 555, 557}) {
        // The quoted limb names 525, 526, 527, 529 and 547 are absent from this list on purpose of
        // the table: the test above expects them to be unregistered.
        EXPECT_EQ(by[i].segment, 4) << i;
        EXPECT_EQ(by[i].flags, 0x161u) << i;
    }
    // Hit reactions carry both hit bits, deaths the death bit; a seated death no posture.
    for (int32_t i = 1; i < kMotionNameCount; ++i) {
        // Unregistered slots have flags 0 and segment 0, so they pass through every condition
        // below unchecked. The rules run one way: a death flag demands segment 4, but a segment 4
        // row without that flag is accepted.
        const uint32_t f = by[i].flags;
        if (f & (kMotionHitReaction | kMotionDeath)) {
            EXPECT_TRUE(f & kMotionHitOrDeath) << i;
        }
        if (by[i].segment == 3) {
            EXPECT_TRUE(f & kMotionHitReaction) << i;
        }
        if (f & kMotionDeath) {
            EXPECT_EQ(by[i].segment, 4) << i;
        }
        if (by[i].segment) {
            EXPECT_TRUE(by[i].keyStep == 1 || by[i].keyStep == 4 || by[i].keyStep == 5) << i;
        }
    }
    // Motion 573 is the seated death, registered with 0x8160, where the other deaths checked above
    // have 0x161. A posture bit added to its row would fail here.
    EXPECT_EQ(by[573].flags & (kMotionUpright | kMotionCrouched | kMotionProne), 0u);
}

// These checks take values from outside before they are used as an index or a kind. Valid motions
// run from 1 to 617, postures from 0 to 3, and climb kinds end at 2.
TEST(MotionRegistrationTest, OutsideValuesAreChecked)
{
    EXPECT_FALSE(HumanMotion::IsValidMotionIndex(0));
    EXPECT_TRUE(HumanMotion::IsValidMotionIndex(1));
    EXPECT_TRUE(HumanMotion::IsValidMotionIndex(617));
    EXPECT_FALSE(HumanMotion::IsValidMotionIndex(618)); // the end marker names no motion
    EXPECT_FALSE(HumanMotion::IsValidMotionIndex(-5));
    // The low 32 bits of this value are 1, a valid index. The check therefore has to look at the
    // full width; cutting the value down to int32_t first would let it through.
    EXPECT_FALSE(HumanMotion::IsValidMotionIndex(0x100000001LL));
    EXPECT_TRUE(HumanMotion::IsValidPosture(0));
    EXPECT_TRUE(HumanMotion::IsValidPosture(3));
    EXPECT_FALSE(HumanMotion::IsValidPosture(4));
    EXPECT_FALSE(HumanMotion::IsValidPosture(-1));
    EXPECT_TRUE(HumanMotion::IsValidClimbKind(2));
    EXPECT_FALSE(HumanMotion::IsValidClimbKind(3));
    EXPECT_FALSE(HumanMotion::IsValidClimbKind(-1));
}

// FindPropertyLine copies the text from the chosen occurrence of the key up to the line end into
// its third argument and counts occurrences from zero. PropertyValue then drops as many leading
// characters as its first argument says, which is the key's length including the equals sign.
TEST(PropertyTextTest, LinesAndValues)
{
    HvString line("unchanged");
    EXPECT_TRUE(FindPropertyLine(HvString("a="), HvString("a=1"), line, 0));
    EXPECT_STREQ(line.CStr(), "a=1");
    EXPECT_STREQ(PropertyValue(2, line).CStr(), "1");
    line = HvString("unchanged");
    // A key with no text after it counts as not found, and the output keeps its earlier content,
    // so callers may preset a default.
    EXPECT_FALSE(FindPropertyLine(HvString("a="), HvString("a="), line, 0)); // nothing after the key
    EXPECT_STREQ(line.CStr(), "unchanged");

    const HvString list("debris=a\ndebris=b\ndebris=c");
    const HvString key("debris=");
    // ASSERT rather than EXPECT, because the next line reads the output, which would still hold an
    // older result if the search failed.
    ASSERT_TRUE(FindPropertyLine(key, list, line, 0));
    EXPECT_STREQ(line.CStr(), "debris=a");
    ASSERT_TRUE(FindPropertyLine(key, list, line, 2));
    EXPECT_STREQ(line.CStr(), "debris=c");
    // Three occurrences have the numbers 0, 1 and 2, so 3 is the first one past the end. A caller
    // can count upward until the answer is false.
    EXPECT_FALSE(FindPropertyLine(key, list, line, 3));
    // The match need not start a line or a word, so a key that is the tail of another key also
    // finds that longer one.
    ASSERT_TRUE(FindPropertyLine(key, HvString("xdebris=q"), line, 0)); // inside a longer word
    EXPECT_STREQ(line.CStr(), "debris=q");

    ASSERT_TRUE(FindPropertyLine(HvString("hitSound="), HvString("x=1\r\nhitSound=glass 1.wav\r\ny=2"), line, 0));
    // Nine is the length of "hitSound=". The space inside the value survives, while the carriage
    // return of a Windows line ending does not reach it.
    EXPECT_STREQ(PropertyValue(9, line).CStr(), "glass 1.wav");
    EXPECT_STREQ(PropertyValue(9, HvString("hitSound=")).CStr(), "");
    // A line shorter than the key length gives an empty value instead of reading past its end.
    EXPECT_STREQ(PropertyValue(9, HvString("hit")).CStr(), "");
    EXPECT_FALSE(FindPropertyLine(HvString(""), list, line, 0));
    EXPECT_FALSE(FindPropertyLine(key, HvString(""), line, 0));
    EXPECT_FALSE(FindPropertyLine(key, list, line, -1));
    // Overlapping occurrences count one by one.
    ASSERT_TRUE(FindPropertyLine(HvString("aa"), HvString("aaa="), line, 1));
    // In "aaa=" the key "aa" occurs at positions 0 and 1. Occurrence 1 therefore starts at the
    // second letter and yields "aa="; a search that skipped a whole key after each hit would miss
    // it.
    EXPECT_STREQ(line.CStr(), "aa=");
}

namespace {

// A character of named bones, answering only the two questions the map asks.
class NamedBones : public IOrlMotionMgr {
public:
    explicit NamedBones(std::vector<const char*> n)
    {
        for (const char* s : n) names.emplace_back(s);
    }
    int32_t GetBoneCount() const override { return int32_t(names.size()); }
    // Hands out a pointer into the vector, valid as long as names is not changed. The index is not
    // checked, so callers have to stay below GetBoneCount.
    const HvString* GetBoneName(int32_t i) override { return &names[size_t(i)]; }
    std::vector<HvString> names;

    // From here on the overrides do nothing or return a fixed result, apart from
    // SetCurrentCharacter, which returns its argument. Output parameters stay untouched. A pure
    // virtual function added to the interface needs an override here too, or the class can no
    // longer be instantiated.
    HvBone* FindBone(const HvString&) override { return nullptr; }
    HvBone* FindBoneByIndex(int32_t) override { return nullptr; }
    bool SetCharacterCount(int32_t) override { return false; }
    bool LoadCharacter(const HvString&, const HvString&, int32_t, uint8_t) override { return false; }
    bool LoadCharacterCHR(const HvString&, int32_t, uint8_t) override { return false; }
    void SetMotionFolder(const HvString&) override {}
    void SetRemoveDrift(const uint8_t[3]) override {}
    void SetKeepStart(const uint8_t[3]) override {}
    void SetStartOffset(const HvVector3&) override {}
    bool LoadMotion(const HvString&, uint32_t, uint8_t, const HvString&, uint8_t, uint32_t, uint8_t, uint32_t,
                    uint8_t) override
    {
        return false;
    }
    int32_t SetCurrentCharacter(int32_t i) override { return i; }
    int32_t GetCurrentCharacter() const override { return -1; }
    void PlayMotion(const HvString&, uint8_t, float, const HvString&, float, float) override {}
    void BlendMotion(const HvString&, uint8_t, uint8_t, float, const HvString&, float, uint8_t, float) override {}
    void Advance(float) override {}
    void ComputePose() override {}
    void ApplyAims(float) override {}
    void ComputeBounds() override {}
    void SkinCurrent() override {}
    void SkinAll() override {}
    void SetFrameTime(float, const HvString&) override {}
    float GetFrameTime(const HvString&) override { return 0; }
    void ResetFrameTime(const HvString&) override {}
    void GetMotionVelocity(HvVector3&, const HvString&) override {}
    HvGeometryNode* GetCurrentNode() override { return nullptr; }
    bool GetBoneWorldTransform(const HvString&, HvVector3&, HvQuaternion&) override { return false; }
    bool SetBoneWorldTransform(const HvString&, const HvVector3&, const HvQuaternion&) override { return false; }
    HvVector3 GetBoneLocalPosition(const HvString&) override { return {}; }
    void SetPositionOverride(const HvVector3&, const HvString&) override {}
    bool SetRotationOverride(const HvString&, const HvQuaternion&, float) override { return false; }
    bool SetPreRotation(const HvString&, const HvQuaternion&) override { return false; }
    bool SetPostRotation(const HvString&, const HvQuaternion&) override { return false; }
    bool SetLimbAnchor(const HvString&, const HvVector3&, float) override { return false; }
    void ReleaseLimbAnchor(const HvString&, float) override {}
    bool HitTestAll(const HvRay&, int32_t&, float&, HvVector3&) override { return false; }
    bool HitTestBone(const HvString&, const HvRay&, int32_t&, float&, HvVector3&) override { return false; }
    void GetVolumeNormal(HvVector3&, const HvString&, const HvVector3&) override {}
    bool GetSphereRadius(const HvString&, float&) override { return false; }
    bool GetCapsuleRadius(const HvString&, float&) override { return false; }
    bool GetSphereCentre(const HvString&, HvVector3&) override { return false; }
    HvBoundingBox* GetBoundingBox() override { return nullptr; }
    uint32_t GetMotionFlags(const HvMotion*) const override { return 0; }
    HvMotion* GetPreviousMotion(const HvString&) override { return nullptr; }
    HvMotion* GetFirstMotion(const HvString&) override { return nullptr; }
    HvMotion* GetActiveMotion(const HvString&) override { return nullptr; }
    HvMotion* GetLastMotion(const HvString&) override { return nullptr; }
    float GetFirstFrame(const HvString&) override { return 0; }
    float GetActiveFrame(const HvString&) override { return 0; }
    int32_t GetCharacterCount() const override { return 0; }
    bool SaveState(std::ostream&) override { return false; }
    bool LoadState(std::istream&) override { return false; }
    bool SetBoneScale(const HvVector3&, const HvString&, uint8_t) override { return false; }
    bool SetScale(const HvVector3&) override { return false; }
    void ClearScale() override {}
};

} // namespace

// Two numberings meet here: the character's own bone index, and the canonical number that indexes
// HumanBoneNames. GetCanonicalBone goes from the first to the second, GetBoneIndex goes back, and
// GetBoneName takes a canonical number. Canonical 0 has an empty name and means "no canonical
// bone".
TEST(BoneNameMapTest, CanonicalBonesOfACharacter)
{
    EXPECT_STREQ(HumanBoneNames[0].CStr(), "");
    EXPECT_STREQ(HumanBoneNames[7].CStr(), "Head");
    EXPECT_STREQ(HumanBoneNames[21].CStr(), "LToe");

    BoneNameMap map;
    NamedBones three({"SpineRoot01", "Head", "Gun"});
    ASSERT_TRUE(map.Build(&three));
    EXPECT_EQ(map.boneCount, 3);
    EXPECT_EQ(map.GetCanonicalBone(0), 1);
    EXPECT_EQ(map.GetCanonicalBone(1), 7);
    EXPECT_EQ(map.GetCanonicalBone(2), 0); // Gun
    // An index beyond the three bones, or below zero, answers 0 just as an unknown bone such as
    // Gun does, so the result alone does not tell the two apart.
    EXPECT_EQ(map.GetCanonicalBone(5), 0);
    EXPECT_EQ(map.GetCanonicalBone(-1), 0);
    EXPECT_STREQ(map.GetBoneName(7).CStr(), "Head");
    EXPECT_STREQ(map.GetBoneName(1).CStr(), "SpineRoot01");
    // 6 is a canonical number this character has no bone for; the others lie outside the usable
    // numbers. All give an empty string, whereas GetBoneIndex reports a missing bone as -1, since
    // 0 is a real bone index.
    for (int32_t k : {6, -1, 0, 22}) EXPECT_STREQ(map.GetBoneName(k).CStr(), "") << k;
    EXPECT_EQ(map.GetBoneIndex(7), 1);
    EXPECT_EQ(map.GetBoneIndex(6), -1);

    // Case matters; of two bones of one name the later wins.
    NamedBones twice({"head", "Head", "LHand", "Head"});
    // The same map is built again, and the new character replaces the old one: canonical 7 now
    // leads to bone 3 instead of 1.
    ASSERT_TRUE(map.Build(&twice));
    EXPECT_EQ(map.GetCanonicalBone(0), 0);
    EXPECT_EQ(map.GetBoneIndex(7), 3);
    // The earlier Head still maps to 7. Duplicates compete in the reverse direction alone, where
    // one canonical number can keep a single bone index, so going from bone 1 to 7 and back ends
    // at bone 3.
    EXPECT_EQ(map.GetCanonicalBone(1), 7);
    EXPECT_EQ(map.GetBoneIndex(13), 2);

    NamedBones none({});
    // A character without bones makes Build fail, yet the map is emptied all the same: the Head
    // found by the previous build is gone, so no stale names remain after a failure.
    EXPECT_FALSE(map.Build(&none));
    EXPECT_EQ(map.boneCount, 0);
    EXPECT_STREQ(map.GetBoneName(7).CStr(), "");
    EXPECT_FALSE(map.Build(nullptr));
}
