/*
 * Turns a mapped file into a format block and a pointer to its samples. Load maps the file and has
 * Parse walk the view with one offset; Parse sets the loaded flag last, once it has found the
 * data. A refusal goes back through Close, which unmaps the view and frees whatever Parse had
 * built. GetData counts a user and hands out a pointer into the view, so that pointer is valid
 * only until Close.
 */
#include "sound/device/HvWaveFile.h"

#include <cstdlib>
#include <cstring>

#include "foundation/HvLog.h"

namespace {

uint32_t U32At(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16At(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The block align must match exactly: 16-bit stereo needs 2 * 16 / 8 = 4.
bool Playable(const WAVEFORMATEX& f)
{
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= HvWaveFile::kMinRate &&
           f.nSamplesPerSec <= HvWaveFile::kMaxRate && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

} // namespace

HvWaveFile::~HvWaveFile() { Close(); }

void HvWaveFile::Load(const char* name)
{
    if (loaded_) return;
    if (name) fileName_ = name;
    if (fileName_.Length() == 0) return;
    if (!HvMappedFile::Open(fileName_.CStr(), true)) return;
    if (!Parse()) {
        HvLog::Line("HvWaveFile: Unable to parse header ", fileName_.CStr());
        Close();
    }
}

// Bounded reading over the view: every read is checked against the file size.
bool HvWaveFile::Parse()
{
    const auto* bytes = static_cast<const uint8_t*>(GetView());
    const uint32_t size = GetSize();
    uint32_t at = 0;
    // The offset never passes size, so the subtraction cannot wrap; testing at + n instead could
    // overflow on a huge chunk size.
    auto have = [&](uint32_t n) { return n <= size - at; };
    if (!have(36) || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0 ||
        std::memcmp(bytes + 12, "fmt ", 4) != 0 || U32At(bytes + 16) != 16)
        return false;
    at = 20;
    const uint16_t tag = U16At(bytes + at);
    uint16_t extra = 0;
    if (tag != WAVE_FORMAT_PCM) {
        if (!have(18)) return false;
        extra = U16At(bytes + at + 16);
    }
    if (tag != WAVE_FORMAT_PCM && !have(18u + extra)) return false;
    // Allocated before the format is judged, so a later refusal leaves it for Load's Close to
    // free.
    format_ = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX) + extra));
    if (!format_) return false;
    std::memcpy(format_, bytes + at, 16);
    format_->cbSize = extra;
    if (extra) std::memcpy(reinterpret_cast<uint8_t*>(format_) + sizeof(WAVEFORMATEX), bytes + at + 18, extra);
    at += tag == WAVE_FORMAT_PCM ? 16 : 18u + extra;
    if (!Playable(*format_)) return false;

    for (;;) {
        if (!have(8)) return false; // the file ends before a "data" header
        const uint32_t chunkSize = U32At(bytes + at + 4);
        if (std::memcmp(bytes + at, "data", 4) == 0) {
            at += 8;
            // The header's size, within the bytes the file holds; a last
            // frame cut short stays (the device plays whole frames).
            const uint32_t present = size - at;
            // A header claiming 1000 bytes with 600 left in the file gives 600.
            const uint32_t length = chunkSize < present ? chunkSize : present;
            if (length != chunkSize)
                HvLog::Line("HvWaveFile: data of ", fileName_.CStr(), " claims ", chunkSize, " bytes, ", length,
                            " present");
            data_ = bytes + at;
            dataLength_ = length;
            loaded_ = 1;
            return true;
        }
        at += 8;
        if (!have(chunkSize)) return false;
        at += chunkSize;
    }
}

// The file name survives, so Load(nullptr) can map the same file again.
void HvWaveFile::Close()
{
    HvMappedFile::Close();
    FreeFormat();
    data_ = nullptr;
    dataLength_ = 0;
    loaded_ = 0;
}

void HvWaveFile::FreeFormat()
{
    std::free(format_);
    format_ = nullptr;
}

const uint8_t* HvWaveFile::GetData()
{
    // A null result is not counted, so only a non-null one is paired with ReleaseData.
    if (!loaded_) return nullptr;
    ++users_;
    return data_;
}
