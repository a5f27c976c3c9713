/*
 * Decompresses and compresses JPEG images in memory and turns the library's error callbacks into
 * plain return values. Decode and Encode share one pattern: Install wires an ErrorManager into the
 * library object, setjmp marks the way back, and only then is the object created, since creation
 * can already raise an error. OnError jumps to that mark, where the object is destroyed and the
 * failure returned.
 */
#include "jpeg/Jpeg.h"

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace jpeg {
namespace {

// The error manager: every error and every warning returns control to the
// caller through the jump buffer, with the library's text kept.
struct ErrorManager {
    // Must stay the first member: OnError casts the library's pointer to base back to the whole
    // ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr info)
{
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, err->text);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr info, int level)
{
    // The library passes -1 for a warning and 0 or more for trace messages, which are dropped.
    if (level < 0) OnError(info); // a warning: damaged or truncated data
}

void Install(ErrorManager& err, j_common_ptr info)
{
    // Fills in every handler, so the two replacements must follow it.
    info->err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.text[0] = 0;
}

} // namespace

bool Decode(const uint8_t* data, size_t size, const StartFn& start, const RowFn& row, std::string& error)
{
    error.clear();
    if (!data || size == 0) {
        error = "no data";
        return false;
    }
    // Zeroed, so destroying it releases nothing if creation itself fails.
    jpeg_decompress_struct info{};
    ErrorManager err{};
    Install(err, reinterpret_cast<j_common_ptr>(&info));
    // Locals that live across the jump are only set before it or volatile.
    std::vector<uint8_t> line;
    bool refused = false;
    if (setjmp(err.jump)) {
        error = err.text[0] ? err.text : "decoding error";
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        error = "not a whole image";
        return false;
    }
    jpeg_start_decompress(&info);
    ImageInfo out{static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                  info.output_components};
    if (!start || !start(out)) {
        // Skips jpeg_finish_decompress, which raises an error while lines are still unread.
        refused = true;
    } else {
        line.resize(static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components));
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[1] = {line.data()};
            // Taken before the read, which advances output_scanline; otherwise the top line would
            // be reported as 1.
            int at = static_cast<int>(info.output_scanline);
            if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
            if (row) row(at, line.data());
        }
        // Reads on to the end marker, so Decode can still fail after row has received every line.
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    if (refused) {
        error = "image refused";
        return false;
    }
    return true;
}

std::vector<uint8_t> Encode(const uint8_t* samples, int width, int height, int components, int quality,
                            bool progressive)
{
    if (!samples || width <= 0 || height <= 0 || (components != 1 && components != 3)) return {};
    jpeg_compress_struct info{};
    ErrorManager err{};
    Install(err, reinterpret_cast<j_common_ptr>(&info));
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Needs in_color_space set before it, and resets quality and progression, so those calls come
    // after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<unsigned char*>(samples + info.next_scanline * stride)};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Stores the final address and size in buffer and length, so the copy must come after it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + length);
    std::free(buffer);
    return out;
}

} // namespace jpeg
