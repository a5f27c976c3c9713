/*
 * Keeps the storage of a particle system node: its per-particle arrays, renderer or models, spawn
 * records and affector lists, along with their copying, streaming, drawing calls and bounds.
 * rendererKind picks one of three shapes (sprite list, triangle list, one model per particle), and
 * most methods branch on it. Allocate sizes the arrays from capacity and the parameters, so the
 * parameters must be in place before it runs. Both readers fill a temporary node and hand it over
 * through TakeStateFrom at the very end, so a stream that fails midway leaves this node's contents
 * as they were. Renderers, holders, spawn models and unshared affectors are owned through raw
 * pointers, which is why each hand-over also empties its source.
 */
#include "scene/particles/HvParticleSystemNode.h"

#include <cmath>
#include <istream>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>

#include "core/Text.h"
#include "foundation/HvFastSqrt.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvMathStream.h"
#include "foundation/HvQuaternion.h"
#include "foundation/HvStreamIO.h"
#include "scene/nodes/HvNode.h"
#include "render/device/HvRenderDevice.h"
#include "render/states/HvRenderStateSet.h"
#include "scene/device/HvRendererStateSets.h"
#include "scene/primitives/HvSpriteListNode.h"
#include "render/surfaces/HvSurface.h"
#include "scene/primitives/HvTriangleListNode.h"
#include "scene/particles/HvParticleAffector.h"

// atan(1) is a quarter of pi, so eight times it is a full turn: 0.785398 × 8 = 6.283185.
const float HvParticleSystemNode::kTwoPi = std::atan(1.0f) * 8.0f;

namespace {

// Shared by all nodes and null until SetModelNodeReader is called; a model chunk of the kModels
// kind is refused while it is null.
HvParticleSystemNode::ModelNodeReader sModelNodeReader = nullptr;
// Stays within 1..kMaxCapacity, because SetCapacityLimit is its one writer. Both stream readers
// test stored capacities against it, and Allocate scales the trail limit by it.
uint32_t sCapacityLimit = HvParticleSystemNode::kMaxCapacity;

// The keys of the parameter text, built at start-up.
const HvString kAlphaIn("alphaIn=");
// The closing "=" belongs to the key. FindKeyLine matches anywhere in the text, not just at a line
// start, so a new key must not occur inside another one; "colorRed=" is not found in
// "colorStartRed=", for instance.
const HvString kAlphaOut("alphaOut=");
const HvString kColorIn("colorIn=");
const HvString kColorOut("colorOut=");
const HvString kColorRed("colorRed=");
const HvString kColorGreen("colorGreen=");
const HvString kColorBlue("colorBlue=");
const HvString kColorAlpha("colorAlpha=");
const HvString kColorStartRed("colorStartRed=");
const HvString kColorStartGreen("colorStartGreen=");
const HvString kColorStartBlue("colorStartBlue=");
const HvString kColorStartAlpha("colorStartAlpha=");
const HvString kColorEndRed("colorEndRed=");
const HvString kColorEndGreen("colorEndGreen=");
const HvString kColorEndBlue("colorEndBlue=");
const HvString kColorEndAlpha("colorEndAlpha=");
const HvString kTrailMultiplier("trailMultiplier=");
const HvString kTrailDirectionChaos("trailDirectionChaos=");
const HvString kTrailInheritParentSpeed("trailInheritParentSpeed=");

// Stream sizes used to check stored counts before anything is allocated.
constexpr uint64_t kSpriteSlotBytes = 17 * 4 + 4; // four vec3, five floats, the tag
// Four vectors (48 bytes), angle, spin, age and life (16) and the tag (4) make 68. The model byte
// and the model itself come on top, so this is a lower bound, which is enough to reject absurd
// counts.
constexpr uint64_t kModelSlotBytes = 16 * 4 + 4;  // no base size
// Three vectors, the angle and four values: 9 + 1 + 4 = 14 floats, 56 bytes. A record's model is
// not counted.
constexpr uint64_t kSpawnRecordBytes = 14 * 4;
constexpr uint64_t kChunkParticleBytes = 14 * 4; // without the model's own form
// An entry of the other list consists of its type id alone, so four bytes is the least an entry
// can take.
constexpr uint64_t kAffectorEntryBytes = 4;

// Goes through a local array so that v keeps its old value when the stream runs short.
bool ReadVec(std::istream& in, HvVector3& v)
{
    float f[3];
    if (!HvReadFloats(in, f, 3)) return false;
    v = HvVector3(f[0], f[1], f[2]);
    return true;
}

void WriteVec(std::ostream& out, const HvVector3& v)
{
    const float f[3] = {v.x, v.y, v.z};
    HvWriteFloats(out, f, 3);
}

bool ReadColor(std::istream& in, HvColor& c)
{
    float f[4];
    if (!HvReadFloats(in, f, 4)) return false;
    c.Set(f[0], f[1], f[2], f[3]);
    return true;
}

void WriteColor(std::ostream& out, const HvColor& c)
{
    const float f[4] = {c.red, c.green, c.blue, c.alpha};
    HvWriteFloats(out, f, 4);
}

// Logs the reason and sets failbit, so that later reads from the same stream fail too. The result
// is false in all cases, which lets callers write "return Refuse(...)".
bool Refuse(std::istream& in, const char* what)
{
    HvLog::Line("HvParticleSystemNode: ", what);
    in.setstate(std::ios::failbit);
    return false;
}

// count entries of at least unitBytes each still fit in the stream.
bool Fits(std::istream& in, uint64_t count, uint64_t unitBytes) { return HvStreamHolds(in, count, unitBytes); }

// The one place that applies the ownership rule for affectors: a shared one belongs to someone
// else and is left alone. Null is accepted.
void DeleteAffector(HvParticleAffector* a)
{
    if (a && !a->shared) delete a;
}

} // namespace

// ------------------------------------------------------------ parameter text

bool FindKeyLine(const HvString& key, const HvString& text, HvString& line, uint32_t occurrence)
{
    // Finds the occurrence-th match of the key (0 is the first) and returns the text from the key
    // up to, but without, the line feed. On a miss, line is left untouched.
    const char* k = key.CStr();
    const char* t = text.CStr();
    const uint32_t n = key.Length();
    const uint32_t m = text.Length();
    // An empty key has no first character to compare and counts as not found.
    if (n == 0) return false;
    uint32_t hits = 0;
    for (uint32_t p = 0; p < m; ++p) {
        if (t[p] != k[0]) continue;
        // At least one character must follow the key: the text "alphaIn=" alone gives 0 + 8 >= 8
        // and no match. Later positions leave even less room, so the search ends here. The 64-bit
        // sum cannot wrap.
        if (uint64_t(p) + n >= m) return false;
        if (std::string_view(t + p, n) != std::string_view(k, n)) continue;
        // The counter goes up on each match, taken or not, so occurrence 1 skips the first match
        // and takes the second.
        if (hits++ != occurrence) continue;
        uint32_t end = p + n;
        while (end < m && t[end] != '\n') ++end;
        line = text.Mid(p, end - p);
        return true;
    }
    return false;
}

// A start at or past the end gives 0, so a key with nothing after its "=" on the line sets its
// field to 0 instead of leaving it alone.
float ParseKeyFloat(uint32_t start, const HvString& line)
{
    const std::string_view text(line.CStr(), line.Length());
    if (start >= text.size()) return 0.0f;
    return float(core::ParseDouble(text.substr(start)));
}

int32_t ParseKeyInt(uint32_t start, const HvString& line)
{
    const std::string_view text(line.CStr(), line.Length());
    if (start >= text.size()) return 0;
    return core::ParseInt(text.substr(start));
}

namespace {

// The value after the first "=" of the key's line; false when the key is absent.
bool KeyValue(const HvString& text, const HvString& key, HvString& line, uint32_t& start)
{
    // Shared by the float keys and the one integer key. The caller's line and start mean something
    // only when the result is true.
    if (!FindKeyLine(key, text, line, 0)) return false;
    uint32_t eq = 0;
    // For "alphaIn=0.25" the "=" stands at index 7, so start is 8 and the parser sees "0.25".
    start = line.FindChar(0, '=', eq) ? eq + 1 : line.Length();
    return true;
}

// A key that is absent leaves the field as it is, so the text needs to name only what differs from
// the values already set.
void ApplyFloat(const HvString& text, const HvString& key, float& field)
{
    HvString line;
    uint32_t start = 0;
    if (KeyValue(text, key, line, start)) field = ParseKeyFloat(start, line);
}

} // namespace

// ReadModelChunk calls this before Allocate, because trailMultiplier takes part in the trail
// capacity. Read does not call it: the full form stores the resulting fields themselves next to
// the text.
void HvParticleSystemNode::ApplyParamText()
{
    const HvString& t = paramText;
    ApplyFloat(t, kAlphaIn, alphaIn);
    ApplyFloat(t, kAlphaOut, alphaOut);
    ApplyFloat(t, kColorIn, colorIn);
    ApplyFloat(t, kColorOut, colorOut);
    ApplyFloat(t, kColorRed, color.red);
    ApplyFloat(t, kColorGreen, color.green);
    ApplyFloat(t, kColorBlue, color.blue);
    ApplyFloat(t, kColorAlpha, color.alpha);
    ApplyFloat(t, kColorStartRed, colorStart.red);
    ApplyFloat(t, kColorStartGreen, colorStart.green);
    ApplyFloat(t, kColorStartBlue, colorStart.blue);
    ApplyFloat(t, kColorStartAlpha, colorStart.alpha);
    ApplyFloat(t, kColorEndRed, colorEnd.red);
    ApplyFloat(t, kColorEndGreen, colorEnd.green);
    ApplyFloat(t, kColorEndBlue, colorEnd.blue);
    ApplyFloat(t, kColorEndAlpha, colorEnd.alpha);
    ApplyFloat(t, kTrailMultiplier, trailMultiplier);
    ApplyFloat(t, kTrailDirectionChaos, trailDirectionChaos);
    HvString line;
    uint32_t start = 0;
    // Any non-zero integer is stored as 1, so the field holds just 0 or 1 after this.
    if (KeyValue(t, kTrailInheritParentSpeed, line, start))
        trailInheritParentSpeed = ParseKeyInt(start, line) != 0 ? 1 : 0;
}

// ------------------------------------------------------- construction, owning

void HvParticleSystemNode::SetModelNodeReader(ModelNodeReader reader) { sModelNodeReader = reader; }
HvParticleSystemNode::ModelNodeReader HvParticleSystemNode::GetModelNodeReader() { return sModelNodeReader; }

// Values outside 1..kMaxCapacity, 0 included, restore the default kMaxCapacity. Nodes that are
// already allocated keep their size; the limit counts for later stream reads and trail
// allocations.
void HvParticleSystemNode::SetCapacityLimit(uint32_t limit)
{
    sCapacityLimit = limit >= 1 && limit <= kMaxCapacity ? limit : kMaxCapacity;
}
uint32_t HvParticleSystemNode::CapacityLimit() { return sCapacityLimit; }

HvParticleSystemNode::HvParticleSystemNode() { typeId = kTypeId; }

// ReleaseContents leaves the affector lists alone, since Allocate must be able to resize a system
// without losing its affectors. They need a call of their own here.
HvParticleSystemNode::~HvParticleSystemNode()
{
    ReleaseContents();
    DestroyAffectors();
}

void HvParticleSystemNode::DestroyRenderers()
{
    delete spriteRenderer;
    spriteRenderer = nullptr;
    delete triangleRenderer;
    triangleRenderer = nullptr;
}

// Empties each slot after destroying its holder, so a second call finds nothing to destroy. The
// slot count is clamped to the array.
void HvParticleSystemNode::DestroyModels(uint32_t slots)
{
    // A holder may hang a spawn record's model, which the record keeps.
    const size_t n = std::min<size_t>(slots, models.size());
    for (size_t i = 0; i < n; ++i) {
        DestroyModelHolder(models[i]);
        models[i] = nullptr;
    }
}

// Looks at the first spawnRecordCount records only, so whoever stores a model in a record must
// raise that count with it.
void HvParticleSystemNode::DestroySpawnModels()
{
    const size_t n = std::min<size_t>(spawnRecordCount, spawnRecords.size());
    for (size_t i = 0; i < n; ++i) {
        HvNode* model = spawnRecords[i].model;
        if (!model) continue;
        // A model emitted into a holder hangs under it: taken out first so
        // that it is destroyed once, here.
        if (HvNode* holder = HvNode::AsGroup(model->parent)) holder->RemoveChild(model);
        delete model;
        spawnRecords[i].model = nullptr;
    }
}

void HvParticleSystemNode::DestroyAffectors()
{
    // Deleting a value does not touch the list node, so n->next is still valid; the nodes
    // themselves go with Clear.
    for (auto* n = affectorsA.Begin(); n; n = n->next) DeleteAffector(n->value);
    affectorsA.Clear();
    for (auto* n = affectorsB.Begin(); n; n = n->next) DeleteAffector(n->value);
    affectorsB.Clear();
}

// Empties everything that Allocate sizes, but leaves capacity, trailCapacity, liveCount and
// trailCount as they are. A caller that goes on using the node must set them anew, as Allocate and
// TakeStateFrom do.
void HvParticleSystemNode::ReleaseContents()
{
    // Comes before the holders are destroyed, because it reads each model's parent to take the
    // model out of its holder.
    DestroySpawnModels();
    // Slots past liveCount are empty (a removed particle's slot is cleared),
    // so every slot is looked at.
    DestroyModels(uint32_t(models.size()));
    DestroyRenderers();
    positions.clear();
    velocities.clear();
    rotations.clear();
    spins.clear();
    ages.clear();
    lifeTimes.clear();
    baseSizes.clear();
    particleTags.clear();
    previousPositions.clear();
    trailPositions.clear();
    trailVelocities.clear();
    trailRotations.clear();
    trailSpins.clear();
    trailAges.clear();
    trailLifeTimes.clear();
    trailBaseSizes.clear();
    trailTags.clear();
    trailPreviousPositions.clear();
    models.clear();
    modelCount = 0;
    spawnRecords.clear();
    spawnRecordCount = 0;
}

namespace {

// (lifeVariance + lifeTime) × trailMultiplier × count × 15, truncated, kept
// within [0, limit]: NaN and negative products give 0, huge ones the limit.
uint32_t TrailCapacityOf(float lifeVariance, float lifeTime, float multiplier, uint32_t count, uint32_t limit)
{
    // Example: variance 0.5, life 1.5, multiplier 2 and count 10 give 2 × 2 × 10 × 15 = 600 trail
    // slots, or 500 if the limit is 500.
    const float perParticle = (lifeVariance + lifeTime) * multiplier;
    const double product = double(perParticle * float(count)) * 15.0;
    if (!(product > 0.0)) return 0; // NaN, zero and negative
    // Compared before the cast, since converting a double too large for uint32_t is undefined
    // behaviour. Infinity ends here as well.
    if (product >= double(limit)) return limit;
    return uint32_t(product);
}

} // namespace

// Drops all old contents and gives each per-particle array exactly count slots; the slot loops
// index up to capacity without further checks and rely on that. particleKind, rendererKind, the
// life times and trailMultiplier must be set beforehand. The count is not tested against the
// capacity limit here; the stream readers do that.
void HvParticleSystemNode::Allocate(uint32_t count)
{
    ReleaseContents();
    capacity = count;
    liveCount = 0;
    positions.resize(count);
    velocities.resize(count);
    rotations.resize(count);
    spins.resize(count);
    ages.resize(count);
    lifeTimes.resize(count);
    baseSizes.resize(count);
    particleTags.resize(count);
    previousPositions.resize(count);
    trailCount = 0;
    trailCapacity = 0;
    // For the other kinds the trail arrays stay empty and trailCapacity stays 0.
    if (particleKind == kTrailParticleKind) {
        // A lowered capacity limit lowers the trail limit in proportion (the
        // default keeps kMaxTrailCapacity).
        const uint32_t trailLimit = kMaxTrailCapacity / kMaxCapacity * sCapacityLimit;
        trailCapacity = TrailCapacityOf(lifeVariance, lifeTime, trailMultiplier, count, trailLimit);
        trailPositions.resize(trailCapacity);
        trailVelocities.resize(trailCapacity);
        trailRotations.resize(trailCapacity);
        trailSpins.resize(trailCapacity);
        trailAges.resize(trailCapacity);
        trailLifeTimes.resize(trailCapacity);
        trailBaseSizes.resize(trailCapacity);
        trailTags.resize(trailCapacity);
        trailPreviousPositions.resize(trailCapacity);
    }
    // The records exist but spawnRecordCount is still 0 from ReleaseContents, so none of them
    // counts as filled yet.
    spawnRecords.resize(count);
    // Only the model kind has holder slots. They start as null, meaning no holder, and loops over
    // models skip such slots.
    if (rendererKind == kModels) {
        modelCount = count;
        models.assign(count, nullptr);
    }
}

// Common part of both attach methods: drops the old renderer and all holders and resets the live
// counts, while the particle arrays and capacity stay. A null renderer is allowed and just leaves
// the node without one.
void HvParticleSystemNode::ClearForRenderer(HvTransformNode* renderer)
{
    // A renderer attached again is kept, not destroyed.
    if (renderer && renderer == spriteRenderer) spriteRenderer = nullptr;
    if (renderer && renderer == triangleRenderer) triangleRenderer = nullptr;
    DestroyRenderers();
    DestroyModels(uint32_t(models.size()));
    models.clear();
    modelCount = 0;
    if (renderer) {
        renderer->parent = this;
        renderer->cullTest = 0;
    }
    // The new renderer starts with no live particles, whatever the arrays still hold.
    liveCount = 0;
    trailCount = 0;
}

// The node owns the renderer from here on and deletes it in DestroyRenderers.
void HvParticleSystemNode::AttachSpriteRenderer(HvSpriteListNode* renderer)
{
    ClearForRenderer(renderer);
    // Stored after the clearing: when the same renderer is attached again, ClearForRenderer has
    // set the pointer to null to spare it, and this line puts it back.
    spriteRenderer = renderer;
}

void HvParticleSystemNode::AttachTriangleRenderer(HvTriangleListNode* renderer)
{
    ClearForRenderer(renderer);
    triangleRenderer = renderer;
}

void HvParticleSystemNode::SetDirection(float x, float y, float z)
{
    direction = HvVector3(x, y, z) * HvFastInvSqrt(x * x + y * y + z * z);
    // Chooses two coordinate axes as U and V from the largest component, compared with its sign
    // and not by magnitude. (0, 0, 2) takes the second branch: U is the x axis, V the y axis. (1,
    // 0, 0) takes the first: U is y, V is z. If x and z tie above y, the first branch wins.
    if (x >= z && x > y) {
        directionU = HvVector3(0, 1, 0);
        directionV = HvVector3(0, 0, 1);
    } else if (z > x && z > y) {
        directionU = HvVector3(1, 0, 0);
        directionV = HvVector3(0, 1, 0);
    } else {
        directionU = HvVector3(0, 0, 1);
        directionV = HvVector3(1, 0, 0);
    }
}

bool HvParticleSystemNode::SetSpawnRecord(uint32_t index, const HvVector3& position, const HvVector3& axis,
                                          float angle, const HvVector3& dir, float a, float b, float c, float d)
{
    // The bound is the array's size, which is the capacity after Allocate but the stored record
    // count after Read.
    if (index >= spawnRecords.size()) {
        HvLog::Line("HvParticleSystemNode: spawn record ", index, " of ", uint32_t(spawnRecords.size()));
        return false;
    }
    // Sets the placement and values only; a model the record already holds stays in it.
    HvSpawnRecord& r = spawnRecords[index];
    r.position = position;
    r.axis = axis;
    r.angle = angle;
    r.direction = dir;
    r.values[0] = a;
    r.values[1] = b;
    r.values[2] = c;
    r.values[3] = d;
    return true;
}

// Copies plain fields only, and among them capacity and the live counts without the arrays they
// describe. The caller must make the arrays fit: CopyFrom allocates, TakeStateFrom moves them
// over, ReadModelChunk zeroes the counts. A new parameter must be added here too, or it gets lost
// in copies and in both stream readers.
void HvParticleSystemNode::CopyParameters(const HvParticleSystemNode& o)
{
    rendererKind = o.rendererKind;
    directionStyle = o.directionStyle;
    paramText = o.paramText;
    capacity = o.capacity;
    liveCount = o.liveCount;
    trailCapacity = o.trailCapacity;
    trailCount = o.trailCount;
    sampleInterval = o.sampleInterval;
    lastSampleTime = o.lastSampleTime;
    boundScale = o.boundScale;
    emitWidth = o.emitWidth;
    emitHeight = o.emitHeight;
    reserved1 = o.reserved1;
    speed = o.speed;
    speedVariance = o.speedVariance;
    sizeIn = o.sizeIn;
    sizeOut = o.sizeOut;
    alphaIn = o.alphaIn;
    alphaOut = o.alphaOut;
    colorIn = o.colorIn;
    colorOut = o.colorOut;
    color = o.color;
    colorStart = o.colorStart;
    colorEnd = o.colorEnd;
    lifeTime = o.lifeTime;
    lifeVariance = o.lifeVariance;
    size = o.size;
    sizeVariance = o.sizeVariance;
    reserved2 = o.reserved2;
    emitContinuously = o.emitContinuously;
    useFixedAxis = o.useFixedAxis;
    fixedAxis = o.fixedAxis;
    reserved3 = o.reserved3;
    direction = o.direction;
    directionU = o.directionU;
    directionV = o.directionV;
    jitterDirection = o.jitterDirection;
    directionMode = o.directionMode;
    thetaCentre = o.thetaCentre;
    thetaRange = o.thetaRange;
    phiCentre = o.phiCentre;
    phiRange = o.phiRange;
    spinPeriod = o.spinPeriod;
    spinVariance = o.spinVariance;
    reserved4 = o.reserved4;
    reserved5 = o.reserved5;
    reserved6 = o.reserved6;
    particleKind = o.particleKind;
    reserved7 = o.reserved7;
    trailMultiplier = o.trailMultiplier;
    trailDirectionChaos = o.trailDirectionChaos;
    trailInheritParentSpeed = o.trailInheritParentSpeed;
    simStart = o.simStart;
    simEnd = o.simEnd;
    reserved8 = o.reserved8;
    emitStart = o.emitStart;
    emitEnd = o.emitEnd;
    reserved9 = o.reserved9;
}

void HvParticleSystemNode::CopyFrom(const HvParticleSystemNode& other)
{
    // Copying a system onto itself would destroy what it copies.
    if (&other == this) return;
    HvKeyframeController::CopyFrom(other);
    HvTransformNode::operator=(other);
    // Set again after the base assignment, so the node carries this class's id whatever the
    // assignment brought.
    typeId = kTypeId;
    random = other.random;
    CopyParameters(other);
    // Follows CopyParameters because it sizes by the copied kinds and life times. It also sets
    // liveCount back to 0.
    Allocate(other.capacity);
    // Only the model kind takes over per-particle state and clones of the holders. The other two
    // kinds clone their renderer, and attaching it leaves the copy with no live particles.
    if (rendererKind == kModels) {
        for (uint32_t i = 0; i < capacity; ++i) {
            positions[i] = other.positions[i];
            previousPositions[i] = other.previousPositions[i];
            rotations[i] = other.rotations[i];
            velocities[i] = other.velocities[i];
            spins[i] = other.spins[i];
            ages[i] = other.ages[i];
            lifeTimes[i] = other.lifeTimes[i];
            particleTags[i] = other.particleTags[i];
            if (i < other.models.size() && other.models[i] && i < models.size()) {
                HvNode* copy = HvNode::Clone(*other.models[i]);
                // The clone must point to its new owner, not to the system it was copied from.
                copy->parent = this;
                models[i] = copy;
            }
        }
        // Allocate zeroed the count; here each of the copied slots counts as live.
        liveCount = capacity;
    } else if (rendererKind == kSprites && other.spriteRenderer) {
        AttachSpriteRenderer(other.spriteRenderer->Clone());
    } else if (rendererKind == kTriangles && other.triangleRenderer) {
        AttachTriangleRenderer(other.triangleRenderer->Clone());
    }
    // The lists are replaced: owned affectors of this node go first.
    DestroyAffectors();
    // Copied along with the list because WriteAffectorList writes an empty list when this count is
    // 0.
    savedAffectorCountA = other.savedAffectorCountA;
    for (auto* n = other.affectorsA.Begin(); n; n = n->next) {
        HvParticleAffector* a = n->value;
        if (!a) continue;
        // A shared affector is entered by pointer and then hangs in both systems; an owned one is
        // cloned, so that each system deletes its own. An owned affector whose id is not a force
        // id is left out.
        if (a->shared) affectorsA.Append(a);
        else if (HvParticleAffector::IsForceType(a->typeId)) affectorsA.Append(a->Clone().release());
    }
    savedAffectorCountB = other.savedAffectorCountB;
    for (auto* n = other.affectorsB.Begin(); n; n = n->next) {
        HvParticleAffector* a = n->value;
        if (!a) continue;
        if (a->shared) affectorsB.Append(a);
        else if (HvParticleAffector::IsColliderType(a->typeId)) affectorsB.Append(a->Clone().release());
    }
}

// ---------------------------------------------------------------- committing

void HvParticleSystemNode::TakeStateFrom(HvParticleSystemNode& f)
{
    // Last step of both readers: this node's contents go first, then f's are taken over. f must be
    // another node. The transform and the random generator are not taken; Read and ReadModelChunk
    // set the transform themselves.
    ReleaseContents();
    DestroyAffectors();
    CopyParameters(f);
    // Exchanged for null because f's destructor would otherwise delete the renderer that this node
    // now owns.
    spriteRenderer = std::exchange(f.spriteRenderer, nullptr);
    triangleRenderer = std::exchange(f.triangleRenderer, nullptr);
    positions = std::move(f.positions);
    velocities = std::move(f.velocities);
    rotations = std::move(f.rotations);
    spins = std::move(f.spins);
    ages = std::move(f.ages);
    lifeTimes = std::move(f.lifeTimes);
    baseSizes = std::move(f.baseSizes);
    particleTags = std::move(f.particleTags);
    previousPositions = std::move(f.previousPositions);
    trailPositions = std::move(f.trailPositions);
    trailVelocities = std::move(f.trailVelocities);
    trailRotations = std::move(f.trailRotations);
    trailSpins = std::move(f.trailSpins);
    trailAges = std::move(f.trailAges);
    trailLifeTimes = std::move(f.trailLifeTimes);
    trailBaseSizes = std::move(f.trailBaseSizes);
    trailTags = std::move(f.trailTags);
    trailPreviousPositions = std::move(f.trailPreviousPositions);
    modelCount = std::exchange(f.modelCount, 0);
    models = std::move(f.models);
    // A moved-from vector is valid but its contents are unspecified, so it is cleared explicitly;
    // a pointer left behind would be destroyed twice. The spawn records are treated the same way.
    f.models.clear();
    spawnRecordCount = std::exchange(f.spawnRecordCount, 0);
    spawnRecords = std::move(f.spawnRecords);
    f.spawnRecords.clear();
    savedAffectorCountA = f.savedAffectorCountA;
    savedAffectorCountB = f.savedAffectorCountB;
    for (auto* n = f.affectorsA.Begin(); n; n = n->next) affectorsA.Append(n->value);
    for (auto* n = f.affectorsB.Begin(); n; n = n->next) affectorsB.Append(n->value);
    // Clearing the lists does not delete the affectors, so they pass to this node and f's
    // destructor finds nothing.
    f.affectorsA.Clear();
    f.affectorsB.Clear();
    lastEmitterRotation = f.lastEmitterRotation;
    lastEmitterPosition = f.lastEmitterPosition;
    lastTime = f.lastTime;
    carriedTime = f.carriedTime;
    carriedCount = f.carriedCount;
    boundsDirty = f.boundsDirty;
    moveParticles = f.moveParticles;
    rotateParticles = f.rotateParticles;
    scaleParticles = f.scaleParticles;
    colorParticles = f.colorParticles;
    // The controller comes from f as well, so a reader must place the controller it has read into
    // f before calling this.
    HvKeyframeController::operator=(static_cast<const HvKeyframeController&>(f));
    // The parents still point to f, which the readers destroy right afterwards, so they are turned
    // to this node.
    if (spriteRenderer) spriteRenderer->parent = this;
    if (triangleRenderer) triangleRenderer->parent = this;
    for (HvNode* m : models)
        if (m) m->parent = this;
}

// ------------------------------------------------------------ the parameters

bool HvParticleSystemNode::ReadParameters(std::istream& in)
{
    // Reads the fields in exactly the order WriteParameters writes them; the two must change
    // together. A short stream can leave part of the fields set, which does no harm because Read
    // calls this on its temporary node.
    float a[12];
    if (!ReadLE(in, rendererKind) || !ReadLE(in, directionStyle) || !HvString::Read(in, paramText) ||
        !HvReadFloats(in, a, 12))
        return false;
    sampleInterval = a[0];
    lastSampleTime = a[1];
    boundScale = a[2];
    emitWidth = a[3];
    emitHeight = a[4];
    reserved1 = a[5];
    speed = a[6];
    speedVariance = a[7];
    sizeIn = a[8];
    sizeOut = a[9];
    alphaIn = a[10];
    alphaOut = a[11];
    float life[5];
    if (!ReadLE(in, colorIn) || !ReadLE(in, colorOut) || !ReadColor(in, color) || !ReadColor(in, colorStart) ||
        !ReadColor(in, colorEnd) || !HvReadFloats(in, life, 5) || !ReadLE(in, emitContinuously))
        return false;
    lifeTime = life[0];
    lifeVariance = life[1];
    size = life[2];
    sizeVariance = life[3];
    reserved2 = life[4];
    float angles[9];
    if (!ReadLE(in, useFixedAxis) || !ReadVec(in, fixedAxis) || !ReadLE(in, reserved3) || !ReadVec(in, direction) ||
        !ReadVec(in, directionU) || !ReadVec(in, directionV) || !ReadLE(in, jitterDirection) ||
        !ReadLE(in, directionMode) || !HvReadFloats(in, angles, 9))
        return false;
    thetaCentre = angles[0];
    thetaRange = angles[1];
    phiCentre = angles[2];
    phiRange = angles[3];
    spinPeriod = angles[4];
    spinVariance = angles[5];
    reserved4 = angles[6];
    reserved5 = angles[7];
    reserved6 = angles[8];
    float window[5];
    if (!ReadLE(in, particleKind) || !ReadLE(in, reserved7) || !ReadLE(in, trailMultiplier) ||
        !ReadLE(in, trailDirectionChaos) || !ReadLE(in, trailInheritParentSpeed) || !HvReadFloats(in, window, 5) ||
        !ReadLE(in, reserved9))
        return false;
    simStart = window[0];
    simEnd = window[1];
    reserved8 = window[2];
    emitStart = window[3];
    emitEnd = window[4];
    return true;
}

void HvParticleSystemNode::WriteParameters(std::ostream& out) const
{
    WriteLE(out, rendererKind);
    WriteLE(out, directionStyle);
    HvString::Write(out, paramText);
    // These fourteen floats are the twelve that ReadParameters takes as one block plus colorIn and
    // colorOut, which it reads singly. The bytes are the same.
    for (float v : {sampleInterval, lastSampleTime, boundScale, emitWidth, emitHeight, reserved1, speed,
                    speedVariance, sizeIn, sizeOut, alphaIn, alphaOut, colorIn, colorOut})
        WriteLE(out, v);
    WriteColor(out, color);
    WriteColor(out, colorStart);
    WriteColor(out, colorEnd);
    for (float v : {lifeTime, lifeVariance, size, sizeVariance, reserved2}) WriteLE(out, v);
    WriteLE(out, emitContinuously);
    WriteLE(out, useFixedAxis);
    WriteVec(out, fixedAxis);
    WriteLE(out, reserved3);
    WriteVec(out, direction);
    WriteVec(out, directionU);
    WriteVec(out, directionV);
    WriteLE(out, jitterDirection);
    WriteLE(out, directionMode);
    for (float v : {thetaCentre, thetaRange, phiCentre, phiRange, spinPeriod, spinVariance, reserved4, reserved5,
                    reserved6})
        WriteLE(out, v);
    WriteLE(out, particleKind);
    WriteLE(out, reserved7);
    WriteLE(out, trailMultiplier);
    WriteLE(out, trailDirectionChaos);
    WriteLE(out, trailInheritParentSpeed);
    for (float v : {simStart, simEnd, reserved8, emitStart, emitEnd}) WriteLE(out, v);
    WriteLE(out, reserved9);
}

// ------------------------------------------------------------ particle slots

namespace {

// References to one set of a node's arrays, so that ReadSlot and WriteSlot serve both the live
// particles and the trail.
struct SlotArrays {
    std::vector<HvVector3>& positions;
    std::vector<HvVector3>& previous;
    std::vector<HvVector3>& velocities;
    std::vector<HvParticleRotation>& rotations;
    std::vector<float>& spins;
    std::vector<float>& ages;
    std::vector<float>& lives;
    std::vector<float>* baseSizes; // null: not in the form
    std::vector<uint32_t>& tags;
};

// The slot must exist in all the arrays. The order is position, previous position, velocity, axis,
// angle, spin, age, life, base size if present, tag: 72 bytes with the base size, 68 without. The
// slot size constants above must follow a change here.
bool ReadSlot(std::istream& in, const SlotArrays& s, size_t i)
{
    float f[2];
    if (!ReadVec(in, s.positions[i]) || !ReadVec(in, s.previous[i]) || !ReadVec(in, s.velocities[i]) ||
        !ReadVec(in, s.rotations[i].axis) || !ReadLE(in, s.rotations[i].angle) || !ReadLE(in, s.spins[i]) ||
        !HvReadFloats(in, f, 2))
        return false;
    s.ages[i] = f[0];
    s.lives[i] = f[1];
    if (s.baseSizes && !ReadLE(in, (*s.baseSizes)[i])) return false;
    return ReadLE(in, s.tags[i]);
}

void WriteSlot(std::ostream& out, const SlotArrays& s, size_t i)
{
    WriteVec(out, s.positions[i]);
    WriteVec(out, s.previous[i]);
    WriteVec(out, s.velocities[i]);
    WriteVec(out, s.rotations[i].axis);
    for (float v : {s.rotations[i].angle, s.spins[i], s.ages[i], s.lives[i]}) WriteLE(out, v);
    if (s.baseSizes) WriteLE(out, (*s.baseSizes)[i]);
    WriteLE(out, s.tags[i]);
}

} // namespace

bool HvParticleSystemNode::ReadSlots(std::istream& in, bool withBaseSize, bool withModelByte)
{
    const SlotArrays s{positions, previousPositions, velocities, rotations, spins,
                       ages,      lifeTimes,         withBaseSize ? &baseSizes : nullptr, particleTags};
    // Reads all capacity slots and not just the live ones, as WriteSlots writes them all.
    for (uint32_t i = 0; i < capacity; ++i) {
        if (!ReadSlot(in, s, i)) return false;
        if (!withModelByte) continue;
        uint8_t has = 0;
        if (!ReadLE(in, has)) return false;
        // A zero byte means that the slot has no holder, and its pointer stays null.
        if (!has) continue;
        auto model = std::make_unique<HvNode>();
        if (!model->Read(in)) return Refuse(in, "a particle's model node does not read");
        model->parent = this;
        // Ownership passes to the slot only if there is one; otherwise the unique_ptr deletes the
        // model at the end of the pass.
        if (i < models.size()) models[i] = model.release();
    }
    return true;
}

bool HvParticleSystemNode::WriteSlots(std::ostream& out, bool withBaseSize, bool withModelByte) const
{
    auto& self = const_cast<HvParticleSystemNode&>(*this); // the view is only read
    const SlotArrays s{self.positions, self.previousPositions, self.velocities, self.rotations, self.spins,
                       self.ages,      self.lifeTimes,         withBaseSize ? &self.baseSizes : nullptr,
                       self.particleTags};
    for (uint32_t i = 0; i < capacity; ++i) {
        WriteSlot(out, s, i);
        if (!withModelByte) continue;
        // A missing holder is written as a 0 byte with nothing after it. False can come only from
        // a model that fails to write, so a call without model bytes always returns true.
        const HvNode* model = i < models.size() ? models[i] : nullptr;
        WriteLE(out, uint8_t(model ? 1 : 0));
        if (model && !model->Write(out)) return false;
    }
    return true;
}

bool HvParticleSystemNode::ReadTrailSlots(std::istream& in)
{
    const SlotArrays s{trailPositions, trailPreviousPositions, trailVelocities, trailRotations, trailSpins,
                       trailAges,      trailLifeTimes,         &trailBaseSizes, trailTags};
    // trailCapacity is not in the stream: Allocate works it out from the stored life times,
    // multiplier and capacity, and that decides how many slots are read here.
    for (uint32_t i = 0; i < trailCapacity; ++i)
        if (!ReadSlot(in, s, i)) return false;
    return true;
}

void HvParticleSystemNode::WriteTrailSlots(std::ostream& out) const
{
    auto& self = const_cast<HvParticleSystemNode&>(*this);
    const SlotArrays s{self.trailPositions, self.trailPreviousPositions, self.trailVelocities, self.trailRotations,
                       self.trailSpins,     self.trailAges,              self.trailLifeTimes,  &self.trailBaseSizes,
                       self.trailTags};
    for (uint32_t i = 0; i < trailCapacity; ++i) WriteSlot(out, s, i);
}

bool HvParticleSystemNode::ReadSpawnRecords(std::istream& in, bool withModels)
{
    uint32_t count = 0;
    if (!ReadLE(in, count)) return false;
    // Tested before the vector is built, so a bad count cannot cause a large allocation. With 100
    // records, at least 5600 bytes must remain.
    if (count > capacity || !Fits(in, count, kSpawnRecordBytes))
        return Refuse(in, "more spawn records than the capacity or the stream holds");
    // Read replaces the record array by one of the stored count.
    std::vector<HvSpawnRecord> records(count);
    spawnRecords.swap(records);
    // Set before any model is read: if a later record fails, the node's destructor goes by this
    // count and still finds the models read so far.
    spawnRecordCount = count;
    for (HvSpawnRecord& r : spawnRecords) {
        if (!ReadVec(in, r.position) || !ReadVec(in, r.direction) || !ReadVec(in, r.axis) || !ReadLE(in, r.angle) ||
            !HvReadFloats(in, r.values, 4))
            return false;
        if (!withModels) continue;
        auto model = std::make_unique<HvNode>();
        if (!model->Read(in)) return Refuse(in, "a spawn record's model node does not read");
        r.model = model.release();
    }
    return true;
}

bool HvParticleSystemNode::WriteSpawnRecords(std::ostream& out, bool withModels) const
{
    // Writes the filled records, not the whole array; the smaller of the two counts keeps the loop
    // inside it.
    const uint32_t count = std::min<uint32_t>(spawnRecordCount, uint32_t(spawnRecords.size()));
    WriteLE(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        const HvSpawnRecord& r = spawnRecords[i];
        WriteVec(out, r.position);
        WriteVec(out, r.direction);
        WriteVec(out, r.axis);
        WriteLE(out, r.angle);
        HvWriteFloats(out, r.values, 4);
        // The model is used without a null test, because Write has already turned away a kModels
        // node whose counted records lack one.
        if (withModels && !r.model->Write(out)) return false;
    }
    return true;
}

// ---------------------------------------------------------------- affectors

namespace {

// count, then per entry the type id and, for the list's own ids, the
// affector. A type id of the other list is skipped; one of no list ends the
// read, since the rest cannot be followed.
bool ReadAffectorList(std::istream& in, bool forceList, uint32_t& savedCount, HvPtrList<HvParticleAffector>& list)
{
    uint32_t count = 0;
    if (!ReadLE(in, count)) return false;
    if (!Fits(in, count, kAffectorEntryBytes)) return Refuse(in, "more affectors than the stream holds");
    // Keeps the count as stored, skipped entries included, so it can be larger than the list.
    savedCount = count;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t id = 0;
        if (!ReadLE(in, id)) return false;
        const bool mine = forceList ? HvParticleAffector::IsForceType(id) : HvParticleAffector::IsColliderType(id);
        const bool other = forceList ? HvParticleAffector::IsColliderType(id) : HvParticleAffector::IsForceType(id);
        // Nothing but the id is stored for such an entry, so the next entry follows at once and no
        // bytes need skipping.
        if (other) continue;
        std::unique_ptr<HvParticleAffector> a = mine ? HvParticleAffector::Create(id) : nullptr;
        if (!a) {
            HvLog::Line("HvParticleSystemNode: unknown affector type ", id);
            in.setstate(std::ios::failbit);
            return false;
        }
        // Marks the affector as part of the stream form; without it WriteAffectorList would leave
        // it out next time.
        a->persistent = 1;
        if (!a->Read(in)) return false;
        list.Append(a.release());
    }
    return true;
}

// savedCount works as a switch, not as the number written: at 0 an empty list goes out whatever
// the node holds, otherwise the persistent entries are counted. Five affectors with two persistent
// and a savedCount of 3 write a count of 2.
void WriteAffectorList(std::ostream& out, uint32_t savedCount, const HvPtrList<HvParticleAffector>& list)
{
    uint32_t count = 0;
    if (savedCount != 0)
        for (auto* n = list.Begin(); n; n = n->next)
            if (n->value && n->value->persistent) ++count;
    WriteLE(out, count);
    if (count == 0) return;
    for (auto* n = list.Begin(); n; n = n->next) {
        if (!n->value || !n->value->persistent) continue;
        WriteLE(out, n->value->typeId);
        n->value->Write(out);
    }
}

} // namespace

// ------------------------------------------------------- full-state stream form

bool HvParticleSystemNode::Read(std::istream& in)
{
    // The base parts are read into separate structures and the rest into a temporary node, so each
    // early return leaves this node unchanged and lets the temporary free what it had read.
    Header header;
    GraphFields graph;
    TransformFields transform;
    if (!ReadHeader(in, header) || !ReadGraphFields(in, graph) || !ReadTransformFields(in, transform)) return false;
    HvKeyframeController controller;
    if (!controller.HvKeyframeController::Read(in)) return false;

    auto f = std::make_unique<HvParticleSystemNode>();
    if (!f->ReadParameters(in)) return false;
    uint32_t cap = 0, live = 0, trails = 0;
    if (!ReadLE(in, cap) || !ReadLE(in, live) || !ReadLE(in, trails)) return false;
    // An unknown renderer kind has no slots in the stream, so it counts 0 bytes per slot and just
    // the capacity limit applies.
    const uint64_t slotBytes = f->rendererKind == kSprites ? kSpriteSlotBytes
                               : f->rendererKind == kModels || f->rendererKind == kTriangles ? kModelSlotBytes
                                                                                               : 0;
    // Must come before Allocate: a sprite system of 1000 slots, for example, needs at least 72000
    // bytes left in the stream.
    if (cap > sCapacityLimit || !Fits(in, cap, slotBytes))
        return Refuse(in, "a capacity beyond the limit or the stream");
    f->Allocate(cap);
    // Can be tested only now, since Allocate is what works out trailCapacity. It also zeroes both
    // counts, so they are stored after it.
    if (live > cap || trails > f->trailCapacity) return Refuse(in, "more live particles than slots");
    f->liveCount = live;
    f->trailCount = trails;
    if (!f->ReadRenderers(in)) return false;
    if (!ReadAffectorList(in, true, f->savedAffectorCountA, f->affectorsA) ||
        !ReadAffectorList(in, false, f->savedAffectorCountB, f->affectorsB))
        return false;
    float rotation[9];
    if (!HvReadFloats(in, rotation, 9) || !ReadVec(in, f->lastEmitterPosition) || !ReadLE(in, f->lastTime) ||
        !ReadLE(in, f->carriedTime) || !ReadLE(in, f->carriedCount) || !ReadLE(in, f->boundsDirty) ||
        !ReadLE(in, f->moveParticles) || !ReadLE(in, f->rotateParticles) || !ReadLE(in, f->scaleParticles) ||
        !ReadLE(in, f->colorParticles))
        return false;
    std::copy(rotation, rotation + 9, f->lastEmitterRotation.m);

    // All reading is done; from here on no step returns false, so the node changes as a whole.
    Commit(header);
    typeId = kTypeId;
    CommitGraphFields(graph);
    CommitTransformFields(transform);
    // Put into f because TakeStateFrom copies the controller from there.
    static_cast<HvKeyframeController&>(*f) = controller;
    TakeStateFrom(*f);
    return true;
}

bool HvParticleSystemNode::ReadRenderers(std::istream& in)
{
    // Runs on the temporary node, after Allocate. Each kind must read its parts in the order in
    // which Write puts them out.
    switch (rendererKind) {
    case kSprites: {
        auto r = std::make_unique<HvSpriteListNode>();
        if (!r->Read(in)) return Refuse(in, "the sprite renderer does not read");
        // The simulation writes one record per slot: never fewer records.
        const uint32_t n = particleKind == kTrailParticleKind ? trailCapacity : capacity;
        if (r->sprites.size() < n) {
            // The renderer grows to one record per slot, but the number of active sprites remains
            // the one that was read.
            const uint32_t active = r->activeSpriteCount;
            r->SetSpriteCount(n);
            r->activeSpriteCount = active;
        }
        r->parent = this;
        r->cullTest = 0;
        // Handed to the node before the slots are read, so that the node's destructor frees the
        // renderer if one of them fails.
        spriteRenderer = r.release();
        if (!ReadSlots(in, true, false)) return false;
        if (particleKind == kTrailParticleKind && !ReadTrailSlots(in)) return false;
        return ReadSpawnRecords(in, false);
    }
    case kModels:
        return ReadSlots(in, false, true) && ReadSpawnRecords(in, true);
    case kTriangles: {
        auto r = std::make_unique<HvTriangleListNode>();
        if (!r->Read(in)) return Refuse(in, "the triangle renderer does not read");
        // One triangle of three vertices per slot, as the simulation writes them.
        if (r->triangles.size() < capacity) {
            const uint32_t active = r->activeTriangleCount;
            r->SetTriangleCount(capacity);
            r->activeTriangleCount = active;
        }
        // Computed in 64 bits so that the comparison cannot wrap; 100 slots need 300 vertices.
        if (r->vertices.size() < 3 * uint64_t(capacity)) r->SetVertexCount(3 * capacity);
        r->parent = this;
        r->cullTest = 0;
        triangleRenderer = r.release();
        return ReadSlots(in, false, false) && ReadSpawnRecords(in, false);
    }
    // An unknown kind has neither renderer nor slots in the stream. Write leaves them out in the
    // same way, so the affector lists follow directly.
    default:
        return true;
    }
}

bool HvParticleSystemNode::Write(std::ostream& out) const
{
    // These tests come before the first byte, so a node that lacks a required part writes nothing
    // at all instead of a broken piece.
    if (rendererKind == kSprites && !spriteRenderer) {
        HvLog::Line("HvParticleSystemNode: \"", name.CStr(), "\" has no sprite renderer to write");
        return false;
    }
    if (rendererKind == kTriangles && !triangleRenderer) {
        HvLog::Line("HvParticleSystemNode: \"", name.CStr(), "\" has no triangle renderer to write");
        return false;
    }
    if (rendererKind == kModels)
        for (uint32_t i = 0; i < spawnRecordCount && i < spawnRecords.size(); ++i)
            if (!spawnRecords[i].model) {
                HvLog::Line("HvParticleSystemNode: spawn record ", i, " of \"", name.CStr(), "\" has no model");
                return false;
            }
    if (!HvTransformNode::Write(out)) return false;
    HvKeyframeController::Write(out);
    WriteParameters(out);
    // These three counts must precede the renderer part: Read allocates by the capacity before it
    // can take in any slot.
    WriteLE(out, capacity);
    WriteLE(out, liveCount);
    WriteLE(out, trailCount);
    switch (rendererKind) {
    case kSprites:
        if (!spriteRenderer->Write(out)) return false;
        WriteSlots(out, true, false);
        if (particleKind == kTrailParticleKind) WriteTrailSlots(out);
        if (!WriteSpawnRecords(out, false)) return false;
        break;
    case kModels:
        if (!WriteSlots(out, false, true) || !WriteSpawnRecords(out, true)) return false;
        break;
    case kTriangles:
        if (!triangleRenderer->Write(out)) return false;
        WriteSlots(out, false, false);
        if (!WriteSpawnRecords(out, false)) return false;
        break;
    default:
        break;
    }
    WriteAffectorList(out, savedAffectorCountA, affectorsA);
    WriteAffectorList(out, savedAffectorCountB, affectorsB);
    HvWriteFloats(out, lastEmitterRotation.m, 9);
    WriteVec(out, lastEmitterPosition);
    WriteLE(out, lastTime);
    WriteLE(out, carriedTime);
    WriteLE(out, carriedCount);
    for (uint8_t v : {boundsDirty, moveParticles, rotateParticles, scaleParticles, colorParticles}) WriteLE(out, v);
    return static_cast<bool>(out);
}

// ------------------------------------------------------------------ chunk 51

bool HvParticleSystemNode::ReadModelChunk(std::istream& in, void* context, uint32_t version)
{
    float matrix[12];
    if (!HvReadFloats(in, matrix, 12)) return false;
    // Begins as a copy of this node's controller, so what ReadShort does not set keeps its present
    // value.
    HvKeyframeController controller = *this;
    if (!controller.HvKeyframeController::ReadShort(in)) return false;

    // Fields the chunk does not hold keep this node's values.
    auto f = std::make_unique<HvParticleSystemNode>();
    f->CopyParameters(*this);
    // CopyParameters brought this node's counts, but f has no arrays yet. Allocate sets them
    // properly once the chunk's capacity is known.
    f->capacity = f->liveCount = f->trailCapacity = f->trailCount = 0;
    // The chunk does not hold these fields, yet TakeStateFrom overwrites them from f, so f must
    // carry this node's values through.
    f->lastEmitterRotation = lastEmitterRotation;
    f->lastEmitterPosition = lastEmitterPosition;
    f->lastTime = lastTime;
    f->carriedTime = carriedTime;
    f->carriedCount = carriedCount;
    f->boundsDirty = boundsDirty;
    f->moveParticles = moveParticles;
    f->rotateParticles = rotateParticles;
    f->scaleParticles = scaleParticles;
    f->colorParticles = colorParticles;

    // Position, uniform scale and a pure rotation from the 4 by 3 matrix.
    HvVector3 axes[3];
    HvMatrix3 rotation;
    for (int r = 0; r < 3; ++r) {
        axes[r] = HvVector3(matrix[3 * r], matrix[3 * r + 1], matrix[3 * r + 2]);
        const float length = axes[r].Length();
        // A row of zero length is left as it is, to avoid dividing by zero.
        const HvVector3 unit = length != 0.0f ? axes[r] * (1.0f / length) : axes[r];
        rotation.m[3 * r] = unit.x;
        rotation.m[3 * r + 1] = unit.y;
        rotation.m[3 * r + 2] = unit.z;
    }
    // The detour over a quaternion turns the unit rows into a plain rotation, and the transpose
    // then swaps its rows and columns.
    HvQuaternion q;
    q.FromMatrix(rotation);
    HvMatrix3 pure;
    pure.FromQuaternion(q);
    pure.Transpose();
    const HvVector3 position(matrix[9], matrix[10], matrix[11]);
    // Only the first row's length counts as the scale. Rows of lengths 2, 3 and 3 give a scale of
    // 2.
    const float scale = axes[0].Length();
    // EmitFromRecord runs on f while the model particles are read, so f gets the new local
    // transform and this node's current world transform.
    f->localPosition = position;
    f->localRotation = pure;
    f->localScale = scale;
    f->worldPosition = worldPosition;
    f->worldRotation = worldRotation;
    f->worldScale = worldScale;

    if (!ReadLE(in, f->rendererKind) || !ReadLE(in, f->directionStyle)) return false;
    // Alpha, colour and trail settings are not among the binary fields below, so the text is their
    // only source in the chunk. Below version 3 there is no text and they keep this node's values.
    if (version >= 3) {
        if (!HvString::Read(in, f->paramText)) return false;
        f->ApplyParamText();
    }
    float a[7];
    // These two words take up room in the stream but are dropped.
    uint32_t ignored[2];
    float life[5];
    if (!HvReadFloats(in, a, 7) || !ReadLE(in, ignored[0]) || !ReadLE(in, ignored[1]) ||
        !HvReadFloats(in, life, 5) || !ReadLE(in, f->emitContinuously))
        return false;
    f->emitWidth = a[0];
    f->emitHeight = a[1];
    f->reserved1 = a[2];
    f->speed = a[3];
    f->speedVariance = a[4];
    f->sizeIn = a[5];
    f->sizeOut = a[6];
    f->lifeTime = life[0];
    f->lifeVariance = life[1];
    f->size = life[2];
    f->sizeVariance = life[3];
    f->reserved2 = life[4];
    float angles[9];
    float sim[3];
    float window[2];
    if (!ReadLE(in, f->useFixedAxis) || !ReadVec(in, f->fixedAxis) || !ReadLE(in, f->reserved3) ||
        !ReadVec(in, f->direction) || !ReadVec(in, f->directionU) || !ReadVec(in, f->directionV) ||
        !ReadLE(in, f->jitterDirection) || !ReadLE(in, f->directionMode) || !HvReadFloats(in, angles, 9) ||
        !ReadLE(in, f->particleKind) || !ReadLE(in, f->reserved7) || !HvReadFloats(in, sim, 3) ||
        !HvReadFloats(in, window, 2) || !ReadLE(in, f->reserved9))
        return false;
    f->thetaCentre = angles[0];
    f->thetaRange = angles[1];
    f->phiCentre = angles[2];
    f->phiRange = angles[3];
    f->spinPeriod = angles[4];
    f->spinVariance = angles[5];
    f->reserved4 = angles[6];
    f->reserved5 = angles[7];
    f->reserved6 = angles[8];
    f->simStart = sim[0];
    f->simEnd = sim[1];
    f->reserved8 = sim[2];
    f->emitStart = window[0];
    f->emitEnd = window[1];

    uint32_t cap = 0;
    if (!ReadLE(in, cap)) return false;
    // Only the model kind stores particles in the chunk, so only there can the capacity be checked
    // against the bytes left.
    if (cap > sCapacityLimit || (f->rendererKind == kModels && !Fits(in, cap, kChunkParticleBytes)))
        return Refuse(in, "a capacity beyond the limit or the stream");
    f->Allocate(cap);
    switch (f->rendererKind) {
    case kSprites:
    case kTriangles: {
        uint8_t textured = 0;
        HvString textureName;
        // The texture name is present only when the byte before it is not 0.
        if (!ReadLE(in, textured) || (textured && !HvString::Read(in, textureName))) return false;
        const bool built = f->rendererKind == kSprites ? f->SetUpSpriteRenderer(textured != 0, textureName)
                                                       : f->SetUpTriangleRenderer(textured != 0, textureName);
        if (!built) return Refuse(in, "the renderer cannot be built");
        break;
    }
    case kModels:
        if (!f->ReadModelChunkParticles(in, context)) return false;
        break;
    default:
        break;
    }
    if (!ReadAffectorList(in, true, f->savedAffectorCountA, f->affectorsA) ||
        !ReadAffectorList(in, false, f->savedAffectorCountB, f->affectorsB))
        return false;

    // Set here because TakeStateFrom does not take the transform. All reads have succeeded by now.
    localPosition = position;
    localRotation = pure;
    localScale = scale;
    static_cast<HvKeyframeController&>(*f) = controller;
    TakeStateFrom(*f);
    return true;
}

bool HvParticleSystemNode::ReadModelChunkParticles(std::istream& in, void* context)
{
    if (!sModelNodeReader) return Refuse(in, "no model node reader for the model kind");
    for (uint32_t i = 0; i < capacity; ++i) {
        HvSpawnRecord& r = spawnRecords[i];
        // Axis and angle come before the direction here, while ReadSpawnRecords has the direction
        // first; the two forms cannot share a reader.
        if (!ReadVec(in, r.position) || !ReadVec(in, r.axis) || !ReadLE(in, r.angle) || !ReadVec(in, r.direction) ||
            !HvReadFloats(in, r.values, 4))
            return false;
        r.model = sModelNodeReader(in, context, 2, nullptr);
        if (!r.model) return Refuse(in, "a particle's model node does not read");
        // Raised once the record holds its model. If the read fails at i = 3, the count is 3 and
        // the destructor frees the models of records 0 to 2.
        spawnRecordCount = i + 1;
        EmitFromRecord(r);
    }
    return true;
}

// ------------------------------------------------------------ renderer set-up

namespace {

// The renderer's own sets and a device: states can be looked up and added.
HvRenderDevice* StateDevice(HvRenderStateSet* set)
{
    // Null if the set or the device is missing, or if a different binding of state sets is active.
    // Callers then add no states, and the renderer is still built.
    HvRenderDevice* device = HvRenderDevice::Get();
    if (!set || !device || HvGraphNode::StateSetBinding() != &HvRendererStateSets::Instance()) return nullptr;
    return device;
}

// The texture states: the surface is acquired, its states taken and the
// surface given back (the states hold their own reference). The blend
// factors are the surface's image description's.
void AddTextureStates(HvRenderStateSet* set, const HvString& textureName, uint32_t w0, uint32_t w1)
{
    HvRenderDevice* device = StateDevice(set);
    HvSurfaceMgr* surfaces = device ? device->GetSurfaceMgr() : nullptr;
    if (!surfaces) return;
    HvSurface* surface = surfaces->AcquireSurface(HvFileName(textureName.CStr()), 2, 1);
    // A missing texture is logged but is no failure: the renderer comes out without the texture
    // states.
    if (!surface) {
        HvLog::Line("HvParticleSystemNode: no texture \"", textureName.CStr(), "\"");
        return;
    }
    static const HvImageProperties kNoDescription;
    const HvImageProperties& description = surface->images.empty() ? kNoDescription : surface->images[0].properties;
    set->AddState(device->GetState9(surface, w0, w1, 0));
    set->AddState(device->GetState0(0, description.wordB, description.wordC));
    // Pairs with AcquireSurface above. It comes last because both the state and the image
    // description are taken from the surface first.
    surfaces->ReleaseSurface(surface);
}

void AddCommonStates(HvRenderStateSet* set, bool triangles)
{
    HvRenderDevice* device = StateDevice(set);
    if (!device) return;
    set->AddState(device->GetState11(1, 3, 0, 0, 0));
    if (triangles) set->AddState(device->GetState6(0));
}

} // namespace

// Expects an allocated node, since it makes one sprite record per trail slot for the trail kind
// and one per particle slot otherwise.
bool HvParticleSystemNode::SetUpSpriteRenderer(bool textured, const HvString& textureName)
{
    auto r = std::make_unique<HvSpriteListNode>();
    const uint32_t n = particleKind == kTrailParticleKind ? trailCapacity : capacity;
    if (r->sprites.size() < n) r->SetSpriteCount(n);
    r->activeSpriteCount = n;
    for (HvSpriteRecord& s : r->sprites) s.size = size;
    // The largest size a particle can have by these parameters: size 2 with variance 0.5 pads by
    // 2.5.
    r->boundsPadding = size + sizeVariance;
    r->texSetCount = textured ? 1 : 0;
    if (textured) AddTextureStates(r->stateSet, textureName, 4, 3);
    AddCommonStates(r->stateSet, false);
    r->Prepare();
    // Attaching resets liveCount and trailCount but keeps the arrays that Allocate made.
    AttachSpriteRenderer(r.release());
    return true;
}

bool HvParticleSystemNode::SetUpTriangleRenderer(bool textured, const HvString& textureName)
{
    auto r = std::make_unique<HvTriangleListNode>();
    r->SetTriangleCount(capacity);
    if (r->vertices.size() < 3 * uint64_t(capacity)) r->SetVertexCount(3 * capacity);
    r->activeTriangleCount = capacity;
    // Each triangle is right-angled with legs as long as size. For size 4, q is 1 and t is 3,
    // giving corners (-1, -1), (-1, 3) and (3, -1). It just covers the square from (-1, -1) to (1,
    // 1) around the particle's position, over which u and v run from 0 to 0.5.
    const float q = size * 0.25f;
    const float t = size * 0.75f;
    const struct {
        float x, y, u, v;
    } corners[3] = {{-q, -q, 0, 0}, {-q, t, 0, 1}, {t, -q, 1, 0}};
    for (uint32_t i = 0; i < capacity; ++i) {
        for (uint32_t k = 0; k < 3; ++k) {
            HvPrimitiveVertex& v = r->vertices[3 * i + k];
            v.position = HvVector3(corners[k].x, corners[k].y, 0.0f);
            v.uv[0] = HvTexCoord{corners[k].u, corners[k].v};
            v.colour = HvVertexColour{1, 1, 1, 1};
            v.packed = 0xFFFFFFFFu;
            // Triangles share no vertices, so each can be moved alone: slot 2 owns vertices 6, 7
            // and 8.
            v.index = 3 * i + k;
            r->triangles[i].corners[k] = 3 * i + k;
        }
    }
    // The vertices were filled in directly, so the change flags are set by hand before Prepare.
    r->texCoordsDirty = 1;
    r->coloursDirty = 1;
    r->texSetCount = textured ? 1 : 0;
    if (textured) AddTextureStates(r->stateSet, textureName, 0, 0);
    AddCommonStates(r->stateSet, true);
    r->Prepare();
    AttachTriangleRenderer(r.release());
    return true;
}

// --------------------------------------------------------------- drawing side

void HvParticleSystemNode::Render(HvCamera* camera, int32_t counter)
{
    // ownerFlag holds back just the two renderers; live models are drawn either way. For the
    // sprite and triangle kinds models is empty and the loop does nothing.
    if (ownerFlag) {
        if (spriteRenderer) spriteRenderer->Render(camera, counter);
        if (triangleRenderer) triangleRenderer->Render(camera, counter);
    }
    for (uint32_t i = 0; i < liveCount && i < models.size(); ++i)
        if (models[i]) models[i]->Render(camera, counter);
}

void HvParticleSystemNode::CaptureStates()
{
    // Lives to the end of the method, so the renderers and models capture their states while it
    // exists.
    HvCapturedStates captured(stateSet);
    if (spriteRenderer) spriteRenderer->CaptureStates();
    if (triangleRenderer) triangleRenderer->CaptureStates();
    for (uint32_t i = 0; i < liveCount && i < models.size(); ++i)
        if (models[i]) models[i]->CaptureStates();
}

void HvParticleSystemNode::ResetTransform()
{
    if (spriteRenderer) spriteRenderer->ResetTransform();
    if (triangleRenderer) triangleRenderer->ResetTransform();
    for (uint32_t i = 0; i < liveCount && i < models.size(); ++i)
        if (models[i]) models[i]->ResetTransform();
    HvTransformNode::ResetTransform();
}

void HvParticleSystemNode::UpdateWorld()
{
    // The node's own transform must be current before the children update theirs, and the bounds
    // come last because they use the children's world positions and spheres.
    ComputeWorldTransform();
    if (spriteRenderer) spriteRenderer->UpdateWorld();
    if (triangleRenderer) triangleRenderer->UpdateWorld();
    for (uint32_t i = 0; i < liveCount && i < models.size(); ++i)
        if (models[i]) models[i]->UpdateWorld();
    ComputeWorldBounds();
    boundsDirty = 1;
}

HvBoundingBox HvParticleSystemNode::GetBoundingBox() const
{
    HvBoundingBox box;
    if (spriteRenderer) box.AddBox(spriteRenderer->GetBoundingBox());
    else if (triangleRenderer) box.AddBox(triangleRenderer->GetBoundingBox());
    // Runs over all holder slots and not just the live ones; empty slots are skipped.
    for (uint32_t i = 0; i < modelCount && i < models.size(); ++i) {
        if (!models[i]) continue;
        HvBoundingBox sub;
        box.AddBox(models[i]->GetBoundingBox(sub, true, true));
    }
    return box;
}

void HvParticleSystemNode::ComputeWorldBounds()
{
    const HvTransformNode* renderer = spriteRenderer ? static_cast<const HvTransformNode*>(spriteRenderer)
                                                     : static_cast<const HvTransformNode*>(triangleRenderer);
    if (renderer) {
        worldSphere.centre = renderer->worldPosition;
        // An estimate from the parameters, longest life times highest speed, without looking at
        // any particle. Life 2 with variance 1, speed 4 with variance 0.5 and boundScale 1 give 3
        // × 1.5 × 4 = 18. speedVariance acts as a fraction of the speed.
        worldSphere.radius = (lifeVariance + lifeTime) * (speedVariance + 1.0f) * speed * boundScale;
        return;
    }
    // With neither renderer nor holders, worldSphere keeps its last value.
    if (models.empty()) return;
    if (liveCount == 0) {
        worldSphere = HvSphere(worldPosition, 0.0f);
        return;
    }
    bool first = true;
    HvSphere running;
    for (uint32_t i = 0; i < liveCount && i < models.size(); ++i) {
        HvNode* m = models[i];
        if (!m) continue;
        // For a model that follows this node, the world sphere is worked out afresh from its local
        // sphere; otherwise the sphere it already has is used.
        if (m->inheritsTransform) {
            HvVector3 rotated;
            HvMatrix3::Transform(rotated, worldRotation, m->localSphere.centre);
            m->worldSphere.centre = worldPosition + rotated * worldScale;
            m->worldSphere.radius = m->localSphere.radius * worldScale;
        }
        const HvSphere& s = m->worldSphere;
        // The first sphere is taken as it is. Merging it with a default sphere could stretch the
        // result towards a place where no particle is.
        if (first) {
            running = s;
            first = false;
            continue;
        }
        running = HvMergeSpheres(running, s);
    }
    if (!first) worldSphere = running;
}

HvSphere HvMergeSpheres(const HvSphere& running, const HvSphere& next)
{
    const HvVector3 D = running.centre - next.centre;
    const float d2 = D.LengthSquared();
    const float e = next.radius - running.radius;
    // If the radii differ by at least the distance between the centres, one sphere contains the
    // other and the larger is returned: radius 5 at 0 and radius 1 at 3 give 16 >= 9. Equal
    // centres always end here too, so d is not zero in the division below.
    if (e * e >= d2) return e >= 0.0f ? next : running;
    const float d = HvFastSqrt(d2);
    HvSphere merged;
    // Example on a line: running at 0 with radius 1, next at 4 with radius 2. D is -4, d is 4 and
    // e is 1, so the centre is 4 - 4 × 3/8 = 2.5 and the radius (4 + 2 + 1) / 2 = 3.5. That spans
    // -1 to 6, the outer ends of both.
    merged.centre = next.centre + D * ((d - e) / (2.0f * d));
    merged.radius = (d + next.radius + running.radius) * 0.5f;
    return merged;
}
