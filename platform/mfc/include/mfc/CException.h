// Exceptions of the class library, thrown by value and caught by reference
// (catch (const CException& e)). CArchiveException carries why an archive
// stopped reading or writing; CFileException the file error.
#pragma once

#include <exception>
#include <string>

class CException : public std::exception {
public:
    const char* what() const noexcept override { return "class library exception"; }
};

class CMemoryException : public CException {
public:
    const char* what() const noexcept override { return "out of memory"; }
};

// An operation the object cannot do (a collection of elements that have no
// archive form asked to serialise, for one).
class CNotSupportedException : public CException {
public:
    const char* what() const noexcept override { return "operation not supported"; }
};

class CArchiveException : public CException {
public:
    enum Cause {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema,
        badLength, // a counted text or count larger than the bytes left
    };
    explicit CArchiveException(Cause cause = genericException) : m_cause(cause) {}
    const char* what() const noexcept override;
    Cause m_cause;
};

class CFileException : public CException {
public:
    enum Cause {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };
    CFileException(Cause cause = none, int osError = 0, std::string fileName = {})
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}
    const char* what() const noexcept override;
    static Cause FromErrno(int error);

    Cause m_cause;
    int m_lOsError;
    std::string m_strFileName;
};
