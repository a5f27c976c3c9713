// HvWaveFile: a RIFF/WAVE file mapped read-only for the sound device. Load
// checks the header, builds the WAVEFORMATEX the device takes and points at
// the samples inside the mapped view (nothing is copied); the file stays
// mapped until Close.
//
// Accepted: "RIFF", its size (ignored), "WAVE", then "fmt " as the first
// chunk with a size of exactly 16, then any chunks, each skipped by exactly
// its size (no pad byte after an odd size), up to "data". The header
// fields of a format other than PCM are read as the layout gives them (the
// extra-size word and its bytes), but only a format the device plays is
// loaded: PCM, 8 or 16 bits, one or two channels, a rate in the device's
// range and a block align of channels * bits / 8; any other is refused like
// a damaged header, since a wrong block align would divide by zero or cut
// frames later on.
// The data length is the "data" header's size, clamped to the bytes the file
// holds: a size running past the end of the file is cut, with one log line,
// so that no reader of the data goes past the view. A last frame cut short
// counts; the device's buffers take whole frames.
// A missing or unmappable file is silently not loaded; a refused header logs
// "HvWaveFile: Unable to parse header <file>".
// Main thread, except that streams read the loaded data from their worker.
#pragma once

#include <cstdint>
#include <memory>

#include "core/MappedFile.h"
#include "dsound/MmReg.h"
#include "foundation/HvString.h"

class HvWaveFile : public HvMappedFile {
public:
    // The rates loaded: the device's frequency range.
    static constexpr uint32_t kMinRate = 100;
    static constexpr uint32_t kMaxRate = 200000;

    HvWaveFile() = default;
    ~HvWaveFile() override;

    // name may be null (the name already set is used). Does nothing when loaded.
    void Load(const char* name);
    void Close();

    // One more user of the data, and the data; null when not loaded.
    const uint8_t* GetData();
    void ReleaseData() { --users_; }

    const WAVEFORMATEX* GetFormat() const { return format_; }
    uint32_t GetDataLength() const { return dataLength_; }
    bool IsLoaded() const { return loaded_ != 0; }
    int32_t GetUsers() const { return users_; }
    const HvString& GetFileName() const { return fileName_; }
    // Bytes per frame, 0 when not loaded.
    uint32_t GetBlockAlign() const { return format_ ? format_->nBlockAlign : 0; }

private:
    bool Parse();
    void FreeFormat();

    HvString fileName_;
    WAVEFORMATEX* format_ = nullptr; // 18 bytes plus cbSize extra bytes
    const uint8_t* data_ = nullptr;
    uint32_t dataLength_ = 0;
    int32_t users_ = 0;
    uint8_t loaded_ = 0;
};
