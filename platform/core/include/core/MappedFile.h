// HvMappedFile: a file mapped read-only into memory, with a memory input stream
// over the view. The data-file finder reads every file through it.
//
// Rules: the path is in Windows form and goes through the path mapper. Missing,
// unreadable and empty files give a null view and no stream (an empty file cannot
// be mapped). Files of 4 GiB or more are refused, as the size is 32 bits. The
// object owns the view and the stream; Close (and the destructor) releases both.
#pragma once

#include "core/MemoryStream.h"
#include "core/Types.h"

#include <istream>
#include <memory>

class HvMappedFile {
public:
    HvMappedFile() = default;
    explicit HvMappedFile(const char* path);
    virtual ~HvMappedFile();
    HvMappedFile(const HvMappedFile&) = delete;
    HvMappedFile& operator=(const HvMappedFile&) = delete;

    // Maps the file; the view, or null on failure. makeStream builds the stream.
    const void* Open(const char* path, bool makeStream);
    // A new stream over the whole view, positioned at the start.
    void ResetStream();
    void DeleteStream();
    void Close();

    std::istream* GetStream() const { return stream_.get(); }
    DWORD GetSize() const { return size_; }
    const void* GetView() const { return view_; }

private:
    std::unique_ptr<core::MemoryInputStream> stream_;
    DWORD size_ = 0;
    const void* view_ = nullptr;
};
