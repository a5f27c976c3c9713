#include "core/MappedFile.h"

#include "core/PathMapper.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

HvMappedFile::HvMappedFile(const char* path) { Open(path, true); }

HvMappedFile::~HvMappedFile() { Close(); }

const void* HvMappedFile::Open(const char* path, bool makeStream)
{
    Close();
    if (!path) return nullptr;
    std::string host = core::ToHostPath(path);
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || uint64_t(st.st_size) > 0xFFFFFFFFull) {
        ::close(fd);
        return nullptr;
    }
    void* view = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED) return nullptr;
    ::madvise(view, size_t(st.st_size), MADV_SEQUENTIAL);
    view_ = view;
    size_ = DWORD(st.st_size);
    if (makeStream) ResetStream();
    return view_;
}

void HvMappedFile::ResetStream()
{
    stream_ = std::make_unique<core::MemoryInputStream>(view_, view_ ? size_ : 0);
}

void HvMappedFile::DeleteStream() { stream_.reset(); }

void HvMappedFile::Close()
{
    DeleteStream();
    if (view_) ::munmap(const_cast<void*>(view_), size_);
    view_ = nullptr;
    size_ = 0;
}
