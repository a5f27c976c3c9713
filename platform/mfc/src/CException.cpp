/*
 * Turns the causes of archive and file exceptions into fixed texts, and system error numbers into
 * file causes. The texts are string literals, so the returned pointers stay valid after the
 * exception is gone.
 */
#include "mfc/CException.h"

#include <cerrno>

const char* CArchiveException::what() const noexcept
{
    switch (m_cause) {
    case none: return "no archive error";
    case readOnly: return "archive: storing into a loading archive";
    case endOfFile: return "archive: unexpected end of file";
    case writeOnly: return "archive: loading from a storing archive";
    case badIndex: return "archive: bad object or class index";
    case badClass: return "archive: unknown or unexpected class";
    case badSchema: return "archive: schema of another version";
    case badLength: return "archive: length larger than the data left";
    // Causes without a text of their own end here, such as the genericException thrown when an
    // archive has no file.
    default: return "archive: error";
    }
}

const char* CFileException::what() const noexcept
{
    switch (m_cause) {
    case none: return "no file error";
    case fileNotFound: return "file not found";
    case badPath: return "bad path";
    case tooManyOpenFiles: return "too many open files";
    case accessDenied: return "access denied";
    case badSeek: return "bad seek";
    case hardIO: return "input/output error";
    case diskFull: return "disk full";
    case endOfFile: return "end of file";
    default: return "file error";
    }
}

// Several errors share a cause: a read-only file system (EROFS) counts as accessDenied, just like
// missing permission. The number must be taken from errno before another call changes it.
CFileException::Cause CFileException::FromErrno(int error)
{
    switch (error) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return accessDenied;
    case ENOSPC: return diskFull;
    case EIO: return hardIO;
    case ESPIPE:
    case EINVAL: return badSeek;
    // Numbers not listed, such as EBADF, become genericException.
    default: return genericException;
    }
}
