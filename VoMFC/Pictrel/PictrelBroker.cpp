/*
 * Keeps loaded pictures in maps keyed by id, with a name map that leads from a file name to the
 * id. GetImage either raises the count of a cached picture or loads the file from the search
 * folders. Releasing lowers the count and stamps the time when it reaches zero, and the collector
 * thread later compares that stamp with the picture's time-out. The tile methods look up a sheet
 * by id, let TileRects compute the rectangles, and hand the drawing to Pictrel. Public methods
 * call one another with the lock already held, so it has to be recursive.
 */
#include "Pictrel/PictrelBroker.h"

#include <algorithm>
#include <cstring>

#include "core/DebugOutput.h"
#include "core/Text.h"
#include "sync/Sync.h"
#include "time/Time.h"

namespace {
bool Empty(const char* text) { return !text || !*text; }

bool IsRemote(const std::string& name)
{
    std::string upper = name.substr(0, 8);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return upper.rfind("HTTP://", 0) == 0 || upper.rfind("FTP://", 0) == 0 || upper.rfind("HTTPS://", 0) == 0 ||
           upper.rfind("FTPS://", 0) == 0;
}
} // namespace

// The thread starts in the body, when every member it uses has been constructed.
PictrelBroker::PictrelBroker(Clock clock, bool startCollector)
    : clock_(clock ? std::move(clock) : Clock([] { return GetTickCount(); }))
{
    if (startCollector) collector_ = std::thread([this] { Collector(); });
}

PictrelBroker::~PictrelBroker()
{
    {
        // The flag changes under the lock the collector waits with, so the wake-up cannot fall
        // between its test of stop_ and its going to sleep.
        std::lock_guard lk(stopLock_);
        stop_ = true;
    }
    stopSignal_.notify_all();
    // The join comes before lock_ is taken: a pass under way needs lock_ to finish, and holding it
    // here would deadlock. Without a collector the thread is not joinable and this is skipped.
    if (collector_.joinable()) collector_.join();
    std::lock_guard lk(lock_);
    for (auto& [id, picture] : pictures_) delete picture;
    pictures_.clear();
    tiles_.clear();
    names_.clear();
    references_.clear();
    releasedAt_.clear();
    timeouts_.clear();
}

void PictrelBroker::Collector()
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
    SetCurrentThreadName("CThreadGC");
    std::unique_lock lk(stopLock_);
    // The wait gives false when 750 ms pass without a stop, which starts a pass, and true once
    // stop_ is set, which ends the loop. The flag is tested before sleeping, so a stop that
    // arrived during a pass is seen at once.
    while (!stopSignal_.wait_for(lk, std::chrono::milliseconds(750), [this] { return stop_; })) {
        // stopLock_ is free during the pass, so the destructor can set stop_ without waiting for
        // it.
        lk.unlock();
        CollectGarbage();
        lk.lock();
    }
}

void PictrelBroker::CollectGarbage()
{
    std::lock_guard lk(lock_);
    DWORD now = clock_();
    for (auto it = names_.begin(); it != names_.end();) {
        DWORD id = it->second;
        auto refs = references_.find(id);
        bool idle = refs != references_.end() && refs->second == 0;
        // Unsigned subtraction survives the clock's wrap: released at 0xFFFFFF00 and looked at
        // when the clock reads 0x100, the picture has been idle 0x200 = 512 ms. The comparison is
        // strict, so with a time-out of 10000 it goes at 10001 ms, and a time-out of 0xFFFFFFFF is
        // never exceeded.
        if (idle && DWORD(now - releasedAt_[id]) > timeouts_[id]) {
            if (core::DebugTraceOn())
                core::DebugTrace(core::FormatC("CThreadGC::ThreadFunction will remove the %s tile (ID = %u). \n",
                                               it->first.c_str(), id)
                                     .c_str());
            // This leaves names_ alone, so the iterator stays valid. The name is erased right
            // after, otherwise it would lead to an id without a picture.
            RemoveImageFromMaps(id);
            it = names_.erase(it);
        } else {
            ++it;
        }
    }
}

DWORD PictrelBroker::GetCacheTimeout() const
{
    std::lock_guard lk(lock_);
    return defaultTimeout_;
}

// Applies to later GetImage calls; pictures already cached keep the time-out stored with them
// until they are asked for again.
void PictrelBroker::SetCacheTimeout(DWORD milliseconds)
{
    std::lock_guard lk(lock_);
    defaultTimeout_ = milliseconds;
}

// Gives the number of folders after the addition. Folders are compared as exact text, so the same
// folder with another case or a trailing backslash counts as a different one.
int PictrelBroker::AddImagePath(const char* folder)
{
    if (Empty(folder)) return -1;
    std::lock_guard lk(lock_);
    if (std::find(folders_.begin(), folders_.end(), folder) != folders_.end()) return -1;
    folders_.emplace_back(folder);
    return static_cast<int>(folders_.size());
}

int PictrelBroker::RemoveImagePath(const char* folder)
{
    if (Empty(folder)) return -1;
    std::lock_guard lk(lock_);
    auto it = std::find(folders_.begin(), folders_.end(), folder);
    if (it == folders_.end()) return -1;
    folders_.erase(it);
    return static_cast<int>(folders_.size());
}

// "skin.bmp" in "C:\Art" or "C:\Art\" becomes "C:\Art\skin.bmp". A remote address is complete in
// itself and passes through unchanged.
std::string PictrelBroker::MakeImageFilename(const std::string& name, const std::string& folder)
{
    if (folder.empty() || IsRemote(name)) return name;
    return folder + (folder.back() == '\\' ? "" : "\\") + name;
}

// Gives the id, or 0 for a name not cached; ids start at 1, so callers can use the result as a
// condition. The name must match exactly, case included.
DWORD PictrelBroker::IsImageCached(const char* name)
{
    if (Empty(name)) return 0;
    std::lock_guard lk(lock_);
    auto it = names_.find(name);
    return it == names_.end() ? 0 : it->second;
}

long PictrelBroker::ReferenceCount(DWORD id)
{
    std::lock_guard lk(lock_);
    auto it = references_.find(id);
    return it == references_.end() ? -1 : it->second;
}

DWORD PictrelBroker::TimeoutOf(DWORD id)
{
    std::lock_guard lk(lock_);
    auto it = timeouts_.find(id);
    return it == timeouts_.end() ? 0 : it->second;
}

// Frees the picture and everything kept under its id except the entry in names_, which the caller
// must erase.
void PictrelBroker::RemoveImageFromMaps(DWORD id)
{
    std::lock_guard lk(lock_);
    tiles_.erase(id);
    auto it = pictures_.find(id);
    if (it != pictures_.end()) {
        delete it->second;
        pictures_.erase(it);
    }
    references_.erase(id);
    releasedAt_.erase(id);
    timeouts_.erase(id);
}

// A null or empty name finds nothing and gives null. For a cached name the transparent argument
// has no effect: the picture stays as its first load prepared it.
Pictrel* PictrelBroker::GetImage(const char* name, DWORD timeout, bool transparent)
{
    std::lock_guard lk(lock_);
    DWORD wanted = timeout == kDefaultTimeout ? defaultTimeout_ : timeout;
    if (DWORD id = IsImageCached(name)) {
        long& count = references_[id];
        // A line per image handed out (every room made asks for its tiles):
        // verbose traces only.
        const bool trace = core::DebugTraceOn();
        if (trace)
            core::DebugTrace(core::FormatC("PictrelBroker::GetImage> Counter of the tile %u is %ld\n", id, count).c_str());
        ++count;
        if (trace)
            core::DebugTrace(core::FormatC("PictrelBroker::GetImage> Counter of the tile %u is %ld\n", id, count).c_str());
        // The longest time-out asked for wins, since the holders share one picture: 30000 followed
        // by 10000 stays 30000.
        timeouts_[id] = std::max(timeouts_[id], wanted);
        return pictures_[id];
    }
    DWORD id = ++lastId_;
    std::string file = name ? name : "";
    auto* picture = new Pictrel;
    // The first folder whose file loads wins. The loop also carries remote names, so with no
    // folder listed nothing is loaded at all.
    for (const auto& folder : folders_) {
        if (file.empty()) break;
        if (picture->Load(MakeImageFilename(file, folder).c_str()) != Pictrel::kLoadOk) continue;
        if (transparent) picture->SetTransparentColor(kTileTransparent);
        // The maps are filled only after a successful load, so a failed name is tried again on the
        // next call.
        names_[file] = id;
        pictures_[id] = picture;
        references_[id] = 1;
        timeouts_[id] = wanted;
        return picture;
    }
    OutputDebugStringA(("Image " + file + " not loaded\n").c_str());
    delete picture;
    return nullptr;
}

void PictrelBroker::ReleaseImage(Pictrel*& picture)
{
    if (!picture) return;
    std::lock_guard lk(lock_);
    for (const auto& [id, held] : pictures_)
        if (held == picture) {
            // Changes only the count and the time stamp, not pictures_, so the loop over pictures_
            // is not disturbed.
            ReleaseTileImage(id);
            picture = nullptr;
            return;
        }
}

void PictrelBroker::ReleaseTileImage(DWORD id)
{
    std::lock_guard lk(lock_);
    if (!pictures_.count(id)) return;
    long& count = references_[id];
    // A surplus release neither drives the count below zero nor restarts the time-out.
    if (count <= 0) return;
    if (--count == 0) releasedAt_[id] = clock_();
}

// Only for pictures that are not in pictures_; a cached one would be deleted a second time by the
// collector or the destructor.
void PictrelBroker::ReleaseTileImage(Pictrel*& picture) { delete picture; }

// Counts no reference and caches nothing. A copy of a cached picture carries that picture's
// transparency; one loaded here has no transparent colour set.
Pictrel* PictrelBroker::GetFreeImage(const char* name)
{
    std::lock_guard lk(lock_);
    if (DWORD id = IsImageCached(name)) return new Pictrel(*pictures_[id]);
    if (Empty(name)) return nullptr;
    auto* picture = new Pictrel;
    for (const auto& folder : folders_)
        if (picture->Load(MakeImageFilename(name, folder).c_str()) == Pictrel::kLoadOk) return picture;
    delete picture;
    return nullptr;
}

// Each successful call takes a reference through GetImage, to be given back with ReleaseTileImage
// and the id.
DWORD PictrelBroker::SetTileImage(const char* name, const CSize& tileSize)
{
    if (Empty(name)) return kNoId;
    std::lock_guard lk(lock_);
    Pictrel* sheet = GetImage(name, kDefaultTimeout, true);
    if (!sheet) return kNoId;
    // Repeated because the sheet may already have been cached by a caller who asked for no
    // transparency.
    sheet->SetTransparentColor(kTileTransparent);
    DWORD id = IsImageCached(name);
    // The first tile size given for a sheet stays; later calls do not change it.
    if (!tiles_.count(id)) tiles_[id].size = tileSize;
    return id;
}

// Adds no reference: the pointer is good only while someone holds the picture or its time-out is
// still running.
Pictrel* PictrelBroker::GetTileImage(DWORD id)
{
    std::lock_guard lk(lock_);
    auto it = pictures_.find(id);
    return it == pictures_.end() ? nullptr : it->second;
}

Pictrel* PictrelBroker::GetTileImage(DWORD id, int column, int row)
{
    std::lock_guard lk(lock_);
    auto tile = tiles_.find(id);
    if (tile == tiles_.end()) return nullptr;
    CSize size = tile->second.size;
    auto own = tile->second.rects.find(TileKey(column, row));
    if (own != tile->second.rects.end()) size = own->second.Size();
    auto* picture = new Pictrel;
    // A new picture starts with every word 0, so a tile that cannot be drawn comes back fully
    // transparent rather than as null.
    if (picture->Create(size.cx, size.cy)) DisplayTile(id, *picture, 0, 0, column, row, 0, 0);
    return picture;
}

int PictrelBroker::GetTileSize(DWORD id, CSize& size)
{
    std::lock_guard lk(lock_);
    auto tile = tiles_.find(id);
    if (tile == tiles_.end()) return 0;
    size = tile->second.size;
    return 1;
}

// Reports only a rectangle set with SetTileRect; an ordinary grid tile gives 0 and an empty
// rectangle.
int PictrelBroker::GetTileRect(DWORD id, int column, int row, CRect& rect)
{
    std::lock_guard lk(lock_);
    rect.SetRectEmpty();
    auto tile = tiles_.find(id);
    if (tile == tiles_.end()) return 0;
    auto own = tile->second.rects.find(TileKey(column, row));
    if (own == tile->second.rects.end()) return 0;
    rect = own->second;
    return 1;
}

int PictrelBroker::SetTileRect(DWORD id, int column, int row, const CRect& rect)
{
    std::lock_guard lk(lock_);
    auto tile = tiles_.find(id);
    if (tile == tiles_.end()) return 0;
    // Column 3 of row 2 has the key 0x00020003, so each number must fit in 16 bits to stay
    // distinct.
    tile->second.rects[TileKey(column, row)] = rect;
    return 1;
}

std::vector<RECT> PictrelBroker::GetTileRegion(DWORD id, int column, int row)
{
    std::lock_guard lk(lock_);
    if (!pictures_.count(id) || !tiles_.count(id)) return {};
    Pictrel* tile = GetTileImage(id, column, row);
    std::vector<RECT> region = tile ? tile->CreateRgnFromImage() : std::vector<RECT>();
    delete tile;
    return region;
}

// The caller must hold lock_, as the sheet pointer comes straight from pictures_. A negative
// position is refused outright, so a tile partly off the left or top edge is not drawn.
bool PictrelBroker::TileRects(DWORD id, int x, int y, int column, int row, int width, int height, RECT& dest,
                              RECT& source, Pictrel*& sheet)
{
    if (x < 0 || y < 0 || column < 0 || row < 0) return false;
    auto tile = tiles_.find(id);
    auto picture = pictures_.find(id);
    if (tile == tiles_.end() || picture == pictures_.end()) return false;
    sheet = picture->second;
    auto own = tile->second.rects.find(TileKey(column, row));
    if (own == tile->second.rects.end()) {
        const CSize& size = tile->second.size;
        int64_t w = width ? width : size.cx, h = height ? height : size.cy;
        // Worked in 64 bits so that the sums can be tested before they are narrowed. With 32 x 16
        // tiles, column 3 of row 2 is the source 96, 32 to 128, 48.
        int64_t left = int64_t(column) * size.cx, top = int64_t(row) * size.cy;
        if (left + size.cx > INT32_MAX || top + size.cy > INT32_MAX || x + w > INT32_MAX || y + h > INT32_MAX)
            return false;
        dest = RECT{x, y, LONG(x + w), LONG(y + h)};
        source = RECT{LONG(left), LONG(top), LONG(left + size.cx), LONG(top + size.cy)};
    } else {
        // A tile with its own rectangle is drawn at that rectangle's size; width and height are
        // ignored.
        const CRect& r = own->second;
        if (int64_t(x) + r.Width() > INT32_MAX || int64_t(y) + r.Height() > INT32_MAX) return false;
        dest = RECT{x, y, x + r.Width(), y + r.Height()};
        source = r;
    }
    return CRect(dest).IsRectEmpty() == false && CRect(source).IsRectEmpty() == false;
}

void PictrelBroker::DisplayTile(DWORD id, Canvas& canvas, int x, int y, int column, int row, int width, int height)
{
    std::lock_guard lk(lock_);
    RECT dest, source;
    Pictrel* sheet = nullptr;
    if (!TileRects(id, x, y, column, row, width, height, dest, source, sheet)) return;
    bool sameSize = dest.right - dest.left == source.right - source.left &&
                    dest.bottom - dest.top == source.bottom - source.top;
    if (sameSize) { // rows counted from the bottom of the sheet
        LONG h = sheet->GetHeight();
        // In a sheet 100 high, rows 32 to 48 from the top become 52 to 68 from the bottom. A
        // resampled source counts from the top and must not be turned.
        source = RECT{source.left, h - source.bottom, source.right, h - source.top};
    }
    sheet->Display(canvas, dest, source);
}

void PictrelBroker::DisplayTile(DWORD id, Pictrel& destination, int x, int y, int column, int row, int width,
                                int height)
{
    std::lock_guard lk(lock_);
    RECT dest, source;
    Pictrel* sheet = nullptr;
    if (!destination.IsCreated() || destination.GetWidth() == 0 || destination.GetHeight() == 0) return;
    if (!TileRects(id, x, y, column, row, width, height, dest, source, sheet)) return;
    // CopyRect includes the right and bottom edges, hence the minus one: a source from 96 to 128
    // is passed as 96 to 127.
    destination.CopyRect(*sheet, x, y, RECT{source.left, source.top, source.right - 1, source.bottom - 1});
}

void PictrelBroker::DisplayTileTransparent(DWORD id, Canvas& canvas, int x, int y, int column, int row, int, int)
{
    std::lock_guard lk(lock_);
    RECT dest, source;
    Pictrel* sheet = nullptr;
    // The tile's own size, whatever width and height say.
    if (!TileRects(id, x, y, column, row, 0, 0, dest, source, sheet)) return;
    LONG h = sheet->GetHeight();
    // DisplayTransparent counts source rows from the bottom at any size, so the turn is
    // unconditional here.
    sheet->DisplayTransparent(canvas, dest, RECT{source.left, h - source.bottom, source.right, h - source.top});
}
