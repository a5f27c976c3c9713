/*
 * Builds skeletal motions from a binary file, a cache or text, with a rotation for each bone and
 * frame and a position per frame for the root. LoadMotion chooses the table key, tries the sources
 * in turn and can write a cache after a text read. ReadBinary and ReadText convert each key's
 * axes, close the gaps between keys with HvPositionFill and RotationFill, and hand the root's path
 * to StoreRootPositions. ReadCache takes back a motion stored after those steps. Both key readers
 * must size the motion before storing rotations, because RotationFill checks each index against
 * its frame count.
 */
#include "scene/animation/HvMotionLoadOptions.h"

#include "core/ByteStream.h"
#include "core/MappedFile.h"
#include "core/PathMapper.h"
#include "core/Text.h"
#include "foundation/HvFileData.h"
#include "foundation/HvFileName.h"
#include "foundation/HvLog.h"
#include "foundation/HvParser.h"
#include "foundation/HvStreamIO.h"

#include <bit>
#include <cstring>
#include <fstream>
#include <memory>

// ReadCache compares this value with ==, so changing the bits makes existing cache files be
// refused, and LoadMotion then goes on to the text.
const float HvMotionLoadOptions::kCacheVersion = std::bit_cast<float>(0x3FAEB852u);

// next_ is the first unfilled index. A key more than one ahead of it fills the indices between by
// straight lines, then takes the next slot itself: with next_ 2 and frame 6, indices 2, 3 and 4
// get 1/4, 2/4 and 3/4 of the way and the key lands at 5. Before any key the line starts at zero.
// A repeated or earlier frame number still takes the next slot, and a full buffer ignores further
// keys.
void HvPositionFill::Key(int64_t frame, const HvVector3& p)
{
    const int64_t n = static_cast<int64_t>(buffer_.size());
    const int64_t gap = frame - next_;
    if (gap > 1) {
        const HvVector3 prev = next_ > 0 ? buffer_[next_ - 1] : HvVector3::kZero;
        const float g = static_cast<float>(gap);
        for (int64_t k = 1; k < gap && next_ < n; ++k, ++next_) {
            const float kf = static_cast<float>(k);
            buffer_[next_] = HvVector3(prev.x + (p.x - prev.x) * kf / g, prev.y + (p.y - prev.y) * kf / g,
                                       prev.z + (p.z - prev.z) * kf / g);
        }
    }
    if (next_ < n) buffer_[next_++] = p;
}

// With no key stored at all, the whole buffer becomes zero. next_ ends at the buffer size, so a
// later Key stores nothing.
void HvPositionFill::Finish()
{
    const HvVector3 last = next_ > 0 ? buffer_[next_ - 1] : HvVector3::kZero;
    for (size_t i = static_cast<size_t>(next_); i < buffer_.size(); ++i) buffer_[i] = last;
    next_ = static_cast<int64_t>(buffer_.size());
}

namespace {

// Rotation stores of one bone's track, placed by the forward flag.
class RotationFill {
public:
    RotationFill(HvMotion& m, int32_t bone, uint8_t forward) : m_(m), bone_(bone), forward_(forward) {}

    // Index k of the motion's frames; false when the motion refuses it.
    bool Store(int64_t k, const HvQuaternion& q)
    {
        // Any forward value but 1 mirrors the index: with 10 frames, k 0 goes to frame 9. The
        // range test runs on the 64-bit value, before the cast to int32_t could wrap it.
        const int64_t n = m_.GetFrameCount();
        const int64_t frame = forward_ == 1 ? k : n - 1 - k;
        if (frame < 0 || frame >= n) return false;
        return m_.SetRotation(static_cast<int32_t>(frame), bone_, q);
    }
    // gap in-between frames from index first, towards q from prev.
    bool Between(int64_t first, int64_t gap, const HvQuaternion& prev, const HvQuaternion& q)
    {
        for (int64_t k = 0; k < gap; ++k) {
            HvQuaternion s;
            // Dividing by gap + 1 keeps both end keys out of the in-between frames: a gap of 3
            // gives 1/4, 2/4 and 3/4. A huge gap stops at the first index Store refuses.
            HvQuaternion::Slerp(s, prev, q, static_cast<float>(k + 1) / static_cast<float>(gap + 1));
            if (!Store(first + k, s)) return false;
        }
        return true;
    }
    bool Finish(int64_t first, const HvQuaternion& last)
    {
        for (int64_t k = first < 0 ? 0 : first; k < m_.GetFrameCount(); ++k)
            if (!Store(k, last)) return false;
        return true;
    }

private:
    HvMotion& m_;
    int32_t bone_;
    uint8_t forward_;
};

// Adds the backslash only when the folder has text and lacks one, so an empty folder gives a bare
// "name.ext".
HvString JoinPath(const HvString& folder, const HvString& name, const char* extension)
{
    HvString path = folder;
    if (path.Length() > 0 && !path.EndsWith("\\")) path += "\\";
    path += name;
    path += ".";
    path += extension;
    return path;
}

// Puts a finished motion into the table; on a full table it is destroyed.
bool Enter(HvMotionTable& motions, const HvString& key, std::unique_ptr<HvMotion>& m)
{
    if (!motions.Add(key, m.get())) return false;
    // Ownership passes only after Add succeeded; until then the caller's unique_ptr still destroys
    // the motion.
    m.release();
    return true;
}

} // namespace

HvVector3 HvMotionLoadOptions::ConvertPosition(const HvVector3& p) const
{
    HvVector3 v;
    switch (axisMode) {
    // Modes 0, 1 and 3 each mirror space: (1, 2, 3) becomes (-1, 3, -2) in mode 0, (1, -2, 3) in
    // mode 1 and (-2, -1, 3) in mode 3. ConvertRotation depends on this.
    case 0: v = HvVector3(-p.x, p.z, -p.y); break;
    case 1: v = HvVector3(p.x, -p.y, p.z); break;
    case 3: v = HvVector3(-p.y, -p.x, p.z); break;
    default: v = p; break;
    }
    return v;
}

// A rotation axis changes sign under a mirroring, besides being mapped like a position, hence the
// negation; w, the cosine part, stays. In mode 1 a turn about z, (0, 0, s, c), becomes (0, 0, -s,
// c), which is the same turn seen with y flipped. A new mode that does not mirror must be left out
// of the negation, as mode 2 is.
HvQuaternion HvMotionLoadOptions::ConvertRotation(const HvQuaternion& q) const
{
    HvVector3 v = ConvertPosition(HvVector3(q.x, q.y, q.z));
    if (axisMode != 2) v = -v;
    return HvQuaternion(v.x, v.y, v.z, q.w);
}

// Splits the root's path into a constant velocity and what remains. d is the average step per
// frame, (last - first) / (n - 1); on axes with removeDrift it becomes the velocity and is taken
// out of the frames. An x running evenly from 0 to 9 over ten frames gives a velocity of 1 and the
// same stored x in each frame. Other axes keep their positions and get velocity 0. Fewer than two
// frames are refused, which also keeps the divisor above zero.
bool HvMotionLoadOptions::StoreRootPositions(HvMotion& m, std::vector<HvVector3>& buffer, uint8_t forward) const
{
    const int64_t n = static_cast<int64_t>(buffer.size());
    if (n < 2) return false;
    const HvVector3 first = buffer[0];
    const HvVector3 last = buffer[static_cast<size_t>(n - 1)];
    const float span = static_cast<float>(n - 1);
    const float d[3] = {(last.x - first.x) / span, (last.y - first.y) / span, (last.z - first.z) / span};
    HvVector3 velocity(removeDrift[0] ? d[0] : 0.0f, removeDrift[1] ? d[1] : 0.0f, removeDrift[2] ? d[2] : 0.0f);
    if (forward != 1) velocity = -velocity;
    m.SetRootVelocity(velocity);
    m.SetStartPosition(first);
    const float firstA[3] = {first.x, first.y, first.z};
    const float offset[3] = {startOffset.x, startOffset.y, startOffset.z};
    for (int64_t k = 0; k < n; ++k) {
        // Playing backwards reads the buffer from its end, matching the negated velocity and
        // RotationFill's mirrored index. The start position stays the buffer's first entry either
        // way.
        const int64_t j = forward == 1 ? k : n - 1 - k;
        const HvVector3& p = buffer[static_cast<size_t>(j)];
        float v[3] = {p.x, p.y, p.z};
        const float factor = static_cast<float>(j - 1);
        for (int a = 0; a < 3; ++a) {
            if (!removeDrift[a]) continue;
            // startOffset counts only on axes with both removeDrift and keepStart set; there it
            // replaces the first frame's value as the base.
            v[a] = keepStart[a] ? (v[a] - firstA[a]) - factor * d[a] + offset[a] : v[a] - factor * d[a];
        }
        m.SetRootPosition(static_cast<int32_t>(k), HvVector3(v[0], v[1], v[2]));
    }
    return true;
}

// ---------------------------------------------------------------- binary motion file

bool HvMotionLoadOptions::ReadBinary(const uint8_t* data, size_t size, const HvString& key, HvMotionTable& motions,
                                     uint8_t forward, uint32_t callerValue, int32_t framesPerSample,
                                     uint8_t compression)
{
    if (!bones || framesPerSample < 1) return false;
    core::ByteReader r(data, size);
    const float version = r.F32();
    const uint32_t frames = r.U32();
    const uint32_t tracks = r.U32();
    // A track is at least 12 bytes: an empty name and two zero counts.
    if (!r.Ok() || version != 2.0f || frames < 2 || tracks > r.Remaining() / 12) return false;
    // Checked before SetFrameCount, so a frame count taken from the file cannot ask for more than
    // the limit.
    if (!HvMotion::FitsLimit(frames, boneCount, framesPerSample)) return false;
    auto m = std::make_unique<HvMotion>(callerValue, framesPerSample, compression);
    m->SetName(key);
    if (!m->SetFrameCount(static_cast<int32_t>(frames), static_cast<int32_t>(boneCount))) return false;
    std::vector<HvVector3> buffer;
    for (uint32_t t = 0; t < tracks; ++t) {
        const uint32_t length = r.U32();
        if (!r.Need(length)) return false;
        std::string text(reinterpret_cast<const char*>(r.Current()), length);
        r.Skip(length);
        // Cuts the name at its first zero byte, so a stored length that counts a terminator or
        // padding still finds the bone.
        text.resize(std::strlen(text.c_str()));
        const HvBone* bone = bones->Get(HvString(text.c_str()));
        // An unknown bone refuses the whole binary file, while ReadText only skips that bone's
        // block.
        if (!bone) return false;

        const uint32_t positions = r.U32();
        if (!r.Ok() || positions > r.Remaining() / 16) return false;
        // Only the root bone keeps positions. For other bones the keys, 16 bytes each (frame
        // number and three floats), are stepped over to reach the rotations.
        if (bone->parent) {
            r.Skip(size_t(positions) * 16);
        } else {
            buffer.assign(frames, HvVector3::kZero);
            HvPositionFill fill(buffer);
            for (uint32_t k = 0; k < positions; ++k) {
                const uint32_t f = r.U32();
                const float x = r.F32(), y = r.F32(), z = r.F32();
                HvVector3 p = ConvertPosition(HvVector3(x, y, z));
                // Scaling follows the axis change, so scaleY acts on the converted y, which in
                // mode 0 is the file's z.
                fill.Key(f, HvVector3(p.x * scaleX, p.y * scaleY, p.z * scaleZ));
            }
            fill.Finish();
            StoreRootPositions(*m, buffer, forward);
        }

        const uint32_t rotations = r.U32();
        if (!r.Ok() || rotations > r.Remaining() / 20) return false;
        RotationFill fill(*m, bone->boneIndex, forward);
        int64_t next = 0;
        HvQuaternion prev;
        for (uint32_t k = 0; k < rotations; ++k) {
            const int64_t f = r.U32();
            const float x = r.F32(), y = r.F32(), z = r.F32(), w = r.F32();
            const HvQuaternion q = ConvertRotation(HvQuaternion(x, y, z, w));
            // Rotation frame numbers count from 0 here. With keys at 0 and 4, the first is stored
            // at 0 and next becomes 1; the second has gap 3, so frames 1 to 3 are slerped and the
            // key goes to 4. A number already passed gives a gap of 0 or less and takes the next
            // frame.
            const int64_t gap = f - next;
            if (gap > 0 && !fill.Between(next, gap, prev, q)) return false;
            const int64_t at = next + (gap > 0 ? gap : 0);
            // Once the frames are full, surplus keys are read but not stored, which keeps the
            // reader in step for the next track.
            if (at < static_cast<int64_t>(frames) && !fill.Store(at, q)) return false;
            next = at + 1;
            prev = q;
        }
        if (!r.Ok() || !fill.Finish(next, prev)) return false;
    }
    return Enter(motions, key, m);
}

// ---------------------------------------------------------------- motion cache

bool HvMotionLoadOptions::ReadCache(std::istream& in, const HvString& key, HvMotionTable& motions,
                                    uint32_t callerValue, int32_t framesPerSample, uint8_t compression)
{
    float version = 0.0f;
    if (framesPerSample < 1 || !ReadLE(in, version) || version != kCacheVersion) return false;
    // Axes, scale, direction and drift are not applied here: the cached frames already carry them
    // from the load that wrote the cache.
    auto m = std::make_unique<HvMotion>(callerValue, framesPerSample, compression);
    // The motion is the whole file: bytes after it mean the counts were changed.
    if (!m->Read(in) || in.peek() != std::char_traits<char>::eof()) return false;
    return Enter(motions, key, m);
}

bool HvMotionLoadOptions::WriteCache(std::ostream& out, const HvMotion& m)
{
    // The version goes first because ReadCache tests it before it builds a motion.
    WriteLE(out, kCacheVersion);
    return m.Write(out);
}

// ---------------------------------------------------------------- text

namespace {

class TextReader {
public:
    explicit TextReader(std::istream& in) : parser_(&in) {}

    // Every miss throws: the end where a token is needed, or a token other
    // than the one expected.
    const char* Next()
    {
        if (!parser_.NextToken()) throw HvParser::ReadException();
        return parser_.GetToken();
    }
    void Expect(const char* text)
    {
        if (std::strcmp(Next(), text) != 0) throw HvParser::ReadException();
    }
    int32_t Int() { return core::ParseInt(Next()); }
    float Float() { return static_cast<float>(core::ParseDouble(Next())); }

private:
    HvParser parser_;
};

bool StartsWith(const char* token, const char* prefix) { return std::strncmp(token, prefix, std::strlen(prefix)) == 0; }

} // namespace

bool HvMotionLoadOptions::ReadText(std::istream& in, const HvString& key, HvMotionTable& motions, uint8_t forward,
                                   uint32_t callerValue, int32_t framesPerSample, uint8_t motFlag)
{
    motion = nullptr;
    if (!bones || framesPerSample < 1) return false;
    std::unique_ptr<HvMotion> owned;
    bool entered = false;
    // Takes the motion out of the table before owned destroys it, so the table never keeps a
    // dangling pointer. entered guards the removal: when Add itself was refused, whatever the
    // table holds under the key stays. owned is declared outside the try so that it is still alive
    // when the catch block calls this.
    auto fail = [&] {
        if (entered) motions.Remove(key);
        motion = nullptr;
        return false;
    };
    try {
        TextReader t(in);
        // Skips everything ahead of the sequence; reaching the end of the stream throws, which
        // ends the loop.
        while (!StartsWith(t.Next(), "AnimationSequence")) {
        }
        if (motFlag) t.Next();
        t.Expect("{");
        const int32_t frames = t.Int();
        if (frames < 2 || !HvMotion::FitsLimit(frames, boneCount, framesPerSample)) return fail();
        frameCount = static_cast<uint32_t>(frames);
        std::vector<HvVector3> buffer;
        // The first token that is not a controller, such as the closing brace, ends the loop. A
        // stream that stops before such a token throws and fails the read.
        while (StartsWith(t.Next(), "TransformController")) {
            const HvBone* bone = bones->Get(HvString(t.Next()));
            t.Expect("{");
            t.Expect("PositionKeys");
            t.Expect("{");
            const int32_t n = t.Int();
            const bool root = bone && !bone->parent;
            if (root) buffer.assign(static_cast<size_t>(frames), HvVector3::kZero);
            HvPositionFill positions(buffer);
            for (int32_t k = 0; k < n; ++k) {
                const int32_t f = t.Int();
                const float x = t.Float(), y = t.Float(), z = t.Float();
                // Text frames count from 1, so frame 1 lands at index 0 and a frame 0 key is
                // passed over. Its numbers are parsed first, to stay in step with the tokens.
                if (!root || f == 0) continue;
                HvVector3 p = ConvertPosition(HvVector3(x, y, z));
                positions.Key(f, HvVector3(p.x * scaleX, p.y * scaleY, p.z * scaleZ));
            }
            t.Expect("}");
            // The motion is made at the first block whose bone is known. From here on a known bone
            // implies a non-null motion, which the root store and RotationFill below rely on.
            if (bone && !motion) {
                owned = std::make_unique<HvMotion>(callerValue, framesPerSample, motFlag);
                if (!owned->SetFrameCount(frames, static_cast<int32_t>(boneCount))) return fail();
                owned->SetName(key);
                if (!motions.Add(key, owned.get())) return fail();
                entered = true;
                motion = owned.get();
            }
            if (root) {
                positions.Finish();
                StoreRootPositions(*motion, buffer, forward);
            }

            t.Expect("RotationKeys");
            t.Expect("{");
            const int32_t m = t.Int();
            std::unique_ptr<RotationFill> fill;
            if (bone) fill = std::make_unique<RotationFill>(*motion, bone->boneIndex, forward);
            int64_t number = 1;
            HvQuaternion prev;
            for (int32_t k = 0; k < m; ++k) {
                const int64_t f = t.Int();
                const float x = t.Float(), y = t.Float(), z = t.Float(), w = t.Float();
                if (!fill) continue;
                const HvQuaternion converted = ConvertRotation(HvQuaternion(x, y, z, w));
                // The first key is only the base: its frame number is unused and it is not stored
                // here. Each later key is a turn relative to the one before, so it is multiplied
                // onto prev. With keys 0, 1 and 3, key 1 goes to index 0, index 1 is slerped
                // halfway and key 3 goes to index 2. A lone first key reaches all frames through
                // Finish.
                if (k == 0) {
                    prev = converted;
                    continue;
                }
                const HvQuaternion q = converted * prev;
                const int64_t gap = f - number;
                if (gap > 0 && !fill->Between(number - 1, gap, prev, q)) return fail();
                const int64_t at = number + (gap > 0 ? gap : 0);
                if (at <= frames && !fill->Store(at - 1, q)) return fail();
                number = at + 1;
                prev = q;
            }
            if (fill && !fill->Finish(number - 1, prev)) return fail();
            t.Expect("}");
            t.Expect("}");
        }
    } catch (const HvParser::ReadException&) {
        return fail();
    }
    if (!motion) return false;
    // Only now does the table become the sole owner; every earlier exit lets owned destroy the
    // motion.
    owned.release();
    return true;
}

// ---------------------------------------------------------------- loading

bool HvMotionLoadOptions::LoadMotion(const HvString& folder, const HvString& name, HvMotionTable* motions,
                                     HvBoneTable* boneTable, uint8_t forward, const HvString& alternativeName,
                                     uint32_t callerValue, uint8_t writeCache, uint32_t framesPerSample,
                                     uint8_t motFlag, const void*, uint8_t compression)
{
    if (!motions || !boneTable) return false;
    bones = boneTable;
    if (framesPerSample < 1 || framesPerSample > INT32_MAX) return false;
    const int32_t fps = static_cast<int32_t>(framesPerSample);
    const HvString key = alternativeName.Length() > 0 ? alternativeName : name;
    // A motion already under the key is kept as it is, even if the present options differ from
    // those it was loaded with.
    if (motions->Get(key)) return true;

    HvFileName binary(JoinPath(folder, name, "BMF"));
    if (HvFileData::Get()) {
        HvFileName found(binary);
        found.Resolve();
        if (found.IsFound()) binary = found;
    }
    {
        HvMappedFile file;
        if (const void* view = file.Open(binary.CStr(), false)) {
            if (ReadBinary(static_cast<const uint8_t*>(view), file.GetSize(), key, *motions, forward, callerValue,
                           fps, compression))
                return true;
        }
    }

    // The cache goes by key, but the text that is read goes by name: "run" loaded as "run2" reads
    // run.NOT and caches to run2.DAM. Without a .NOT file under the key, the cache is used
    // whatever its age.
    const HvFileName cache(JoinPath(folder, key, "DAM"));
    const HvFileName source(JoinPath(folder, key, "NOT"));
    if (cache.Exists() && !(source.Exists() && cache.IsOlderThan(source))) {
        HvMappedFile file;
        if (file.Open(cache.CStr(), true) && file.GetStream()) {
            if (ReadCache(*file.GetStream(), key, *motions, callerValue, fps, compression)) return true;
            // Cut or changed: refused with its name, then built from the text again.
            HvLog::Line("HvMotion: motion cache ", cache.CStr(), " is damaged or of another version; it is not used");
        }
    }

    {
        HvMappedFile file;
        const HvFileName text(JoinPath(folder, name, motFlag ? "MOT" : "NOT"));
        if (!file.Open(text.CStr(), true) || !file.GetStream()) return false;
        if (!ReadText(*file.GetStream(), key, *motions, forward, callerValue, fps, motFlag)) return false;
    }

    // Reached only after a text read, since the other sources return earlier. The cache's
    // HvMappedFile above has gone out of scope by now, before the same path is truncated.
    if (writeCache == 1) {
        if (const HvMotion* m = motions->Get(key)) {
            std::ofstream out(core::HostPathForWrite(cache.CStr()), std::ios::binary | std::ios::trunc);
            if (out) WriteCache(out, *m);
        }
    }
    return true;
}
