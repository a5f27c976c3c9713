// The filter-graph layer: the part of a DirectShow-style media graph that the
// video player uses, over libavformat, libavcodec, libswscale and
// libswresample.
//
// Filters are created by class id through CoCreateVideoInstance (the graph,
// the MPEG-1 and AVI splitters and the sound renderer); the file source comes
// from IGraphBuilder::AddSourceFilter. A file name is a Windows path mapped by
// the path mapper; nothing but local files is read (no network protocols).
//
// Whitelists, because videos come with mods: the MPEG-1 splitter opens MPEG
// program streams only and the AVI splitter AVI only; video streams are
// decoded only for MPEG-1/2, MPEG-4 part 2, MJPEG and raw, sound only for MP2,
// MP3 and PCM; a picture larger than 4096 x 4096 is refused. A stream outside
// the lists gets no pin.
//
// Connect(splitter video pin, renderer pin) inserts the decoder and a
// converter to the first of RGB32, RGB24, RGB565 that the renderer's
// CheckMediaType accepts; frames arrive bottom-up (positive biHeight), as the
// RGB subtypes are laid out. Connect(splitter audio pin, sound renderer pin)
// inserts the decoder and a resampler to 16-bit stereo.
//
// Run starts one streaming thread per graph; it delivers every picture at its
// presentation time against the audio clock (the sound renderer's played
// samples) or, in a silent file, a steady clock. The sound renderer plays
// through an OpenAL context of its own on the device SetVideoSoundDevice names
// (the default device when empty; "loopback" renders into memory for tests).
// EC_COMPLETE is queued once every connected stream has ended: the last
// picture shown and the last of the sound played by the device (a device
// that plays none of it for a second is not waited for). Stop ends the
// threads and drops what was read ahead; Run or Pause after it starts again
// at the position where it stopped, as a seek there would. A seek starts the
// pictures and the sound at the place sought: those between the key picture
// before it and the place are decoded, not shown.
#pragma once

#include "com/Com.h"
#include "core/Types.h"
#include "win/Win.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

using REFTIME = double;
using LONG_PTR = intptr_t;
using OAEVENT = LONG_PTR;

inline constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
inline constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
inline constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207u);
inline constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022Fu);
inline constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265u);
inline constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);
inline constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217u);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);

inline constexpr long EC_COMPLETE = 0x01;

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// Class ids.
inline constexpr CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr CLSID CLSID_MPEG1Splitter = {0x336475D0, 0x942A, 0x11CE, {0xA8, 0x70, 0x00, 0xAA, 0x00, 0x2F, 0xEA, 0xB5}};
inline constexpr CLSID CLSID_AviSplitter = {0x1B544C20, 0xFD0B, 0x11CE, {0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44, 0xB5, 0x1E}};
inline constexpr CLSID CLSID_DSoundRender = {0x79376820, 0x07D0, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};

// Interface ids.
inline constexpr IID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IPin = {0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaPosition = {0x56A868B2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaEvent = {0x56A868B6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr IID IID_IMediaSample = {0x56A8689A, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// Media types.
inline constexpr GUID MEDIATYPE_Video = {0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIATYPE_Audio = {0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID MEDIATYPE_Stream = {0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_RGB565 = {0xE436EB7B, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_RGB24 = {0xE436EB7D, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_RGB32 = {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
inline constexpr GUID MEDIASUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
inline constexpr GUID FORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
inline constexpr GUID FORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};

#pragma pack(push, 2)
struct VIDEO_BITMAPINFOHEADER {
    DWORD biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    WORD biPlanes = 1;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
#pragma pack(pop)

struct VIDEOINFOHEADER {
    RECT rcSource{};
    RECT rcTarget{};
    DWORD dwBitRate = 0;
    DWORD dwBitErrorRate = 0;
    int64_t AvgTimePerFrame = 0;  // 100-ns units
    VIDEO_BITMAPINFOHEADER bmiHeader;
};

struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
    BOOL bFixedSizeSamples = TRUE;
    BOOL bTemporalCompression = FALSE;
    ULONG lSampleSize = 0;
    GUID formattype;
    IUnknown* pUnk = nullptr;
    ULONG cbFormat = 0;
    BYTE* pbFormat = nullptr;
};
using CMediaType = AM_MEDIA_TYPE;

struct IMediaSample : IUnknown {
    virtual HRESULT GetPointer(BYTE** buffer) = 0;
    virtual long GetSize() = 0;
    virtual long GetActualDataLength() = 0;

protected:
    ~IMediaSample() = default;
};

struct IBaseFilter;

struct IPin : IUnknown {
    virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
    // The types the pin offers, in its order (our stand-in for IEnumMediaTypes).
    virtual std::vector<AM_MEDIA_TYPE> OfferedTypes() = 0;
    virtual HRESULT QueryPinFilter(IBaseFilter** filter) = 0;

protected:
    ~IPin() = default;
};

struct IBaseFilter : IUnknown {
    // The pins in the filter's order (our stand-in for IEnumPins); each
    // pointer returned holds a reference that the caller releases.
    virtual std::vector<IPin*> EnumPins() = 0;

protected:
    ~IBaseFilter() = default;
};

struct IGraphBuilder : IUnknown {
    virtual HRESULT AddFilter(IBaseFilter* filter, const char16_t* name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    virtual HRESULT AddSourceFilter(const char16_t* fileName, const char16_t* filterName, IBaseFilter** filter) = 0;
    virtual HRESULT Connect(IPin* out, IPin* in) = 0;

protected:
    ~IGraphBuilder() = default;
};

struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;

protected:
    ~IMediaControl() = default;
};

struct IMediaPosition : IUnknown {
    virtual HRESULT get_Duration(REFTIME* length) = 0;
    virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
    virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;

protected:
    ~IMediaPosition() = default;
};

struct IMediaEvent : IUnknown {
    // E_ABORT when no event came within the time-out (milliseconds).
    virtual HRESULT GetEvent(long* code, LONG_PTR* param1, LONG_PTR* param2, long timeoutMs) = 0;
    virtual HRESULT FreeEventParams(long code, LONG_PTR param1, LONG_PTR param2) = 0;

protected:
    ~IMediaEvent() = default;
};

HRESULT CoCreateVideoInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// The OpenAL device the sound renderer opens ("" the default one, "loopback"
// a device that renders into memory: VideoLoopbackRender reads it).
void SetVideoSoundDevice(std::string name);
// Renders frames of the newest loopback sound renderer's mix (16-bit stereo
// at 44100 Hz) into out; false when none is open.
bool VideoLoopbackRender(int16_t* out, int frames);

class CBaseVideoRenderer;
namespace video_detail {
class RendererPin;
}

// The base video renderer: one input pin; the graph calls CheckMediaType on
// connection, SetMediaType with the chosen type and DoRenderSample for every
// picture on its streaming thread. Reference counting is the renderer's own.
class CBaseVideoRenderer : public IBaseFilter {
public:
    CBaseVideoRenderer(REFCLSID clsid, const char* name, IUnknown* outer, HRESULT* result);
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    std::vector<IPin*> EnumPins() override;

    virtual HRESULT CheckMediaType(const CMediaType* type) = 0;
    virtual HRESULT SetMediaType(const CMediaType* type) = 0;
    virtual HRESULT DoRenderSample(IMediaSample* sample) = 0;

    // A renderer may lend the graph the memory a picture ends in: top-down
    // rows pitch bytes apart, room for the whole frame. The graph converts
    // straight into it, saving a copy, and hands DoRenderSample a sample over
    // that memory; a loan not followed by that call (a stop or a seek) ends
    // with ReturnPictureBuffer. Without a loan the graph converts into its
    // own bottom-up buffer.
    virtual bool LendPictureBuffer(BYTE** bits, long* pitch)
    {
        (void)bits;
        (void)pitch;
        return false;
    }
    virtual void ReturnPictureBuffer() {}

    const CLSID& ClassId() const { return clsid_; }

protected:
    virtual ~CBaseVideoRenderer();

private:
    CLSID clsid_;
    std::atomic<ULONG> refs_{1};
    video_detail::RendererPin* pin_;
};
