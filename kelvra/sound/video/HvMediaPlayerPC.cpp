/*
 * Plays a video file through a DirectShow filter graph: a source filter feeds a splitter, whose
 * video pin goes to a renderer that is given the caller's surface and whose audio pin, if there is
 * one, goes to a DirectSound renderer. Open builds the graph and starts it, Update is then called
 * each frame to collect graph events and wait for a picture, and Close takes everything down. The
 * methods share state_: 0 is closed, 1 stopped or finished, 2 paused and 3 running. When Open
 * fails before the graph is complete, state_ stays 0 and the parts already made are held until
 * Close or the destructor releases them.
 */
#include "sound/video/HvMediaPlayerPC.h"

#include "sound/video/HvTextureRenderer.h"

#include "foundation/LogDirectXError.h"
#include "render/surfaces/HvSurface.h"

#include "core/Text.h"
#include "time/Time.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Clears the caller's own pointer after the release, so a second Close finds null and does nothing
// with it.
template <class T>
void ReleaseInto(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

// The first pin of a direction that offers the major type (any type when
// major is null); the caller owns the reference.
IPin* FindPin(IBaseFilter* filter, PIN_DIRECTION direction, const GUID* major = nullptr)
{
    if (!filter) return nullptr;
    IPin* found = nullptr;
    // The loop runs on after a match because each listed pin carries a reference: the one taken
    // keeps it for the caller, the others are released here.
    for (IPin* pin : filter->EnumPins()) {
        PIN_DIRECTION d;
        bool take = !found && pin->QueryDirection(&d) == S_OK && d == direction;
        if (take && major) {
            take = false;
            for (const AM_MEDIA_TYPE& t : pin->OfferedTypes()) take = take || t.majortype == *major;
        }
        if (take) found = pin;
        else pin->Release();
    }
    return found;
}

// T must be the interface that iid names, since the result passes through a void pointer. On
// failure the result is null and hr holds the reason.
template <class T>
T* Create(REFCLSID clsid, REFIID iid, HRESULT& hr)
{
    void* p = nullptr;
    hr = CoCreateVideoInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &p);
    return hr < 0 ? nullptr : static_cast<T*>(p);
}

}  // namespace

HvMediaPlayerPC::~HvMediaPlayerPC() { Close(); }

bool HvMediaPlayerPC::Open(const char* fileName, HvSurface* surface)
{
    // Only a closed player opens: after a successful Open, Close must come before the next one.
    if (state_ != 0 || !surface || surface->width < kMinSurfaceWidth || !fileName) return false;
    frameEvent_ = nullptr;
    // The flag pairs one CoInitialize with one CoUninitialize in Close, even when Open fails
    // halfway.
    if (!comInitialised_) {
        CoInitialize(nullptr);
        comInitialised_ = true;
    }
    HRESULT hr = S_OK;
    graph_ = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder, hr);
    if (!graph_) return LogDirectXError("Media Player: Graph Build Failed ", hr);

    // The name goes to the graph as given (the graph maps it as a Windows
    // path), in the ANSI code page, cut to 259 characters.
    std::string ansi(fileName, strnlen(fileName, kMaxNameLength));
    std::u16string wide = core::Cp1252ToUtf16(ansi);
    if (graph_->AddSourceFilter(wide.c_str(), u"HV SOURCE", &source_) < 0) return false;
    sourceOut_ = FindPin(source_, PINDIR_OUTPUT);
    if (!sourceOut_) return LogDirectXError("Media Player: Unable to Find Source Out Pin", E_FAIL);

    // The extension is matched as written: ".MPG" is not a video name.
    const CLSID* splitterId = nullptr;
    // The text may stand anywhere in the name, and .mpg is tried first: clip.mpg.avi would get the
    // MPEG-1 splitter.
    if (std::strstr(fileName, ".mpg")) splitterId = &CLSID_MPEG1Splitter;
    else if (std::strstr(fileName, ".avi")) splitterId = &CLSID_AviSplitter;
    else return LogDirectXError("Media Player: Unknown Media Type", S_OK);
    splitter_ = Create<IBaseFilter>(*splitterId, IID_IBaseFilter, hr);
    if (!splitter_) LogDirectXError("Media Player: Graph Build Failed ", hr);
    // E_POINTER stands in for a splitter that could not be created, so one check covers both
    // failures.
    hr = splitter_ ? graph_->AddFilter(splitter_, u"HV SPLITTER") : E_POINTER;
    if (hr < 0) return LogDirectXError("Media Player: Unable to add Splitter ", hr);
    splitterIn_ = FindPin(splitter_, PINDIR_INPUT);
    if (!splitterIn_) return LogDirectXError("Media Player: Unable to Find Splitter in Pin", E_FAIL);
    hr = graph_->Connect(sourceOut_, splitterIn_);
    if (hr < 0) return LogDirectXError("Media Player: Unable to Connect Splitter Pin ", hr);
    // A splitter offers its output pins once its input is connected and it has read the stream's
    // layout, so this search has to follow the Connect above.
    splitterVideoOut_ = FindPin(splitter_, PINDIR_OUTPUT, &MEDIATYPE_Video);
    if (!splitterVideoOut_) return LogDirectXError("Media Player: Unable to Find Splitter Vid out Pin", E_FAIL);
    splitterAudioOut_ = FindPin(splitter_, PINDIR_OUTPUT, &MEDIATYPE_Audio);
    // A file without sound is no failure: this is logged and the video plays silently. Once an
    // audio pin is found, though, any later failure on the sound side ends Open.
    if (!splitterAudioOut_) LogDirectXError("Media Player: Unable to Find Splitter Audio out Pin", E_FAIL);
    bool sound = splitterAudioOut_ != nullptr;

    hr = S_OK;
    // The object exists even when its constructor reports a failure through hr; the member keeps
    // it so that Close can release it.
    textureRenderer_ = new HvTextureRenderer(surface, &hr);
    if (hr < 0) return LogDirectXError("Media Player: Unable to create Video Filter", hr);
    hr = graph_->AddFilter(textureRenderer_, u"HV TEXTURERENDERER");
    // The graph holds the renderer from here on; ours is the one given back
    // when Close removes it.
    if (hr < 0) return LogDirectXError("Media Player: Unable to Add Video Filter ", hr);
    textureIn_ = FindPin(textureRenderer_, PINDIR_INPUT);
    if (!textureIn_) return LogDirectXError("Media Player: Unable to Find Vid input Pin", E_FAIL);

    if (sound) {
        soundRenderer_ = Create<IBaseFilter>(CLSID_DSoundRender, IID_IBaseFilter, hr);
        if (!soundRenderer_) LogDirectXError("Media Player: Unable to create Audio filter ", hr);
        hr = soundRenderer_ ? graph_->AddFilter(soundRenderer_, u"HV DSOUNDRENDERER") : E_POINTER;
        if (hr < 0) return LogDirectXError("Media Player: Unable to add Audio filter ", hr);
        soundIn_ = FindPin(soundRenderer_, PINDIR_INPUT);
        if (!soundIn_) return LogDirectXError("Media Player: Unable to Find Audio input Pin", E_FAIL);
    }
    // Pins can be connected only when their filters are in the same graph, so both renderers are
    // added before this.
    hr = graph_->Connect(splitterVideoOut_, textureIn_);
    if (hr < 0) return LogDirectXError("Media Player: Unable to Connect Video Pins ", hr);
    if (sound) {
        hr = graph_->Connect(splitterAudioOut_, soundIn_);
        if (hr < 0) return LogDirectXError("Media Player: Unable to Connect Sound Pins ", hr);
    }
    graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_));
    graph_->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position_));
    graph_->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&event_));

    // From here the player counts as open: if Play fails, state_ stays 1, and Open is refused
    // until Close.
    state_ = 1;
    // Runs the graph for about 10 ms, pauses it and runs it again. Only the last Play decides the
    // result; if the first one failed, Pause has nothing to do and the last one tries again.
    Play();
    Sleep(10);
    Pause();
    return Play();
}

bool HvMediaPlayerPC::Close()
{
    // Stopping joins the graph's streaming threads: nothing below can be in
    // use by them any more.
    Stop();
    // Stop returns early when state_ is 1, which Update also sets at the end of the video without
    // stopping the graph. This direct call stops the graph in that case too.
    if (control_) control_->Stop();
    ReleaseInto(sourceOut_);
    ReleaseInto(splitterIn_);
    ReleaseInto(splitterAudioOut_);
    ReleaseInto(splitterVideoOut_);
    ReleaseInto(soundIn_);
    ReleaseInto(textureIn_);
    ReleaseInto(event_);
    ReleaseInto(position_);
    ReleaseInto(control_);
    if (graph_ && textureRenderer_) {
        if (splitter_) graph_->RemoveFilter(splitter_);
        if (soundRenderer_) graph_->RemoveFilter(soundRenderer_);
        // Our creation reference: the renderer goes once the graph gives
        // its own up with the removal. A renderer the graph never took is
        // deleted here.
        graph_->RemoveFilter(textureRenderer_);
    }
    if (textureRenderer_) textureRenderer_->Release();
    textureRenderer_ = nullptr;
    ReleaseInto(source_);
    ReleaseInto(splitter_);
    ReleaseInto(soundRenderer_);
    ReleaseInto(graph_);
    // Must follow the last release above, since COM objects may not be used once COM is closed
    // down.
    if (comInitialised_) {
        CoUninitialize();
        comInitialised_ = false;
    }
    // The event came from the renderer released above, so the pointer is dropped with it.
    frameEvent_ = nullptr;
    state_ = 0;
    return true;
}

bool HvMediaPlayerPC::Play()
{
    if (state_ == 3) return true;
    if (!control_) return false;
    HRESULT hr = control_->Run();
    if (hr < 0) return LogDirectXError("Media Player: Unable To Play:  ", hr);
    state_ = 3;
    return true;
}

bool HvMediaPlayerPC::Pause()
{
    // A stopped, finished or closed player counts as success here and keeps its state.
    if (state_ != 3) return true;
    if (!control_) return false;
    HRESULT hr = control_->Pause();
    if (hr < 0) return LogDirectXError("Media Player: Unable To Pause:  ", hr);
    state_ = 2;
    return true;
}

bool HvMediaPlayerPC::Stop()
{
    // After the video's end this returns true without touching the graph. On a closed player
    // control_ is null and the result is false.
    if (state_ == 1) return true;
    if (!control_) return false;
    HRESULT hr = control_->Stop();
    if (hr < 0) return LogDirectXError("Media Player: Unable To Stop:  ", hr);
    state_ = 1;
    return true;
}

bool HvMediaPlayerPC::Update()
{
    if (state_ != 3) return false;
    if (event_) {
        long code;
        LONG_PTR p1, p2;
        // The timeout of 0 takes the events already queued without waiting. Each one's parameters
        // must be freed, whatever its code; code itself is a local copy and can still be compared
        // afterwards.
        while (event_->GetEvent(&code, &p1, &p2, 0) == S_OK) {
            event_->FreeEventParams(code, p1, p2);
            if (code == EC_COMPLETE) state_ = 1;
        }
    }
    frameEvent_ = textureRenderer_ ? textureRenderer_->FrameEvent() : nullptr;
    // The wait is limited, so a late picture cannot hang the game's frame; a timeout still returns
    // true. It is skipped once the video has ended.
    if (state_ == 3 && frameEvent_) WaitForSingleObject(frameEvent_, kFrameWaitMs);
    return state_ == 3;
}

bool HvMediaPlayerPC::GetFrameSize(int& width, int& height) const
{
    if (!textureRenderer_ || textureRenderer_->FrameWidth() <= 0 || textureRenderer_->FrameHeight() == 0) return false;
    width = textureRenderer_->FrameWidth();
    // The height may be negative, as bitmaps stored top row first have it: -240 is given as 240.
    height = std::abs(textureRenderer_->FrameHeight());
    return true;
}

bool HvMediaPlayerPC::Rewind()
{
    if (state_ == 0) return false;
    // Update first takes in a pending end of the video; only a graph still running is then
    // stopped. Playback does not restart by itself: a paused player stays paused at the beginning,
    // and Play must be called.
    if (Update()) Stop();
    if (position_) position_->put_CurrentPosition(0.0);
    return true;
}
