#include "testing/SampleSounds.h"

#include <cstdint>
#include <string>

#include "testing/MapWriter.h"

namespace sample {

namespace {

constexpr uint32_t kRate = 22050;

std::string Wave(const std::vector<int16_t>& samples)
{
    mapwriter::Bytes out;
    const uint32_t bytes = uint32_t(samples.size() * 2);
    out.data += "RIFF";
    out.U32(36 + bytes);
    out.data += "WAVEfmt ";
    out.U32(16);
    out.U16(1), out.U16(1), out.U32(kRate), out.U32(kRate * 2), out.U16(2), out.U16(16);
    out.data += "data";
    out.U32(bytes);
    for (int16_t s : samples) out.U16(uint16_t(s));
    return out.data;
}

// One triangle sample of a period, at phase p, peak `peak`.
int32_t Triangle(uint32_t p, uint32_t period, int32_t peak)
{
    const int32_t t = int32_t(4 * int64_t(p) * peak / period) - peak; // -peak .. 3 peak
    return t < peak ? t : 2 * peak - t;
}

// `count` samples of a triangle with a period of `period` samples; attack
// and release of `edge` samples each (0: none).
void Note(std::vector<int16_t>& out, uint32_t count, uint32_t period, int32_t peak, uint32_t edge)
{
    for (uint32_t i = 0; i < count; ++i) {
        int64_t v = Triangle(i % period, period, peak);
        if (edge && i < edge) v = v * i / edge;
        if (edge && count - i < edge) v = v * (count - i) / edge;
        out.push_back(int16_t(v));
    }
}

} // namespace

std::vector<ContentFile> DemoSoundFiles()
{
    std::vector<int16_t> tone, ping, piece;
    Note(tone, kRate, 50, 12000, 0); // 441 Hz, 441 whole periods
    for (uint32_t i = 0; i < kRate / 10; ++i)
        ping.push_back(int16_t(int64_t(Triangle(i % 25, 25, 20000)) * (kRate / 10 - i) / (kRate / 10)));
    // Periods of a simple tune (samples at 22050 Hz): C D E G E D C E G A G C.
    const uint32_t periods[] = {84, 75, 67, 56, 67, 75, 84, 67, 56, 50, 56, 42};
    for (uint32_t p : periods) Note(piece, kRate / 2, p, 10000, 400);
    return {{"sound/demo/tone.wav", Wave(tone)}, {"sound/demo/ping.wav", Wave(ping)}, {"sound/demo/piece.wav", Wave(piece)}};
}

} // namespace sample
