/*
 * Provides file access over POSIX descriptors and the same interface over a block of memory. CFile
 * translates names through HostPath, keeps one descriptor with -1 meaning closed, and reports most
 * failures as CFileException with the errno value. CMemFile tracks buffer size, file length and
 * position separately; writes enlarge the buffer through GrowFile and its replaceable storage
 * hooks.
 */
#include "mfc/CFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "HostPath.h"

CFile::CFile(const char* fileName, UINT openFlags)
{
    CFileException error;
    if (!Open(fileName, openFlags, &error)) throw error;
}

// Ignores a failing close, since a destructor should not throw; call Close to see the error.
CFile::~CFile()
{
    if (m_fd >= 0) ::close(m_fd);
}

BOOL CFile::Open(const char* fileName, UINT flags, CFileException* error)
{
    // Reopening closes the old file first, and an error from that close is thrown even if the
    // caller passed an error object.
    if (m_fd >= 0) Close();
    if (!fileName || !*fileName) {
        if (error) *error = CFileException(CFileException::badPath, ENOENT, "");
        return FALSE;
    }
    int oflags = O_CLOEXEC;
    // The low two bits select the access; values other than modeRead and modeWrite open for both.
    switch (flags & 3) {
    case modeRead: oflags |= O_RDONLY; break;
    case modeWrite: oflags |= O_WRONLY; break;
    default: oflags |= O_RDWR; break;
    }
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        // Creating empties an existing file unless modeNoTruncate is given too.
        if (!(flags & modeNoTruncate)) oflags |= O_TRUNC;
    }
    std::string host = mfc_detail::HostPath(fileName, (flags & modeCreate) != 0);
    int fd = ::open(host.c_str(), oflags, 0666);
    if (fd < 0) {
        if (error) *error = CFileException(CFileException::FromErrno(errno), errno, fileName);
        return FALSE;
    }
    struct stat st {};
    // POSIX lets a directory be opened for reading, so it is detected here and refused.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        if (error) *error = CFileException(CFileException::accessDenied, EISDIR, fileName);
        return FALSE;
    }
    m_fd = fd;
    m_strFileName = fileName;
    return TRUE;
}

void CFile::Close()
{
    if (m_fd < 0) return;
    int fd = m_fd;
    // Reset before closing, so a failed close is not repeated by the destructor on a number the
    // system may have reused.
    m_fd = -1;
    if (::close(fd) != 0) throw CFileException(CFileException::FromErrno(errno), errno, m_strFileName.Str());
}

void CFile::Abort()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_fd < 0) throw CFileException(CFileException::invalidFile, EBADF, m_strFileName.Str());
    size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    // One read may deliver only part of the data, so it is repeated until count is reached. A
    // smaller result therefore means the end of the file.
    while (done < count) {
        ssize_t n = ::read(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw CFileException(CFileException::FromErrno(errno), errno, m_strFileName.Str());
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<UINT>(done);
}

void CFile::Write(const void* buffer, UINT count)
{
    if (m_fd < 0) throw CFileException(CFileException::invalidFile, EBADF, m_strFileName.Str());
    size_t done = 0;
    auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        ssize_t n = ::write(m_fd, p + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as an error as well; otherwise a write without progress would loop for ever.
        if (n <= 0) throw CFileException(CFileException::FromErrno(errno), errno, m_strFileName.Str());
        done += static_cast<size_t>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(m_fd, offset, whence);
    if (r < 0) throw CFileException(CFileException::badSeek, errno, m_strFileName.Str());
    return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetPosition() const
{
    off_t r = ::lseek(m_fd, 0, SEEK_CUR);
    return r < 0 ? 0 : static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st {};
    if (m_fd < 0 || fstat(m_fd, &st) != 0) return 0;
    return static_cast<ULONGLONG>(st.st_size);
}

// Cuts or extends the file without moving the position, which may then lie beyond the end.
void CFile::SetLength(ULONGLONG length)
{
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        throw CFileException(CFileException::FromErrno(errno), errno, m_strFileName.Str());
}

void CFile::Flush()
{
    if (m_fd >= 0) ::fsync(m_fd);
}

void CFile::Remove(const char* fileName)
{
    std::string host = mfc_detail::HostPath(fileName, false);
    if (::unlink(host.c_str()) != 0) throw CFileException(CFileException::FromErrno(errno), errno, fileName);
}

void CFile::Rename(const char* oldName, const char* newName)
{
    std::string from = mfc_detail::HostPath(oldName, false);
    std::string to = mfc_detail::HostPath(newName, true);
    // An existing file under the new name is replaced, as POSIX rename does.
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw CFileException(CFileException::FromErrno(errno), errno, oldName);
}

// ---- CMemFile

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes) : m_nGrowBytes(growBytes)
{
    Attach(buffer, bufferSize, growBytes);
}

CMemFile::~CMemFile()
{
    // A subclass has already gone; its storage hooks cannot be called here, so
    // subclasses close in their own destructor.
    if (m_lpBuffer && m_bAutoDelete) std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

// The caller keeps ownership, as m_bAutoDelete is cleared. With growth allowed, the buffer may be
// passed to Realloc, so it must come from the matching allocator.
void CMemFile::Attach(BYTE* buffer, UINT bufferSize, UINT growBytes)
{
    m_lpBuffer = buffer;
    m_nBufferSize = bufferSize;
    m_nGrowBytes = growBytes;
    // A fixed buffer (no growth) is a file of that length; a growable one
    // starts empty.
    m_nFileSize = growBytes == 0 ? bufferSize : 0;
    m_nPosition = 0;
    m_bAutoDelete = FALSE;
}

// Hands the buffer to the caller, who must now free it, and leaves an empty file.
BYTE* CMemFile::Detach()
{
    BYTE* b = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    return b;
}

void CMemFile::Close()
{
    if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
}

// At least one byte is requested, because malloc(0) may return null and would look like a lack of
// memory.
BYTE* CMemFile::Alloc(SIZE_T bytes) { return static_cast<BYTE*>(std::malloc(bytes ? bytes : 1)); }
BYTE* CMemFile::Realloc(BYTE* buffer, SIZE_T bytes) { return static_cast<BYTE*>(std::realloc(buffer, bytes ? bytes : 1)); }
void CMemFile::Free(BYTE* buffer) { std::free(buffer); }

void CMemFile::GrowFile(SIZE_T newLength)
{
    if (newLength <= m_nBufferSize) return;
    if (m_nGrowBytes == 0) throw CMemoryException();
    // Grows in whole steps: from 1024 with a step of 1024, a need of 2500 gives 3072.
    SIZE_T size = m_nBufferSize;
    while (size < newLength) size += m_nGrowBytes;
    BYTE* p = m_lpBuffer ? Realloc(m_lpBuffer, size) : Alloc(size);
    // The member is assigned only after this test, so a failed Realloc leaves the old buffer and
    // its contents in use.
    if (!p) throw CMemoryException();
    m_lpBuffer = p;
    m_nBufferSize = size;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    // Seek may have put the position past the end; this test keeps the subtraction below from
    // wrapping.
    if (m_nPosition >= m_nFileSize || count == 0) return 0;
    SIZE_T n = std::min<SIZE_T>(count, m_nFileSize - m_nPosition);
    std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0) return;
    if (m_nPosition + count > m_nBufferSize) GrowFile(m_nPosition + count);
    std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
    m_nPosition += count;
    // Overwriting in the middle leaves the length alone; only writing past the end extends it.
    if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = from == begin ? 0 : from == current ? LONGLONG(m_nPosition) : LONGLONG(m_nFileSize);
    LONGLONG pos = base + offset;
    // Only positions before the start are refused. Seeking past the end is allowed and changes
    // neither length nor buffer.
    if (pos < 0) throw CFileException(CFileException::badSeek);
    m_nPosition = static_cast<SIZE_T>(pos);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG length)
{
    if (length > m_nBufferSize) GrowFile(static_cast<SIZE_T>(length));
    // Shortening pulls the position back to the new end but keeps the buffer at its size for later
    // writes.
    if (m_nPosition > length) m_nPosition = static_cast<SIZE_T>(length);
    m_nFileSize = static_cast<SIZE_T>(length);
}
