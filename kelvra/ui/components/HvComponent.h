// HvComponent: the base of every element of the game's own interface (not
// the client's window layer): position and size, state flags, visual state,
// style bits, name, text, colour ids, source rectangles and an optional
// render surface with one textured quad. It is a game-message processor, so
// clicks, highlights and focus moves are handed to it directly. Factory type
// 0 is a plain component: a textured rectangle whose text names its texture.
//
// Records are read through HvUILoad, which wraps the one bounded reader and
// carries the depth and the first refusal (offset, type, reason); a record
// that fails leaves the reader failed and the caller discards the tree.
//
// Ownership: a component owns its surface; the parent container owns it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ByteStream.h"
#include "foundation/HvWString.h"
#include "framework/HvGameMessageProcessor.h"
#include "framework/HvObject.h"
#include "render/device/HvColor.h"
#include "ui/components/HvUISurface.h"

class HvContainer;
class HvGameMessage;
class HvRootContainer;

// The state of one read of the UI resource file.
struct HvUILoad {
    explicit HvUILoad(core::ByteReader& reader) : in(reader) {}
    // Latches the first refusal; later ones keep it.
    bool Refuse(const char* why, int32_t type = -1);

    static constexpr int32_t kMaxDepth = 32;
    static constexpr uint32_t kMaxChildren = 256;

    core::ByteReader& in;
    // The root the file is read into: text components join its groups.
    HvRootContainer* root = nullptr;
    int32_t depth = 0;
    int32_t currentType = -1;
    bool refused = false;
    size_t offset = 0;
    int32_t type = -1;
    std::string why;
    // Set by a record that was read whole but cannot be drawn (too few source
    // rectangles, no texture size): the parent drops it with one log line and
    // the file goes on.
    std::string dropped;
    // The texts read so far by their bytes in the file: names and texture
    // names repeat across a file's screens, and a repeat shares the string
    // read first (the strings copy on write) instead of allocating its own.
    std::unordered_map<std::string_view, HvWString> texts;
};

struct HvUIRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const HvUIRect&) const = default;
};

class HvComponent : public HvObject, public HvGameMessageProcessor {
public:
    static constexpr uint16_t kTypeId = 54;

    // Flags.
    static constexpr uint32_t kVisible = 0x1, kEnabled = 0x2, kHighlighted = 0x4, kFocusable = 0x8,
                              kDefault = 0x10, kWrapFocus = 0x80, kPressed = 0x100, kRepeat = 0x200;
    // Visual states.
    static constexpr uint32_t kNormal = 0, kHighlight = 1, kSelected = 2, kDisabled = 3, kPressedState = 4;
    static constexpr uint8_t kNoNeighbour = 0xFF;
    static constexpr uint16_t kInlineText = 0xFFFF;

    HvComponent();
    ~HvComponent() override;

    uint16_t GetTypeId() const override { return kTypeId; }

    virtual bool IsContainer() const { return false; }
    virtual HvContainer* AsContainer() { return nullptr; }
    virtual void SetPosition(int32_t x, int32_t y);
    virtual void MoveBy(int32_t dx, int32_t dy);
    virtual int32_t Initialize() { return 0; }
    virtual void OnFocus(bool) {}
    virtual void UpdateScreenPosition();
    virtual HvComponent* Pick(int32_t x, int32_t y);
    virtual bool HasFocus() const;
    virtual HvComponent* GetFocus() const { return nullptr; }
    virtual void SetFocus(HvComponent*) {}
    virtual void Activate();
    virtual void ReleaseSurface();
    virtual void RestoreSurface();
    virtual void Update();
    virtual void PreUpdate() {}
    virtual void Render();
    virtual void PostUpdate() {}
    virtual void SetScale(float sx, float sy, float px, float py);
    virtual void ApplyScale();
    virtual void CreateSurface();
    virtual void BuildGeometry();
    // Rectangles are (left, top, right, bottom): screen fractions and texture
    // coordinates.
    virtual void SetQuad(const HvUIRect& screen, const HvUIRect& texture, int32_t firstVertex, uint32_t ignored,
                         const HvColor& colour);
    virtual void SetEditing(bool) {}
    virtual int32_t AddChild(HvComponent*) { return 0; }
    virtual void SetFlag(uint32_t bits, bool on);
    virtual void SetVisible(bool visible) { SetFlag(kVisible, visible); }
    // Reads the component record; false (and the reader failed) when refused.
    virtual bool Load(HvUILoad& load);
    virtual bool ContainsPoint(int32_t x, int32_t y) const;

    void HandleGameMessage(HvGameMessage* message) override;

    // Non-virtual.
    void SetText(const char* text, bool reload);
    // A new name for a component that may be in a tree already: the
    // containers' indexes and the screens' found controls are made anew.
    void Rename(const HvWString& newName);
    HvColor GetColor(int32_t i) const;
    HvColor GetBaseColor() const;
    int32_t GetNeighbour(int32_t direction) const;
    bool HasStyle(uint32_t v) const;
    void SetStyle(uint32_t v, bool on);
    bool HasFlag(uint32_t bits) const { return (flags & bits) == bits; }
    bool IsVisible() const { return (flags & kVisible) != 0; }
    bool IsEnabled() const { return (flags & kEnabled) != 0; }
    // A surface whose making was put off by a showing is made at this first
    // ask (a draw, or anything reading it before one).
    HvUISurface* GetSurface() const
    {
        if (surfaceDue_) const_cast<HvComponent*>(this)->MakeSurface();
        return surface_.get();
    }

    // The render device's size in pixels; 640 x 480 without a device that
    // has one, so the tree lays out headless.
    static void ScreenSize(float& width, float& height);
    // Positions and sizes read from a file are held to +-2^20 pixels, so that
    // no sum of them down a tree 32 deep can overflow.
    static constexpr int32_t kMaxCoordinate = 1 << 20;
    static int32_t ClampCoordinate(int32_t v)
    {
        return v < -kMaxCoordinate ? -kMaxCoordinate : v > kMaxCoordinate ? kMaxCoordinate : v;
    }

    HvComponent* opener = nullptr;
    uint32_t flags = 0x13;
    uint32_t state = 0;
    uint32_t style = 0;
    HvContainer* parent = nullptr;
    HvWString name;
    uint32_t frameIndex = 0;
    int32_t x = 0, y = 0;
    int32_t screenX = 0, screenY = 0;
    int32_t width = 0, height = 0;
    int32_t contentX = 0, contentY = 0;
    float scaleX = 1.0f, scaleY = 1.0f;
    float pivotX = 0.5f, pivotY = 0.5f;
    uint32_t colourId = 0xFFFFFFFFu;
    std::array<uint8_t, 4> neighbours{kNoNeighbour, kNoNeighbour, kNoNeighbour, kNoNeighbour};
    int32_t quadCount = 1;
    float textureWidth = 0, textureHeight = 0;
    std::vector<HvUIRect> sourceRects;
    std::vector<uint32_t> colourIds;
    HvWString text;
    uint8_t drawsSurface = 0;
    uint16_t textId = kInlineText;
    uint8_t blendMode = 1;

    // Reads a length-prefixed 8-bit text, one wide character a byte.
    static bool ReadText(HvUILoad& load, HvWString& out);

protected:
    // Set over a container's RestoreSurface pass: each Activate there only
    // marks its surface due, so a screen shown and hidden again without a
    // frame drawn neither takes back nor checks its surfaces (main thread only).
    static inline bool deferSurfaces_ = false;

    std::unique_ptr<HvUISurface> surface_;

private:
    // What the surface was last made from. Every draw builds the geometry
    // anew, so a surface kept from the last showing is made again only when
    // its record changed since (text, size, place, state, colours, source
    // rectangles) or something else changed its buffers.
    struct SurfaceBuild {
        HvWString text;
        int32_t quadCount = 0, x = 0, y = 0, width = 0, height = 0;
        float screenWidth = 0, screenHeight = 0, textureWidth = 0, textureHeight = 0;
        uint32_t state = 0, style = 0, flags = 0, colourId = 0, buffers = 0;
        uint8_t blendMode = 0;
        std::vector<uint32_t> colourIds;
        std::vector<HvUIRect> sourceRects;
    };
    bool SurfaceMatchesBuild() const;
    void RememberBuild();
    // What Activate does to the surface: the kept one taken back (or a new
    // one), made again when its record changed since.
    void MakeSurface();
    // The released surface: the device holds nothing of it (every draw hands
    // its quads over anew), so it is kept for the next showing instead of
    // being made again; GetSurface is null until then.
    std::unique_ptr<HvUISurface> parked_;
    std::unique_ptr<SurfaceBuild> built_;
    bool surfaceDue_ = false;
};
