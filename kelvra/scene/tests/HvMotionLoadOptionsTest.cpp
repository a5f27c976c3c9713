/*
 * Loads motions from text, from binary data and from the motion cache, and checks the samples that
 * come out. Rig supplies two bones, a motion table and the options, and reads from memory; Disk
 * adds a temporary folder and goes through LoadMotion, which chooses between the files. A
 * successful load puts the motion into the table under its key, where the tests look it up. A
 * failed one must leave no entry there, and most damage tests check just that.
 */
#include "scene/animation/HvMotionLoadOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "LogCapture.h"
#include "SceneTestSupport.h"
#include "testsupport/TempFolder.h"

namespace {

// Sine and cosine of 45 degrees, so (0, 0, kH, kH) is a quarter turn about z.
const float kH = std::sqrt(0.5f);

// pelvis (root, bone 0) -> spine (bone 1), with a motion table that frees
// what it holds.
struct Rig {
    Rig() : bones(HvBone::MakeTable()), motions(HvString(""), nullptr, 64)
    {
        pelvis.SetName("pelvis");
        spine = new HvBone(&pelvis);
        spine->SetName("spine");
        spine->boneIndex = 1;
        pelvis.firstChild = spine;
        HvBone::EnterIntoTable(*bones, &pelvis);
        HvBone::EnterIntoTable(*bones, spine);
        // Mode 2 takes positions and rotations as they stand, so the other tests can compare with
        // the numbers in their input. AxisModesAndScale covers the conversions.
        options.axisMode = 2;
        options.boneCount = 2;
        options.bones = bones.get();
    }
    ~Rig()
    {
        // The table is not relied on to free its motions, so this does it while the table still
        // exists. Slots without an entry give the table's default, null, which delete ignores.
        for (int32_t i = 0; i < motions.SlotCount(); ++i) delete motions.ValueAt(i);
    }
    HvMotion* Get(const char* key) const { return motions.Get(HvString(key)); }
    bool Text(const std::string& text, uint8_t forward = 1, uint8_t mot = 0, const char* key = "walk")
    {
        std::istringstream in(text);
        return options.ReadText(in, HvString(key), motions, forward, 0, 1, mot);
    }

    // Members are destroyed in reverse order, so the options and both tables go before the pelvis
    // that the bone table refers to.
    HvBone pelvis;
    HvBone* spine;
    std::unique_ptr<HvBoneTable> bones;
    HvMotionTable motions;
    HvMotionLoadOptions options;
};

// Besides the two known bones it holds comments, a block for the unknown bone hand, and trailing
// text with an open brace. None of these may disturb the load. The 9 9 9 positions of hand and
// spine must not turn up in the root positions, which come from the pelvis alone.
const char* kWalk = R"(// a comment
AnimationSequence {
  5
  TransformController pelvis {
    PositionKeys { 3
      1 0 0 0
      2 2 0 0  /* block
      comment */
      4 4 4 0 }
    RotationKeys { 2
      1 0 0 0 1
      3 0 0 0.70710677 0.70710677 }
  }
  TransformController hand {
    PositionKeys { 1 1 9 9 9 }
    RotationKeys { 1 1 0 0 0 1 }
  }
  TransformController spine {
    PositionKeys { 1 1 9 9 9 }
    RotationKeys { 2 1 0 0 0.70710677 0.70710677 2 0 0 0 1 }
  }
}
anything after the sequence is not read {
)";

TEST(HvMotionLoadOptions, TextFillsPositionsAndComposesRelativeRotations)
{
    Rig rig;
    ASSERT_TRUE(rig.Text(kWalk));
    HvMotion* m = rig.Get("walk");
    ASSERT_TRUE(m);
    EXPECT_EQ(rig.options.motion, m);
    EXPECT_EQ(rig.options.frameCount, 5u);
    EXPECT_STREQ(m->GetName().CStr(), "walk");
    ASSERT_EQ(m->GetSampleCount(), 5);
    // Keys at frames 1, 2 and 4: the midpoint fills frame 3, frame 5 repeats 4.
    const HvVector3 roots[] = {{0, 0, 0}, {2, 0, 0}, {3, 2, 0}, {4, 4, 0}, {4, 4, 0}};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(m->samples[k].rootPosition, roots[k]) << k;

    // The first key is the base pose; the quarter turn at frame 3 is
    // reached through two slerped frames and held after it.
    HvQuaternion q;
    m->samples[0].GetRotation(0, q);
    HvQuaternion expected;
    // The fill starts at sample 0 and reaches the key of frame 3 at sample 2, which makes three
    // steps: 1/3, 2/3 and 1. Sample 0 is therefore already a third of the way to the quarter turn.
    HvQuaternion::Slerp(expected, HvQuaternion(), HvQuaternion(0, 0, kH, kH), 1.0f / 3.0f);
    EXPECT_EQ(q, expected);
    m->samples[2].GetRotation(0, q);
    EXPECT_EQ(q, HvQuaternion(0, 0, kH, kH));
    m->samples[4].GetRotation(0, q);
    EXPECT_EQ(q, HvQuaternion(0, 0, kH, kH));
    // The spine's second key (identity) is relative to its quarter-turn base.
    m->samples[0].GetRotation(1, q);
    EXPECT_EQ(q, HvQuaternion(0, 0, kH, kH));
    m->samples[3].GetRotation(1, q);
    EXPECT_EQ(q, HvQuaternion(0, 0, kH, kH));
    EXPECT_EQ(m->compressed, 0);
}

TEST(HvMotionLoadOptions, MotVariantSkipsTheSequenceName)
{
    std::string mot = kWalk;
    // The count 17 is the length of the word AnimationSequence, so only a name is added after it.
    mot.replace(mot.find("AnimationSequence"), 17, "AnimationSequence walk_fwd");
    Rig rig;
    EXPECT_TRUE(rig.Text(mot, 1, 1));
    ASSERT_TRUE(rig.Get("walk"));
    EXPECT_EQ(rig.Get("walk")->compressed, 1); // made with the MOT flag as compression
    Rig notRig;
    EXPECT_FALSE(notRig.Text(mot, 1, 0)); // "walk_fwd" where "{" belongs
    EXPECT_FALSE(notRig.Get("walk"));
}

TEST(HvMotionLoadOptions, TextFailuresLeaveNothingInTheTable)
{
    const std::string good = kWalk;
    // Replaces the first match only. The searched text must occur in kWalk: otherwise find gives
    // npos and replace throws, so a change to kWalk may call for new search strings here.
    auto edit = [&](const char* from, const char* to) {
        std::string s = good;
        s.replace(s.find(from), std::strlen(from), to);
        return s;
    };
    // Each row breaks one rule of the text form. The last is the one to watch: the pelvis block
    // has been read in full when the spine block fails, so a half-filled motion exists by then and
    // has to be dropped.
    struct Row {
        const char* what;
        std::string text;
    } rows[] = {
        {"scale keys after the rotations", edit("3 0 0 0.70710677 0.70710677 }\n  }",
                                                "3 0 0 0.70710677 0.70710677 }\n    ScaleKeys { 0 }\n  }")},
        {"frame count below 2", edit("{\n  5", "{\n  1")},
        {"no closing token after the last block", good.substr(0, good.rfind("}\nanything"))},
        {"no controller block", "AnimationSequence { 5 }"},
        {"only an unknown bone", "AnimationSequence { 5 TransformController hand { PositionKeys { 0 } "
                                 "RotationKeys { 0 } } }"},
        {"missing brace", edit("PositionKeys { 3", "PositionKeys 3")},
        {"the end inside the keys", good.substr(0, good.find("4 4 4 0"))},
        {"no sequence at all", "TransformController pelvis {"},
        {"fails after the first block", edit("TransformController spine {\n    PositionKeys",
                                             "TransformController spine {\n    Positions")},
    };
    for (const Row& r : rows) {
        Rig rig;
        EXPECT_FALSE(rig.Text(r.text)) << r.what;
        EXPECT_FALSE(rig.Get("walk")) << r.what;
        // The motion pointer in the options is cleared as well, so it cannot be taken for the
        // result of a load that failed.
        EXPECT_EQ(rig.options.motion, nullptr) << r.what;
        // The next load of the good text succeeds from scratch.
        EXPECT_TRUE(rig.Text(good)) << r.what;
    }
}

TEST(HvMotionLoadOptions, FrameNumbersFillOnlyUpToTheFrameCount)
{
    Rig rig;
    // A position key far past the end is dropped; the rotation key's
    // in-between frames past the end are refused stores.
    EXPECT_TRUE(rig.Text("AnimationSequence { 3 TransformController pelvis { PositionKeys { 2 1 1 0 0 "
                         "2000000000 5 0 0 } RotationKeys { 1 1 0 0 0 1 } } }"));
    ASSERT_TRUE(rig.Get("walk"));
    // The only key left is the one at frame 1, and its x of 1 is held to the last sample.
    EXPECT_FLOAT_EQ(rig.Get("walk")->samples[2].rootPosition.x, 1.0f);
    Rig far;
    // Here the key itself is not the trouble but the long run of frames leading up to it: the
    // first one past the end ends the load.
    EXPECT_FALSE(far.Text("AnimationSequence { 3 TransformController pelvis { PositionKeys { 0 } "
                          "RotationKeys { 2 1 0 0 0 1 2000000000 0 0 0 1 } } }"));
    EXPECT_FALSE(far.Get("walk"));
    // The key's own frame just past the end is only dropped.
    Rig edge;
    // With 3 frames, a key at frame 4 is reached in four steps. The steps at 1/4, 2/4 and 3/4 fill
    // samples 0 to 2, and only the fourth, the key itself, has no sample.
    EXPECT_TRUE(edge.Text("AnimationSequence { 3 TransformController pelvis { PositionKeys { 0 } "
                          "RotationKeys { 2 1 0 0 0 1 4 0 0 0 1 } } }"));
}

TEST(HvMotionLoadOptions, DriftRemovalAndReversedLoads)
{
    const char* line = "AnimationSequence { 5 TransformController pelvis { PositionKeys { 2 1 0 7 0 5 4 7 0 } "
                       "RotationKeys { 0 } } }";
    Rig rig;
    rig.options.removeDrift[0] = 1;
    // The offset reaches only the axis whose drift is removed: x gains 10, while y stays 7 and z
    // stays 0 despite the 20 and 30.
    rig.options.startOffset = HvVector3(10, 20, 30);
    ASSERT_TRUE(rig.Text(line));
    HvMotion* m = rig.Get("walk");
    HvVector3 v;
    // The root goes from x = 0 to x = 4 over the 4 steps between 5 frames, which is 1 per frame.
    // This is kept in the motion even though the samples no longer move.
    m->GetRootVelocity(v);
    EXPECT_EQ(v, HvVector3(1, 0, 0));
    m->GetStartPosition(v);
    EXPECT_EQ(v, HvVector3(0, 7, 0));
    // x: j - (j - 1) + 10 = 11 at every frame; y keeps its value.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(m->samples[k].rootPosition, HvVector3(11, 7, 0)) << k;

    Rig back;
    back.options.removeDrift[0] = 1;
    // Only x is changed here, so y must still come out as 7 in the reversed load.
    back.options.keepStart[0] = 0;
    ASSERT_TRUE(back.Text(line, 0));
    m = back.Get("walk");
    m->GetRootVelocity(v);
    // The reversed order turns the sign: x now runs from 4 down to 0.
    EXPECT_EQ(v, HvVector3(-1, 0, 0));
    // Frame k holds position j = 4 - k: j - (j - 1) = 1.
    EXPECT_EQ(m->samples[0].rootPosition, HvVector3(1, 7, 0));

    Rig plain;
    ASSERT_TRUE(plain.Text(line, 0));
    EXPECT_EQ(plain.Get("walk")->samples[0].rootPosition, HvVector3(4, 7, 0)); // last frame first
    EXPECT_EQ(plain.Get("walk")->samples[4].rootPosition, HvVector3(0, 7, 0));
}

TEST(HvMotionLoadOptions, AxisModesAndScale)
{
    struct Row {
        uint32_t mode;
        HvVector3 position;
        HvQuaternion rotation;
    } rows[] = {
        {0, {-1, 3, -2}, {1, -3, 2, 4}},
        {1, {1, -2, 3}, {-1, 2, -3, 4}},
        {2, {1, 2, 3}, {1, 2, 3, 4}},
        {3, {-2, -1, 3}, {2, 1, -3, 4}},
        {9, {1, 2, 3}, {-1, -2, -3, 4}},
    };
    for (const Row& r : rows) {
        Rig rig;
        rig.options.axisMode = r.mode;
        // The scale applies to y after the axes are exchanged. In mode 0 the input (1, 2, 3)
        // becomes (-1, 3, -2), and the y to be scaled is the former z: 3 * 2 = 6.
        rig.options.scaleY = 2.0f;
        // The rotation 1 2 3 4 is not of unit length. Its four different parts show each exchange
        // and change of sign, and it must come through without being normalized.
        ASSERT_TRUE(rig.Text("AnimationSequence { 2 TransformController pelvis { PositionKeys { 1 1 1 2 3 } "
                             "RotationKeys { 2 1 0 0 0 1 2 1 2 3 4 } } }"));
        HvMotion* m = rig.Get("walk");
        EXPECT_EQ(m->samples[0].rootPosition,
                  HvVector3(r.position.x, r.position.y * 2.0f, r.position.z)) << r.mode;
        HvQuaternion q;
        // The base pose is the identity, so composing with it leaves the converted key as it is.
        m->samples[1].GetRotation(0, q); // the key at frame 2, after the base pose
        EXPECT_EQ(q, r.rotation) << r.mode;
    }
}

// A binary motion of 3 frames: one root track with two position keys and
// two rotation keys.
core::ByteWriter Binary(float version = 2.0f, uint32_t frames = 3, const char* bone = "pelvis")
{
    // The fields run: version, frame count, track count, then for each track the bone name, the
    // position keys and the rotation keys, both lists led by their count. The position key at 3
    // and the rotation key at 2 both land on the last sample, index 2.
    core::ByteWriter w;
    w.F32(version);
    w.U32(frames);
    w.U32(1);
    scenetest::String(w, bone);
    w.U32(2);
    w.U32(0);
    scenetest::Floats(w, {0, 0, 0});
    w.U32(3);
    scenetest::Floats(w, {3, 0, 0});
    w.U32(2);
    w.U32(0);
    scenetest::Floats(w, {0, 0, 0, 1});
    w.U32(2);
    scenetest::Floats(w, {0, 0, kH, kH});
    return w;
}

// The motion cache of what Binary() loads to.
core::ByteWriter Cache()
{
    core::ByteWriter w;
    w.F32(HvMotionLoadOptions::kCacheVersion);
    w.U32(3);
    w.U32(3);
    w.U32(1);
    HvQuaternion mid;
    // Sample 1 lies halfway between the keys in both respects: the root at 3 / 2 = 1.5 and half of
    // the quarter turn.
    HvQuaternion::Slerp(mid, HvQuaternion(), HvQuaternion(0, 0, kH, kH), 0.5f);
    const HvVector3 roots[] = {{0, 0, 0}, {1.5f, 0, 0}, {3, 0, 0}};
    const HvQuaternion rotations[] = {{0, 0, 0, 1}, mid, {0, 0, kH, kH}};
    for (uint32_t k = 0; k < 3; ++k) {
        w.U32(k);
        w.U32(2);
        scenetest::Floats(w, {roots[k].x, roots[k].y, roots[k].z});
        const HvQuaternion& q = rotations[k];
        // The second rotation belongs to the spine. Binary() has no track for it, so it stays at
        // the identity.
        scenetest::Floats(w, {q.x, q.y, q.z, q.w, 0, 0, 0, 1});
    }
    scenetest::String(w, "walk");
    scenetest::Floats(w, {0, 0, 0, 0, 0, 0});
    return w;
}

TEST(HvMotionLoadOptions, BinaryMotionAndCacheAgainstByteFixtures)
{
    Rig rig;
    const core::ByteWriter bmf = Binary();
    ASSERT_TRUE(rig.options.ReadBinary(bmf.Data().data(), bmf.Size(), HvString("walk"), rig.motions, 1, 0, 1, 0));
    HvMotion* m = rig.Get("walk");
    ASSERT_TRUE(m);
    std::ostringstream out;
    HvMotionLoadOptions::WriteCache(out, *m);
    EXPECT_EQ(out.str(), scenetest::Text(Cache()));

    Rig again;
    std::istringstream in(scenetest::Text(Cache()));
    // Loaded under another key than the stored name, to tell the two apart: the table uses the
    // key, the motion reports the name from the cache. The 4 comes back as the caller value.
    ASSERT_TRUE(again.options.ReadCache(in, HvString("other"), again.motions, 4, 1, 1));
    HvMotion* c = again.Get("other");
    ASSERT_TRUE(c);
    EXPECT_STREQ(c->GetName().CStr(), "walk"); // the cache keeps its stored name
    EXPECT_EQ(c->GetCallerValue(), 4u);
    EXPECT_EQ(c->samples[1].packed, 1);
    EXPECT_EQ(c->samples[1].rootPosition, HvVector3(1.5f, 0, 0));
}

TEST(HvMotionLoadOptions, DamagedBinaryFilesLeaveNoMotion)
{
    const std::string good = scenetest::Text(Binary());
    // Each proper prefix is tried, from no bytes to all but the last, so a cut inside any field or
    // between two fields has to be noticed. A new Rig each time keeps one result from hiding
    // another.
    for (size_t n = 0; n < good.size(); ++n) {
        Rig rig;
        EXPECT_FALSE(rig.options.ReadBinary(reinterpret_cast<const uint8_t*>(good.data()), n, HvString("walk"),
                                            rig.motions, 1, 0, 1, 0)) << n;
        EXPECT_FALSE(rig.Get("walk")) << n;
    }
    struct Row {
        const char* what;
        core::ByteWriter bytes;
    } rows[] = {{"version", Binary(2.5f)}, {"one frame", Binary(2.0f, 1)}, {"unknown bone", Binary(2.0f, 3, "tail")}};
    for (const Row& r : rows) {
        Rig rig;
        EXPECT_FALSE(rig.options.ReadBinary(r.bytes.Data().data(), r.bytes.Size(), HvString("walk"), rig.motions, 1,
                                            0, 1, 0)) << r.what;
        EXPECT_FALSE(rig.Get("walk")) << r.what;
    }
    std::string forged = good;
    // Byte 8 is the low byte of the track count, after the 4-byte version and the 4-byte frame
    // count, so the count changes from 1 to 127.
    forged[8] = '\x7f'; // track count far beyond the bytes
    Rig rig;
    EXPECT_FALSE(rig.options.ReadBinary(reinterpret_cast<const uint8_t*>(forged.data()), forged.size(),
                                        HvString("walk"), rig.motions, 1, 0, 1, 0));
    // Both forms begin with a float version followed by counts, yet binary data must not pass as a
    // cache.
    std::istringstream wrongCache(scenetest::Text(Binary()));
    EXPECT_FALSE(rig.options.ReadCache(wrongCache, HvString("walk"), rig.motions, 0, 1, 0));
    EXPECT_FALSE(rig.Get("walk"));
}

// Files on disk in a temporary folder, loaded through LoadMotion.
struct Disk : Rig {
    bool Load(const char* name = "walk", uint8_t writeCache = 1, uint32_t fps = 1, const char* alternative = "")
    {
        return options.LoadMotion(HvString(folder.path.c_str()), HvString(name), &motions, bones.get(), 1,
                                  HvString(alternative), 0, writeCache, fps, 0, nullptr, 0);
    }
    std::filesystem::path File(const char* name) const { return std::filesystem::path(folder.path) / name; }
    void Put(const char* name, const std::string& bytes) const
    {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    // Moves the file's time back, so a file can be made older than another without waiting for the
    // clock.
    void Age(const char* name, int seconds) const
    {
        std::filesystem::last_write_time(File(name), std::filesystem::last_write_time(File(name)) -
                                                         std::chrono::seconds(seconds));
    }
    // Empties the table so that the next Load has to go to the files; a name still in the table
    // would be answered from there. The entries must be removed as well as deleted, or ~Rig would
    // delete the same motions again.
    void Forget()
    {
        for (int32_t i = 0; i < motions.SlotCount(); ++i) delete motions.ValueAt(i);
        for (int32_t i = 0; i < motions.SlotCount(); ++i)
            if (motions.KeyAt(i).Length() > 0) motions.Remove(motions.KeyAt(i));
    }
    testsupport::TempFolder folder{"corvane-motion"};
};

TEST(HvMotionLoadOptions, SourcesInOrderWithTheCacheBesideTheText)
{
    Disk d;
    EXPECT_FALSE(d.Load()); // nothing anywhere
    d.Put("walk.not", kWalk);
    ASSERT_TRUE(d.Load());
    ASSERT_TRUE(std::filesystem::exists(d.File("walk.dam")));
    d.Forget();

    // Equal times count as fresh: the cache is read, not the text.
    std::filesystem::last_write_time(d.File("walk.dam"), std::filesystem::last_write_time(d.File("walk.not")));
    d.Put("walk.not", "garbage");
    // Writing the text gave it a new time, so it is set back to the cache's. The garbage could not
    // be loaded, so success means that the cache was read.
    std::filesystem::last_write_time(d.File("walk.not"), std::filesystem::last_write_time(d.File("walk.dam")));
    ASSERT_TRUE(d.Load());
    EXPECT_EQ(d.Get("walk")->GetSampleCount(), 5);
    // Already in the table: no file is touched.
    std::filesystem::remove(d.File("walk.dam"));
    EXPECT_TRUE(d.Load());
    d.Forget();

    // A cache older than the text is ignored, and the text read and cached again.
    d.Put("walk.not", kWalk);
    // This cache holds 3 frames and the text 5, so the frame count tells which of them was used.
    d.Put("walk.dam", scenetest::Text(Cache()));
    d.Age("walk.dam", 100);
    ASSERT_TRUE(d.Load());
    EXPECT_EQ(d.Get("walk")->GetFrameCount(), 5);
    // The 3-frame cache put here has been replaced by a larger one made from the 5 frames of the
    // text.
    EXPECT_GT(std::filesystem::file_size(d.File("walk.dam")), scenetest::Text(Cache()).size());
    d.Forget();

    // The binary file wins over the cache; upper-case extensions find
    // lower-case files.
    d.Put("walk.bmf", scenetest::Text(Binary()));
    ASSERT_TRUE(d.Load());
    // The text and its cache both give 5 frames, so 3 can only come from the binary file.
    EXPECT_EQ(d.Get("walk")->GetFrameCount(), 3);
    d.Forget();

    // The alternative name keys the table and the cache.
    std::filesystem::remove(d.File("walk.bmf"));
    ASSERT_TRUE(d.Load("walk", 1, 1, "stroll"));
    EXPECT_TRUE(d.Get("stroll"));
    EXPECT_STREQ(d.Get("stroll")->GetName().CStr(), "stroll");
    EXPECT_TRUE(std::filesystem::exists(d.File("stroll.dam")));
}

// A cut cache, or one with bytes after its motion, is refused with a line
// naming it: the text is read instead, and without the text nothing loads.
TEST(HvMotionLoadOptions, ADamagedCacheIsRefusedByName)
{
    Disk d;
    d.Put("walk.not", kWalk);
    ASSERT_TRUE(d.Load());
    d.Forget();
    std::ifstream file(d.File("walk.dam"), std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(good.size(), 8u);
    // One byte too few, one too many, and a cut just after the version, inside the next word.
    for (const std::string& bad : {good.substr(0, good.size() - 1), good + '\0', good.substr(0, 6)}) {
        for (bool withText : {true, false}) {
            LogCapture log;
            if (withText) d.Put("walk.not", kWalk);
            else std::filesystem::remove(d.File("walk.not"));
            d.Put("walk.dam", bad);
            // A cache older than the text would be passed over for its age. With equal times it
            // counts as fresh, so it is opened and its damage reported.
            if (withText)
                std::filesystem::last_write_time(d.File("walk.dam"), std::filesystem::last_write_time(d.File("walk.not")));
            // Writing is off, so the load does not put a new cache in the damaged one's place.
            EXPECT_EQ(d.Load("walk", 0), withText) << bad.size();
            EXPECT_EQ(d.Get("walk") != nullptr, withText);
            EXPECT_NE(LogCapture::Text().find("HvMotion: motion cache "), std::string::npos) << LogCapture::Text();
            EXPECT_NE(LogCapture::Text().find("walk.dam is damaged or of another version; it is not used"),
                      std::string::npos)
                << LogCapture::Text();
            d.Forget();
        }
    }
}

TEST(HvMotionLoadOptions, AnUnwritableCacheIsSkippedSilently)
{
    Disk d;
    d.Put("walk.not", kWalk);
    std::filesystem::create_directory(d.File("walk.dam")); // cannot be opened as a file
    // The cache is only an aid: failing to write it must not fail a load that got its motion from
    // the text.
    EXPECT_TRUE(d.Load());
    EXPECT_TRUE(std::filesystem::is_directory(d.File("walk.dam")));
}

TEST(HvMotionLoadOptions, RefusesZeroFramesPerSampleAndMissingTables)
{
    Disk d;
    d.Put("walk.not", kWalk);
    EXPECT_FALSE(d.Load("walk", 0, 0));
    EXPECT_FALSE(d.Get("walk"));
    EXPECT_FALSE(d.options.LoadMotion(HvString(d.folder.path.c_str()), HvString("walk"), nullptr, d.bones.get(), 1,
                                      HvString(""), 0, 0, 1, 0, nullptr, 0));
    EXPECT_FALSE(d.options.LoadMotion(HvString(d.folder.path.c_str()), HvString("walk"), &d.motions, nullptr, 1,
                                      HvString(""), 0, 0, 1, 0, nullptr, 0));
    EXPECT_TRUE(d.Load("walk", 0, 2));
    // 5 frames at 2 per sample, rounded up, make 3 samples.
    EXPECT_EQ(d.Get("walk")->GetSampleCount(), 3);
    EXPECT_FALSE(std::filesystem::exists(d.File("walk.dam")));
}

} // namespace
