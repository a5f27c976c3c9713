// HvKeyframeController: the time base of an animated scene object. It turns
// the time the scene's animation pass hands it into a local animation time by
// speed, offset, a start and an end time and a loop mode; its owner (keyframed
// node, particle system, morph geometry, animated camera) then evaluates its
// key tracks at that time. Never used on its own: it is a second base of its
// owners, which override Update and embed the full stream form in their own.
//
// Rules:
// - A fresh controller is not playing, held, has a restart pending and an
//   empty range: startTime is the largest float and endTime the smallest
//   positive normal one, so any time clamps to one of them until the owner
//   widens the range with its keys' times.
// - Loop modes: 0 play once and hold, 1 wrap, 3 back and forth; any other
//   value takes the caller's time untouched (no speed, no offset) before the
//   final clamp. fmod keeps the sign of its first argument, so times before the
//   range clamp to startTime.
// - Full stream form 33 bytes (playing, ownerFlag, then the short form); short
//   form 31 bytes from startMode on. A short stream leaves the stream failed
//   and the fields as far as they were read.
#pragma once

#include <cstdint>
#include <iosfwd>

class HvKeyframeController {
public:
    HvKeyframeController() = default;
    virtual ~HvKeyframeController() = default;

    // The owner's per-frame entry; nothing here.
    virtual void Update(float time);
    virtual bool Read(std::istream& in);
    virtual bool Write(std::ostream& out) const;
    virtual bool ReadShort(std::istream& in);
    virtual bool WriteShort(std::ostream& out) const;

    float EvaluateTime(float time);
    void Rewind();
    // Everything but playing and ownerFlag.
    void CopyFrom(const HvKeyframeController& other);
    // Widens [startTime, endTime] to hold first .. last (what an owner does
    // with the times a track's Prepare reports).
    void WidenRange(float first, float last);

    uint8_t playing = 0;
    uint8_t ownerFlag = 0;
    uint32_t startMode = 0;
    uint32_t loopMode = 0;
    uint32_t ownerWord = 0;
    float startTime = 3.4028235e38f;
    float endTime = 1.1754944e-38f;
    float speed = 1.0f;
    float offset = 0.0f;
    uint8_t restartPending = 1;
    uint8_t held = 1;
    uint8_t ownerByte = 0;
};
