/*
 * Writes an archive to a file, reads it back under another spelling of its path, and checks how a
 * missing file is reported.
 */
#include "mfc/CFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "mfc/CArchive.h"
#include "testsupport/TempFolder.h"

TEST(CFile, CreateWriteReadThroughWindowsPaths)
{
    const testsupport::TempFolder temp{"corvane-cfile"};
    const std::string dir = temp.path;
    std::string name = dir + "\\Save.q";
    {
        CFile f;
        ASSERT_TRUE(f.Open(name.c_str(), CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&f, CArchive::store);
        ar << CString("queue") << DWORD(7);
        // The archive buffers its output, so it is closed while the file is still open.
        ar.Close();
        f.Close();
    }
    CFile f;
    ASSERT_TRUE(f.Open((dir + "/SAVE.Q").c_str(), CFile::modeRead)); // found whatever the case
    // One length byte, five for "queue" and four for the DWORD make 10. Both reads use them up, so
    // a third throws.
    EXPECT_EQ(f.GetLength(), 10u);
    CArchive ar(&f, CArchive::load);
    CString id;
    DWORD n = 0;
    ar >> id >> n;
    EXPECT_EQ(id, "queue");
    EXPECT_EQ(n, 7u);
    EXPECT_THROW(ar >> n, CArchiveException);

    CFile missing;
    CFileException error;
    EXPECT_FALSE(missing.Open((dir + "\\none.q").c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_THROW(CFile((dir + "\\none.q").c_str(), CFile::modeRead), CFileException);
}
