#include "core/MappedFile.h"

#include "core/PathMapper.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every way out of Open.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

HvMappedFile::HvMappedFile(const char* path) { Open(path, true); }

HvMappedFile::~HvMappedFile() { Close(); }

const void* HvMappedFile::Fail(std::string reason)
{
    error_ = std::move(reason);
    return nullptr;
}

const void* HvMappedFile::Open(const char* path, bool makeStream, uint64_t maxSize)
{
    Close();
    error_.clear();
    if (!path || !*path) return Fail("no file name");
    thread_local std::string host; // keeps its storage from file to file
    core::ToHostPathInto(path, host);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Descriptor file{::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) return Fail(std::strerror(errno));
    struct stat st;
    if (::fstat(file.fd, &st) != 0) return Fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return Fail("not a regular file");
    if (st.st_size <= 0) return Fail("empty file");
    const uint64_t limit = maxSize < kNoSizeLimit ? maxSize : kNoSizeLimit;
    if (uint64_t(st.st_size) > limit)
        return Fail("larger than the limit of " + std::to_string(limit) + " bytes (" + std::to_string(st.st_size) +
                    " bytes)");
    const size_t size = size_t(st.st_size);
    if (size <= kReadLimit) {
        if (buffer_.size() < size) buffer_.resize(kReadLimit);
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::read(file.fd, buffer_.data() + got, size - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Fail(std::strerror(errno));
            if (n == 0) break; // the file shrank while we read it: keep what is there
            got += size_t(n);
        }
        if (got == 0) return Fail("empty file");
        view_ = buffer_.data();
        size_ = DWORD(got);
    } else {
        void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
        if (view == MAP_FAILED) return Fail(std::strerror(errno));
        ::madvise(view, size, MADV_SEQUENTIAL);
        view_ = view;
        size_ = DWORD(size);
        mapped_ = true;
    }
    if (makeStream) ResetStream();
    return view_;
}

void HvMappedFile::ResetStream()
{
    if (!stream_) stream_ = std::move(spareStream_);
    if (stream_) stream_->Reset(view_, view_ ? size_ : 0);
    else stream_ = std::make_unique<core::MemoryInputStream>(view_, view_ ? size_ : 0);
}

void HvMappedFile::DeleteStream()
{
    // Kept, pointing at nothing, for the next file's stream.
    if (stream_) {
        stream_->Detach(); // ResetStream readies it whole for the next file
        spareStream_ = std::move(stream_);
    }
}

void HvMappedFile::Close()
{
    DeleteStream();
    if (view_ && mapped_) ::munmap(const_cast<void*>(view_), size_);
    view_ = nullptr;
    mapped_ = false;
    size_ = 0;
}
