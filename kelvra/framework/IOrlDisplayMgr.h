// IOrlDisplayMgr: what the layers below the display ask of it. The data
// layer's inventory items load and give back their models through it; the
// world's obstacle map registers its drawing and reads the display's size;
// the scene build varies the render objects of the rooms; the soldiers make,
// show and give back their face textures.
// The display manager implements it and publishes itself here while it lives.
#pragma once

#include <cstdint>

class HvFileName;
class HvGeometryNode;
class HvRenderState;
class HvString;
struct HvRoomRenderRecord;

class IOrlDisplayMgr {
public:
    // The model of an inventory item, or null when it cannot be loaded; a
    // firearm's model is drawn highlighted. The value is the model's second
    // flag (the items pass 1).
    virtual HvGeometryNode* LoadItemModel(const HvFileName& modelFileName, bool firearm, int32_t value) = 0;
    virtual void ReleaseItemModel(HvGeometryNode* model) = 0;

    // ---- the world's obstacle map overlay
    // The map's drawing callback: the 16-bit pixels of the map and the count
    // of values per row.
    using MapDrawFn = void (*)(void* map, uint16_t* pixels, int32_t pitch);
    // One map at a time; registering null (or another map's removal) clears it.
    virtual void RegisterMapCallback(MapDrawFn draw, void* map) = 0;
    virtual void UnregisterMapCallback(void* map) = 0;
    // The map's view rectangle (minimum x, y, maximum x, y) and its size,
    // with its surface handle.
    virtual void SetMapView(uint32_t surface, const float rect[4]) = 0;
    virtual void SetMapSize(uint32_t surface, int32_t width, int32_t height) = 0;
    // The display's size in pixels.
    virtual int32_t GetDisplayWidth() const = 0;
    virtual int32_t GetDisplayHeight() const = 0;
    // Moves the system mouse cursor to the point (x, y) of the game window's
    // client area.
    virtual void MoveCursorToClient(int32_t x, int32_t y) = 0;

    // ---- the rooms' render data, for the scene build's random variation
    // The render record of the render room of that index, or null. Section
    // and subsection indices outside the record's counts are ignored.
    virtual HvRoomRenderRecord* FindRoomRenderRecord(uint32_t renderRoom) = 0;
    virtual int32_t GetSectionCount(const HvRoomRenderRecord* record) const = 0;
    virtual int32_t GetSubsectionCount(const HvRoomRenderRecord* record, int32_t section) const = 0;
    // Sets the variation value (0..99) on every render object of the subsection.
    virtual void SetSubsectionVariation(HvRoomRenderRecord* record, int32_t section, int32_t subsection,
                                        int32_t variation) = 0;

    // ---- textures on a model's parts (the soldiers' faces)
    // A texture state made from the texture file for the part of geometry
    // whose texture is "head.hvb"; null when the geometry has no such part or
    // the file cannot be loaded. The caller gives it back with
    // ReleaseTextureState.
    // A display that does not draw models makes none: the bodies below are
    // that display's answers, and a soldier then keeps the face its model
    // carries.
    virtual HvRenderState* MakeHeadTextureState(HvGeometryNode* /*geometry*/, const HvString& /*textureFile*/)
    {
        return nullptr;
    }
    // The first part of geometry whose texture is named textureName shows
    // state; nothing for a null state or when no part has that texture.
    virtual void ReplaceTexture(HvGeometryNode* /*geometry*/, HvRenderState* /*state*/,
                                const HvString& /*textureName*/) {}
    // ReplaceTexture with the name of the texture that record (a texture
    // state this display made) shows: a part that wears one face is found
    // again by that face when the next is put on. Nothing when either is null.
    virtual void ReplaceTextureByRecord(HvGeometryNode* /*geometry*/, HvRenderState* /*state*/,
                                        HvRenderState* /*record*/) {}
    // Gives a texture state back; null is accepted.
    virtual void ReleaseTextureState(HvRenderState* /*state*/) {}

    // The published display manager, or null.
    static IOrlDisplayMgr* Existing() { return s_instance; }
    static void Publish(IOrlDisplayMgr* manager) { s_instance = manager; }

protected:
    ~IOrlDisplayMgr() = default;

private:
    static inline IOrlDisplayMgr* s_instance = nullptr;
};
