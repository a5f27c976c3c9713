// Private to platform_gdi: device contexts and objects.
#pragma once

#include "gdi/Gdi.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gdi_detail {

enum class Kind { Brush, Pen, Font, Bitmap };

struct Object {
    Kind kind = Kind::Brush;
    COLORREF color = 0;
    bool hollow = false; // a null brush or pen
    int penWidth = 1;
    LOGFONTA font;
    std::shared_ptr<MemoryCanvas> bitmap;
    bool stock = false;
};

struct Settings {
    POINT origin;      // the context's (0, 0) in canvas pixels
    RECT clip;         // in canvas pixels, inside the canvas
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    COLORREF text = 0;
    COLORREF back = 0xFFFFFF;
    int backMode = OPAQUE;
    POINT position;    // MoveToEx/LineTo, in context coordinates
};

struct Dc {
    Canvas* canvas = nullptr;  // null: a measure context
    std::shared_ptr<MemoryCanvas> keep; // a memory context's selected bitmap
    HWND window = nullptr;
    HWND top = nullptr;
    int dpiX = 96, dpiY = 96;
    bool fromGetDC = false;
    Settings now;
    std::vector<Settings> saved;
};

struct Table {
    std::recursive_mutex lock;
    std::unordered_map<HDC, std::unique_ptr<Dc>> dcs;
    std::unordered_map<HGDIOBJ, std::unique_ptr<Object>> objects;
    std::unordered_map<HWND, std::unique_ptr<MemoryCanvas>> surfaces;
    uintptr_t next = 0x5000000;
    gdi::SurfaceChanged changed = nullptr;
    void* changedUser = nullptr;
};

Table& table();
// Caller holds the lock. Null for a dead handle.
Dc* FindDc(Table& t, HDC dc);
// Stock objects are made on first use; null for an unknown handle.
Object* FindObject(Table& t, HGDIOBJ object);
HGDIOBJ AddObject(Table& t, std::unique_ptr<Object> object);
HGDIOBJ StockObject(int index);
// The default selections of a new context.
void DefaultSettings(Settings& s);

} // namespace gdi_detail
