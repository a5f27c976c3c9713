/*
 * Resets, pools and streams the playback and limb-anchor records and their lists. A list is
 * written as its count followed by the records from head to tail. Reading checks the count against
 * the stream, reads each record into a local and only then appends one from the pool. A playback
 * record's motion is looked up by name before its samples, because those are stored as frame
 * numbers within that motion.
 */
#include "scene/animation/HvMotionPlayInfo.h"

#include "foundation/HvStreamIO.h"

// fadeLength survives this, so code that takes a record through Append must set it itself.
void HvMotionPlayInfo::Reset()
{
    motion = nullptr;
    sample = nextSample = nullptr;
    looping = startAtOnce = blendOption = active = extraFlag = 0;
    startFrame = frame = blendFrames = blendClock = fraction = weight = 0.0f;
}

HvMemoryPool<HvMotionPlayInfo>& HvMotionPlayInfo::Pool()
{
    // The numbers are records per block, blocks added when empty and blocks at the start.
    static HvMemoryPool<HvMotionPlayInfo> pool("Motion Play Info Data", 150, 1, 2);
    return pool;
}

namespace {

// A pointer means nothing in a stream, so the sample is stored as a flag and its first frame: five
// bytes, or one when null.
void WriteSampleRef(std::ostream& out, const HvMotionSample* s)
{
    if (s) {
        WriteLE(out, uint8_t(1));
        WriteLE(out, static_cast<uint32_t>(s->firstFrame));
    } else {
        WriteLE(out, uint8_t(0));
    }
}

bool ReadSampleRef(std::istream& in, const HvMotion* motion, HvMotionSample*& s)
{
    uint8_t flag = 0;
    s = nullptr;
    if (!ReadLE(in, flag)) return false;
    if (flag != 1) return true;
    uint32_t frame = 0;
    if (!ReadLE(in, frame)) return false;
    // The frame is consumed even when no motion was found, so the next field is read from the
    // right place; s then stays null.
    if (motion && frame <= INT32_MAX) s = motion->GetSample(static_cast<int32_t>(frame));
    return true;
}

} // namespace

bool HvMotionPlayInfo::Write(std::ostream& out) const
{
    // The motion's name as it is held, spare buffer included: a copy would
    // hold only the text.
    static const HvString kNoMotion;
    HvString::Write(out, motion ? motion->GetName() : kNoMotion);
    // Read takes the fields in exactly this order, nextSample before sample; a change here needs
    // the same change there.
    for (uint8_t b : {looping, startAtOnce, blendOption, active}) WriteLE(out, b);
    WriteLE(out, startFrame);
    WriteLE(out, frame);
    WriteLE(out, extraFlag);
    WriteLE(out, blendFrames);
    WriteLE(out, blendClock);
    WriteLE(out, fadeLength);
    WriteLE(out, weight);
    WriteSampleRef(out, nextSample);
    WriteSampleRef(out, sample);
    WriteLE(out, fraction);
    return static_cast<bool>(out);
}

bool HvMotionPlayInfo::Read(std::istream& in, const HvMotionTable* motions)
{
    HvString name;
    if (!HvString::Read(in, name)) return false;
    motion = motions && !name.IsNull() ? motions->Get(name) : nullptr;
    // The chain stops at the first short read, leaving the remaining fields as they were.
    return ReadLE(in, looping) && ReadLE(in, startAtOnce) && ReadLE(in, blendOption) && ReadLE(in, active) &&
           ReadLE(in, startFrame) && ReadLE(in, frame) && ReadLE(in, extraFlag) && ReadLE(in, blendFrames) &&
           ReadLE(in, blendClock) && ReadLE(in, fadeLength) && ReadLE(in, weight) &&
           ReadSampleRef(in, motion, nextSample) && ReadSampleRef(in, motion, sample) && ReadLE(in, fraction);
}

void HvLimbAnchor::Reset()
{
    active = 0;
    elapsed = 0.0f;
    duration = 0.0f;
}

HvMemoryPool<HvLimbAnchor>& HvLimbAnchor::Pool()
{
    static HvMemoryPool<HvLimbAnchor> pool("Limb Anchor Data", 16, 8, 8);
    return pool;
}

bool HvLimbAnchor::Read(std::istream& in)
{
    return ReadLE(in, active) && point.Read(in) && ReadLE(in, elapsed) && ReadLE(in, duration);
}

bool HvLimbAnchor::Write(std::ostream& out) const
{
    WriteLE(out, active);
    point.Write(out);
    WriteLE(out, elapsed);
    WriteLE(out, duration);
    return static_cast<bool>(out);
}

template <class T>
bool HvRecordList<T>::Write(std::ostream& out) const
{
    WriteLE(out, count);
    // No terminator is written, so the reader relies on count matching the linked records.
    for (const T* r = head; r; r = r->next) r->Write(out);
    return static_cast<bool>(out);
}

// Write is defined in this source file, so a list of another record type needs its own line here
// to link.
template class HvRecordList<HvMotionPlayInfo>;
template class HvRecordList<HvLimbAnchor>;

namespace {

// A list's record count, refused when the stream cannot hold that many
// records of at least minBytes each.
bool ReadCount(std::istream& in, uint32_t minBytes, uint32_t& n)
{
    if (!ReadLE(in, n)) return false;
    // Without this check a damaged count could fill the pool with records; 1000 anchors need 21000
    // bytes.
    if (HvStreamHolds(in, n, minBytes)) return true;
    in.setstate(std::ios::failbit);
    return false;
}

} // namespace

bool HvLimbAnchorList::Read(std::istream& in)
{
    uint32_t n = 0;
    if (!ReadCount(in, 21, n)) return false; // 21 bytes a record
    for (uint32_t i = 0; i < n; ++i) {
        HvLimbAnchor a;
        if (!a.Read(in)) return false;
        // Appending after a complete read keeps half-read records out of the list. The fields are
        // copied one by one to leave Append's links intact. Records appended before a failure
        // stay.
        HvLimbAnchor* r = Append();
        if (!r) return false;
        r->active = a.active;
        r->point = a.point;
        r->elapsed = a.elapsed;
        r->duration = a.duration;
    }
    return true;
}

HvMotionPlayInfo* HvMotionPlayList::FindLastActive() const
{
    // An inactive oldest record hides all newer ones: with head inactive and tail active this
    // gives null, while NewestActive gives tail.
    if (!head || !head->active) return nullptr;
    return NewestActive();
}

HvMotionPlayInfo* HvMotionPlayList::NewestActive() const
{
    for (HvMotionPlayInfo* r = tail; r; r = r->prev)
        if (r->active) return r;
    return nullptr;
}

bool HvMotionPlayList::Read(std::istream& in, const HvMotionTable* motions)
{
    uint32_t n = 0;
    // At least 39 bytes a record (an empty name, both sample flags 0).
    if (!ReadCount(in, 39, n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        HvMotionPlayInfo read;
        if (!read.Read(in, motions)) return false;
        if (!read.motion) continue;
        HvMotionPlayInfo* r = Append();
        if (!r) return false;
        // The assignment below copies the local's null links too, so the real ones are saved and
        // put back; otherwise the list would break at this record.
        HvMotionPlayInfo* next = r->next;
        HvMotionPlayInfo* prev = r->prev;
        *r = read;
        r->next = next;
        r->prev = prev;
    }
    return true;
}
