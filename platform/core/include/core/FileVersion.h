// A file's version resource: GetFileVersionInfoSizeA, GetFileVersionInfoA and
// VerQueryValueA.
//
// The resource-script compiler turns a VERSIONINFO statement into the binary
// VS_VERSIONINFO tree (16-bit lengths, UTF-16 keys, 32-bit alignment) and
// places it in the ELF section "corvane_version" of the module that links the
// script, so the version of an executable or library is read from the file
// without loading it. When several scripts land in one file, the first tree
// of the section counts.
//
// The block GetFileVersionInfoA fills is the tree followed by an area of the
// same size that holds the Windows-1252 form of every text value, which
// VerQueryValueA hands out: "\" gives the VS_FIXEDFILEINFO,
// "\StringFileInfo\040904B0\ProductVersion" a text (its length in characters,
// terminator included), "\VarFileInfo\Translation" the language and code-page
// pairs. Names are matched without regard to case. A file without the section,
// a file that is not a 64-bit little-endian ELF image, or a damaged tree
// gives size 0 and FALSE; nothing is read past the file or the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Types.h"

constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000u;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// `path` in Windows form (mapped by the path mapper). `handle` is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR path, DWORD* handle);
// FALSE when the file has no valid version tree or `size` is below what
// GetFileVersionInfoSizeA gave.
BOOL GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, void* data);
// `block` as GetFileVersionInfoA filled it; `*value` points into the block.
BOOL VerQueryValueA(const void* block, LPCSTR subBlock, void** value, UINT* length);

namespace core {

// The first version tree in the "corvane_version" section of an ELF image
// held in memory; false when there is none or it is damaged.
bool ExtractVersionTree(const uint8_t* image, size_t size, std::vector<uint8_t>* tree);
// A version tree (as the section holds it) laid out as GetFileVersionInfoA's
// block; false when the tree is damaged.
bool BuildVersionBlock(const uint8_t* tree, size_t size, std::vector<uint8_t>* block);

} // namespace core
