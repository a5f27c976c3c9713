// HvImage: description, buffers, the HvB file form, load and save.
#include "render/images/HvImage.h"


#include "core/MappedFile.h"
#include "core/PathMapper.h"
#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <ostream>

// Subtracting 1 flips the lowest set bit and those below it, so only a single-bit number leaves
// nothing: 8 & 7 is 0, 12 & 11 is 8. Zero would pass that test and is excluded first.
bool HvIsPowerOfTwo(uint32_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

// ---------------------------------------------------------------------------
// Properties.

HvImageProperties& HvImageProperties::operator=(const HvImageProperties& other)
{
    // The copy constructor runs through this operator, and so does moving an HvImage, because
    // declaring it leaves the class without a move of its own. A new field has to be added to the
    // list below or copies lose it.
    if (this == &other) return *this;
    for (int i = 0; i < 8; ++i) flags[i] = other.flags[i];
    surfaceKind = other.surfaceKind;
    wordB = other.wordB;
    wordC = other.wordC;
    wordD = other.wordD;
    byteE = other.byteE;
    strings = other.strings;
    wordH = other.wordH;
    wordI = other.wordI;
    wordF = other.wordF;
    pairG[0] = other.pairG[0];
    pairG[1] = other.pairG[1];
    detailClass = other.detailClass;
    mipCount = other.mipCount;
    hasText = other.hasText;
    text = other.text;
    wordL = other.wordL;
    namedLists = other.namedLists;
    blob = other.blob;
    return *this;
}

// Fields come in file order, each group behind the version that introduced it. Write produces the
// newest layout, so the two must change together.
bool HvImageProperties::Read(std::istream& in, uint32_t version)
{
    if (version >= 6) {
        uint32_t lists = 0;
        if (!ReadLE(in, lists)) return false;
        if (lists != 0) {
            uint32_t blobSize = 0;
            if (!ReadLE(in, blobSize) || !HvStreamFits(in, blobSize)) return false;
            std::vector<uint8_t> newBlob(blobSize);
            if (!HvReadBytes(in, newBlob.data(), blobSize)) return false;
            // Each list takes at least its name's length word and its item count.
            if (!HvStreamFits(in, uint64_t(lists) * 8) || lists > 0x7FFFFFFFu) return false;
            // The lists are built aside and moved in with their blob once complete, so a break
            // inside them leaves the old lists and blob in place.
            HvArray<NamedList> newLists(1);
            if (!newLists.SetCapacity(int32_t(lists))) return false;
            for (uint32_t i = 0; i < lists; ++i) {
                NamedList& list = newLists[int32_t(i)];
                uint32_t items = 0;
                if (!HvString::Read(in, list.name) || !ReadLE(in, items)) return false;
                // An item is four words, 16 bytes. The product is 64-bit because 0x10000000 items
                // would come to 0 in 32 bits and pass; the second limit keeps the count positive
                // as the int32_t that SetCapacity takes.
                if (!HvStreamFits(in, uint64_t(items) * 16) || items > 0x7FFFFFFFu) return false;
                if (!list.items.SetCapacity(int32_t(items))) return false;
                for (uint32_t j = 0; j < items; ++j)
                    for (uint32_t& v : list.items[int32_t(j)])
                        if (!ReadLE(in, v)) return false;
            }
            blob = std::move(newBlob);
            namedLists = std::move(newLists);
        }
    }
    for (int i = 0; i < 5; ++i)
        if (!ReadLE(in, flags[i])) return false;
    if (version >= 4 && (!ReadLE(in, flags[5]) || !ReadLE(in, flags[6]))) return false;
    if (version >= 8 && !ReadLE(in, flags[7])) return false;
    if (!ReadLE(in, surfaceKind)) return false;
    if (version >= 5 && (!ReadLE(in, wordB) || !ReadLE(in, wordC))) return false;
    if (!ReadLE(in, wordD) || !ReadLE(in, byteE) || !ReadLE(in, wordF)) return false;
    if (!ReadLE(in, pairG[0]) || !ReadLE(in, pairG[1]) || !ReadLE(in, wordH) || !ReadLE(in, wordI)) return false;
    uint32_t count = 0;
    if (!ReadLE(in, count)) return false;
    // Each string needs at least its 4-byte length word, which bounds the count before the array
    // grows.
    if (!HvStreamFits(in, uint64_t(count) * 4) || count > 0x7FFFFFFFu) return false;
    if (!strings.SetCapacity(int32_t(count))) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!HvString::Read(in, strings[int32_t(i)])) return false;
    if (!ReadLE(in, mipCount) || !ReadLE(in, detailClass)) return false;
    if (version >= 3) {
        if (!ReadLE(in, hasText)) return false;
        if (hasText && !HvString::Read(in, text)) return false;
        // This word follows whether or not there is a text, so it stays outside the hasText
        // condition.
        if (!ReadLE(in, wordL)) return false;
    }
    return true;
}

bool HvImageProperties::Write(std::ostream& out) const
{
    const uint32_t lists = uint32_t(namedLists.Count());
    WriteLE(out, lists);
    // The blob travels only together with lists. Read expects its size word only after a count
    // other than 0, so writing it for an empty list would shift every later field.
    if (lists != 0) {
        WriteLE(out, uint32_t(blob.size()));
        out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
        for (const NamedList& list : namedLists) {
            HvString::Write(out, list.name);
            WriteLE(out, uint32_t(list.items.Count()));
            for (const auto& item : list.items)
                for (uint32_t v : item) WriteLE(out, v);
        }
    }
    for (uint8_t f : flags) WriteLE(out, f);
    WriteLE(out, surfaceKind);
    WriteLE(out, wordB);
    WriteLE(out, wordC);
    WriteLE(out, wordD);
    WriteLE(out, byteE);
    WriteLE(out, wordF);
    WriteLE(out, pairG[0]);
    WriteLE(out, pairG[1]);
    WriteLE(out, wordH);
    WriteLE(out, wordI);
    WriteLE(out, uint32_t(strings.Count()));
    for (const HvString& s : strings) HvString::Write(out, s);
    WriteLE(out, mipCount);
    WriteLE(out, detailClass);
    WriteLE(out, hasText);
    if (hasText) HvString::Write(out, text);
    WriteLE(out, wordL);
    return bool(out);
}

// ---------------------------------------------------------------------------
// Description and buffers.

void HvImage::SetFormat(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    redBits = red;
    greenBits = green;
    blueBits = blue;
    alphaBits = alpha;
    auto is = [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        return red == r && green == g && blue == b && alpha == a;
    };
    // The indexed flag and indexBits must be set before this call, because they choose between the
    // two groups of formats. Four bits give 16 palette entries and eight give 256; a shift by 32
    // or more would be undefined, hence the 0.
    if (indexed) {
        bytesPerPixel = 1;
        paletteEntryCount = indexBits < 32 ? (1u << indexBits) : 0;
        const bool eight = indexBits == 8;
        if (is(5, 5, 5, 1)) {
            colorEntrySize = 2;
            formatCode = eight ? 6 : 5;
        } else if (is(8, 8, 8, 8)) {
            colorEntrySize = 4;
            formatCode = eight ? 8 : 7;
        }
        // Going on to the table would treat the palette's channel widths as those of the pixels:
        // 8-8-8-8 entries would set 4 bytes a pixel instead of 1.
        return;
    }
    struct Row {
        uint32_t r, g, b, a, bytes, code;
    };
    static constexpr Row kTable[] = {
        {5, 6, 5, 0, 2, 0}, {5, 5, 5, 1, 2, 1}, {4, 4, 4, 4, 2, 2}, {8, 8, 8, 0, 3, 3}, {8, 8, 8, 8, 4, 4},
    };
    for (const Row& row : kTable)
        if (is(row.r, row.g, row.b, row.a)) {
            bytesPerPixel = row.bytes;
            formatCode = row.code;
            break;
        }
    // Widths found in no row leave bytesPerPixel and formatCode as they were, and the entry size
    // follows the former.
    colorEntrySize = bytesPerPixel;
}

uint64_t HvImage::PixelDataSize(uint32_t w, uint32_t h) const
{
    const uint64_t n = uint64_t(w) * h;
    if (!indexed) return n * bytesPerPixel;
    // Either case would lead to a division by 0 below, since 8 / indexBits is itself 0 above 8
    // bits.
    if (indexBits == 0 || indexBits > 8) return 0;
    // 4-bit pixels run as one nibble stream: an odd pixel count still needs
    // the byte its last pixel's high nibble is in.
    const uint32_t perByte = 8 / indexBits;
    // Rounds up: 5 x 3 pixels of 4 bits are 15 nibbles, and (15 + 1) / 2 gives 8 bytes.
    return (n + perByte - 1) / perByte;
}

// Sizes come from the description, so dimensions and format must be set first. A direct-colour
// image keeps whatever palette bytes it holds; FreeBuffers is what removes them.
void HvImage::AllocateBuffers()
{
    if (indexed) palette.assign(PaletteSize(), 0);
    pixels.assign(size_t(PixelDataSize(width, height)), 0);
}

void HvImage::FreeBuffers()
{
    // Clearing alone keeps the capacity, so each buffer is also asked to give its memory back.
    palette.clear();
    palette.shrink_to_fit();
    pixels.clear();
    pixels.shrink_to_fit();
    FreeMipLevels();
}

void HvImage::FreeMipLevels()
{
    mipLevels.clear();
    mipLevels.shrink_to_fit();
}

// Counts halvings until a side or the data size reaches 0. An 8 x 4 image of 2-byte pixels has 64
// bytes and takes 2 levels, 4 x 2 and 2 x 1; a third would have height 0. The data test matters
// for 4-bit pixels, where 2 x 2 is 2 bytes and a quarter of that is nothing. Stopping at 31 keeps
// the shifts within the width of their types.
uint32_t HvImage::MaxMipCount() const
{
    const uint64_t base = PixelDataSize(width, height);
    uint32_t n = 0;
    while (n < 31 && (width >> (n + 1)) != 0 && (height >> (n + 1)) != 0 && (base >> (2 * (n + 1))) != 0) ++n;
    return n;
}

void HvImage::AllocateMipLevels()
{
    if (!HasMips()) return;
    const uint64_t base = PixelDataSize(width, height);
    mipLevels.resize(properties.mipCount);
    // Level i sits at index i - 1, because the full-size picture is in pixels. A base of 64 bytes
    // gives 16, then 4; from level 32 on the shift would reach 64 bits, so those levels are empty.
    for (uint32_t i = 1; i <= properties.mipCount; ++i)
        mipLevels[i - 1].assign(i < 32 ? size_t(base >> (2 * i)) : 0, 0);
}

// Takes over everything but the palette, pixel and mip buffers. Those still have their old sizes
// afterwards, so the caller must allocate or replace them.
void HvImage::CopyDescription(const HvImage& other)
{
    if (this == &other) return;
    version = other.version;
    properties = other.properties;
    width = other.width;
    height = other.height;
    indexed = other.indexed;
    pointSample = other.pointSample;
    spareFlag = other.spareFlag;
    indexBits = other.indexBits;
    paletteEntryCount = other.paletteEntryCount;
    redBits = other.redBits;
    greenBits = other.greenBits;
    blueBits = other.blueBits;
    alphaBits = other.alphaBits;
    bytesPerPixel = other.bytesPerPixel;
    colorEntrySize = other.colorEntrySize;
    formatCode = other.formatCode;
    name = other.name;
}

HvImage& HvImage::operator=(const HvImage& other)
{
    // Without this test, FreeBuffers below would empty the very image being copied.
    if (this == &other) return *this;
    CopyDescription(other);
    FreeBuffers();
    if (indexed) palette = other.palette;
    pixels = other.pixels;
    if (HasMips()) {
        // Levels are sized from the description just copied, and one whose source buffer is
        // missing or of another size stays zero.
        AllocateMipLevels();
        for (size_t i = 0; i < mipLevels.size() && i < other.mipLevels.size(); ++i) {
            // A level copied whole only when the other image's buffer has the size ours needs.
            if (other.mipLevels[i].size() == mipLevels[i].size()) mipLevels[i] = other.mipLevels[i];
        }
    }
    return *this;
}

// ---------------------------------------------------------------------------
// HvB files.

bool HvImage::ReadHeader(std::istream& in)
{
    if (!in || in.peek() == std::char_traits<char>::eof()) return false;
    in.clear(in.rdstate() & ~std::ios::eofbit);
    uint32_t v = 0;
    if (!ReadLE(in, v)) return false;
    // The number is stored before it is checked, so that Read can report a version it refuses.
    // Other fields are also written as they arrive, which is why Read calls this on a copy.
    version = v;
    if (v > kCurrentVersion) return false;
    uint32_t unused = 0;
    if (!ReadLE(in, width) || !ReadLE(in, height)) return false;
    // Version 0 has one more word after the height, which is read only to get past it.
    if (v == 0 && !ReadLE(in, unused)) return false;
    if (v >= 7) {
        if (!ReadLE(in, indexed) || !ReadLE(in, indexBits) || !ReadLE(in, pointSample) || !ReadLE(in, spareFlag))
            return false;
    }
    uint32_t r = 0, g = 0, b = 0, a = 0;
    if (!ReadLE(in, r) || !ReadLE(in, g) || !ReadLE(in, b) || !ReadLE(in, a)) return false;
    // Indices are 4 or 8 bits wide; any other width gives no pixel layout.
    if (indexed && indexBits != 4 && indexBits != 8) return false;
    // Comes after the indexed flag and indexBits are known, since SetFormat derives the palette
    // size and pixel layout from them.
    SetFormat(r, g, b, a);
    return true;
}

// The stream is taken in the order header, palette, pixels, properties, mip levels. Mip sizes
// depend on both the header and the properties, so they can be checked only at the end.
bool HvImage::Read(std::istream& in)
{
    if (!in || in.peek() == std::char_traits<char>::eof()) return false;
    // Everything is read into a copy first, so that a refused file leaves this
    // image as it was.
    HvImage next;
    // Fields that an older file version lacks thus keep the values this image already has.
    next.CopyDescription(*this);
    if (!next.ReadHeader(in)) {
        // A version that is too new is the one thing a refused file changes in this image.
        if (next.version > kCurrentVersion) version = next.version;
        HvLog::Line("Error reading hvb header.");
        return false;
    }
    // A direct-colour image can still have a nonzero PaletteSize, but its file holds no palette
    // bytes.
    const uint64_t paletteBytes = next.indexed ? next.PaletteSize() : 0;
    const uint64_t pixelBytes = next.PixelDataSize(next.width, next.height);
    if (!HvStreamFits(in, paletteBytes + pixelBytes)) {
        HvLog::Line("HvB: ", name, ", the file is shorter than its image.");
        return false;
    }
    next.FreeBuffers();
    next.AllocateBuffers();
    if (!HvReadBytes(in, next.palette.data(), next.indexed ? next.palette.size() : 0) ||
        !HvReadBytes(in, next.pixels.data(), next.pixels.size())) {
        HvLog::Line("HvB: ", name, ", the file is shorter than its image.");
        return false;
    }
    // Versions 0 and 1 have no properties record, so the copied properties stay in force.
    if (next.version > 1 && !next.properties.Read(in, next.version)) {
        HvLog::Line("HvB: ", name, ", damaged texture properties.");
        return false;
    }
    // A count beyond the halvings the size allows would make empty levels.
    if (next.HasMips()) next.properties.mipCount = std::min(next.properties.mipCount, next.MaxMipCount());
    // Allocating ahead of the size check is bounded: at most 31 levels, each no more than a
    // quarter of the one before, stay below a third of the pixel bytes already read.
    next.AllocateMipLevels();
    uint64_t mipBytes = 0;
    for (const auto& level : next.mipLevels) mipBytes += level.size();
    if (!HvStreamFits(in, mipBytes)) {
        HvLog::Line("HvB: ", name, ", the file is shorter than its mip levels.");
        return false;
    }
    for (auto& level : next.mipLevels)
        if (!HvReadBytes(in, level.data(), level.size())) {
            HvLog::Line("HvB: ", name, ", the file is shorter than its mip levels.");
            return false;
        }
    if (in.bad()) return false;
    next.name = name;
    *this = std::move(next);
    return true;
}

bool HvImage::Write(std::ostream& out) const
{
    if (!out) return false;
    // With the newest version in front, Read expects every optional field, so none of the writes
    // below may be skipped.
    WriteLE(out, kCurrentVersion);
    WriteLE(out, width);
    WriteLE(out, height);
    WriteLE(out, indexed);
    WriteLE(out, indexBits);
    WriteLE(out, pointSample);
    WriteLE(out, spareFlag);
    WriteLE(out, redBits);
    WriteLE(out, greenBits);
    WriteLE(out, blueBits);
    WriteLE(out, alphaBits);
    if (indexed) out.write(reinterpret_cast<const char*>(palette.data()), std::streamsize(palette.size()));
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    // The result can be ignored because a failure stays in the stream state, which the return
    // statement tests.
    properties.Write(out);
    // Every buffer of the mip array, level i at (base size >> 2i) bytes of the
    // current base: DropTopLevels may leave old buffers behind the mip count, and
    // they are written cut to that size; the reader takes only mip count levels
    // and leaves them unread. A live level without a buffer is written as zeros
    // so that the file always holds what its mip count promises.
    const uint64_t base = PixelDataSize(width, height);
    // Read applies the same cap, so a mip count of 5 on an image with room for 2 is stored as 5
    // but has 2 levels on both sides.
    const uint32_t live = HasMips() ? std::min(properties.mipCount, MaxMipCount()) : 0;
    const size_t levels = std::max<size_t>(mipLevels.size(), live);
    for (size_t i = 1; i <= levels; ++i) {
        const uint64_t size = i < 32 ? base >> (2 * i) : 0;
        const std::vector<uint8_t>* level = i - 1 < mipLevels.size() ? &mipLevels[i - 1] : nullptr;
        // With a level size of 16, a 20-byte buffer is cut to 16 and a 10-byte one is followed by
        // 6 zeros.
        const uint64_t held = level ? std::min<uint64_t>(level->size(), size) : 0;
        if (held) out.write(reinterpret_cast<const char*>(level->data()), std::streamsize(held));
        for (uint64_t k = held; k < size; ++k) out.put(0);
    }
    return bool(out);
}

bool HvImage::Load()
{
    HvMappedFile file;
    // Each step runs only if the one before it succeeded, and the file is closed either way. On
    // failure the pixels from before the call remain.
    bool ok = file.Open(name.CStr(), true) != nullptr && file.GetStream() && Read(*file.GetStream());
    file.Close();
    if (!ok) HvLog::Line("Cannot read ", name);
    return ok;
}

bool HvImage::Save() const
{
    // Opening empties an existing file at once, so a save that fails later does not leave the
    // previous contents.
    std::ofstream out(core::HostPathForWrite(name.CStr()), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    const bool ok = Write(out);
    // Buffered bytes may reach the file only on closing, so the stream is tested again afterwards
    // to catch a failure there.
    out.close();
    return ok && bool(out);
}
