/*
 * Tests the registry through its public calls and, where the file itself matters, through the
 * store and lock files on disk. WriteText and ReadText open, use and close a key under
 * HKEY_CURRENT_USER for each value, so each call passes through the handle table and the tree.
 * Forked children stand for other processes, inode numbers show whether the store was rewritten,
 * and a lock taken by the test shows which calls wait for it.
 */
#include "registry/Registry.h"

#include <gtest/gtest.h>

#include "testsupport/TempFolder.h"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Has to be declared before home_, which is initialised from its path.
    testsupport::TempHome temp_{"corvane-registry"};
    std::string home_ = temp_.path;
};

LONG WriteText(const char* path, const char* name, const std::string& text)
{
    HKEY k;
    LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    if (r != ERROR_SUCCESS) return r;
    // The size includes the ending zero, so the stored bytes are the whole C string.
    r = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    RegCloseKey(k);
    return r;
}

// Returns an empty string both for an empty value and for a failure; error tells the two apart and
// is set on success as well. The buffer limits it to values of 256 bytes.
std::string ReadText(const char* path, const char* name, LONG* error = nullptr)
{
    HKEY k;
    LONG r = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &k);
    if (r == ERROR_SUCCESS) {
        char buf[256];
        DWORD size = sizeof buf, type = 0;
        r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        RegCloseKey(k);
        if (error) *error = r;
        return r == ERROR_SUCCESS ? std::string(buf) : std::string();
    }
    if (error) *error = r;
    return {};
}

TEST_F(RegistryTest, ValuesPersistAcrossProcessesAndConcurrentWritersKeepEachOthersValues)
{
    ASSERT_EQ(WriteText("Software\\Parent", "Before", "one"), ERROR_SUCCESS);
    // Two children write at once, each many values; none may be lost.
    pid_t kids[2];
    for (int c = 0; c < 2; ++c) {
        // Each child starts with a copy of the parent's held tree. When the other child writes,
        // the stamp no longer matches, so the tree is read again under the lock before the next
        // change.
        kids[c] = fork();
        ASSERT_GE(kids[c], 0);
        if (kids[c] == 0) {
            for (int i = 0; i < 20; ++i) {
                std::string name = "child" + std::to_string(c) + "_" + std::to_string(i);
                if (WriteText("Software\\Shared", name.c_str(), "v") != ERROR_SUCCESS) _exit(2);
            }
            // _exit leaves without the parent's exit handlers and without flushing copied output
            // buffers. The codes 2 and 3 tell a failed write from a failed read.
            _exit(ReadText("Software\\Parent", "Before") == "one" ? 0 : 3);
        }
    }
    for (pid_t k : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(k, &status, 0), k);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // All 40 values must be there; a writer that saved from an outdated tree would have dropped
    // some of the other's.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 20; ++i) {
            std::string name = "child" + std::to_string(c) + "_" + std::to_string(i);
            EXPECT_EQ(ReadText("Software\\Shared", name.c_str()), "v") << name;
        }
    struct stat st {};
    ASSERT_EQ(stat(registry::StorePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirCase)
{
    ASSERT_EQ(WriteText("Software\\Oberane\\Tessary", "Directory", "C:\\Tq"), ERROR_SUCCESS);
    // The trailing backslash yields an empty part, which the path split drops.
    EXPECT_EQ(ReadText("SOFTWARE\\OBERANE\\tessary\\", "directory"), "C:\\Tq");
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\oberane", 0, KEY_READ, &k), ERROR_SUCCESS);
    char name[64];
    DWORD n = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(k, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    // The lookup above used "tessary", yet the enumeration gives the spelling the key was made
    // with.
    EXPECT_STREQ(name, "Tessary");
    n = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(k, 1, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    RegCloseKey(k);
}

TEST_F(RegistryTest, ErrorsOfSizeAccessAndDeletion)
{
    ASSERT_EQ(WriteText("Software\\A\\B", "v", "0123456789"), ERROR_SUCCESS);
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A\\B", 0, KEY_READ, &k), ERROR_SUCCESS);
    char small[4];
    DWORD size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    // Ten characters and the ending zero: the call reports the size needed, not the four bytes
    // offered.
    EXPECT_EQ(size, 11u);
    DWORD one = 1;
    // k was opened with KEY_READ, which lacks the right to set values.
    EXPECT_EQ(RegSetValueExA(k, "w", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), ERROR_ACCESS_DENIED);
    // A key with subkeys is not deleted; deleting it below an open handle
    // makes the handle report the key as gone.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\A"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\A\\B"), ERROR_SUCCESS);
    // The first query left 11 in size, more than small holds, so it must be set back.
    size = sizeof small;
    // The handle itself is still in the table; it is the walk along its path that finds no key.
    EXPECT_EQ(RegQueryValueExA(k, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_KEY_DELETED);
    RegCloseKey(k);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A\\B", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(uintptr_t(0x1234))), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, DamagedStoreIsSetAsideAndReadAsEmpty)
{
    ASSERT_EQ(WriteText("Software\\X", "v", "1"), ERROR_SUCCESS);
    {
        std::ofstream f(registry::StorePath(), std::ios::trunc);
        // The header and the key line are valid, so the parse fails at "%zz", which is not two hex
        // digits. The file is also shorter than the one written before, so the held tree is not
        // used in its place.
        f << "CORVANE-REGISTRY 1\nK HKCU\\Software\nV bad%zz 1 00\n";
    }
    LONG error = 0;
    EXPECT_EQ(ReadText("Software\\X", "v", &error), "");
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    struct stat st {};
    EXPECT_EQ(stat((registry::StorePath() + ".damaged").c_str(), &st), 0);
    // The damaged file was moved away, so this write starts a new store from the empty tree.
    EXPECT_EQ(WriteText("Software\\X", "v", "2"), ERROR_SUCCESS);
    EXPECT_EQ(ReadText("Software\\X", "v"), "2");
}

TEST_F(RegistryTest, ASetToTheHeldValueWritesNothingAndAChangeIsWritten)
{
    ASSERT_EQ(WriteText("Software\\Same", "v", "one"), ERROR_SUCCESS);
    struct stat before {};
    ASSERT_EQ(stat(registry::StorePath().c_str(), &before), 0);
    // The store is written beside and renamed: a new inode says it was written.
    ASSERT_EQ(WriteText("Software\\Same", "v", "one"), ERROR_SUCCESS);
    struct stat same {};
    ASSERT_EQ(stat(registry::StorePath().c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino);
    // Other bytes, or the same bytes under another type, are a change.
    ASSERT_EQ(WriteText("Software\\Same", "v", "two"), ERROR_SUCCESS);
    struct stat changed {};
    ASSERT_EQ(stat(registry::StorePath().c_str(), &changed), 0);
    // The new file is made while the old one still exists, so the two cannot share an inode.
    EXPECT_NE(changed.st_ino, same.st_ino);
    HKEY k;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Same", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
    // Size 4 covers "two" and its zero, so the bytes equal those held and just the type differs.
    ASSERT_EQ(RegSetValueExA(k, "v", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("two"), 4), ERROR_SUCCESS);
    DWORD type = 0;
    char buf[8];
    DWORD size = sizeof buf;
    ASSERT_EQ(RegQueryValueExA(k, "v", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
    // A new value without bytes is made all the same.
    ASSERT_EQ(RegSetValueExA(k, "empty", 0, REG_NONE, nullptr, 0), ERROR_SUCCESS);
    RegCloseKey(k);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Same", 0, KEY_READ, &k), ERROR_SUCCESS);
    // With a null data pointer the query reports type and size without copying, which is enough to
    // show that the value exists.
    size = 0;
    EXPECT_EQ(RegQueryValueExA(k, "empty", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_NONE));
    RegCloseKey(k);
}

// The tree held in memory serves reads only while the file is the one it
// was read from: another process's write, or a file put there by hand, is
// seen at the next read.
TEST_F(RegistryTest, AHeldTreeGivesWayToWritesFromElsewhere)
{
    ASSERT_EQ(WriteText("Software\\Held", "v", "mine"), ERROR_SUCCESS);
    ASSERT_EQ(ReadText("Software\\Held", "v"), "mine");
    pid_t kid = fork();
    ASSERT_GE(kid, 0);
    if (kid == 0) _exit(WriteText("Software\\Held", "v", "theirs") == ERROR_SUCCESS ? 0 : 2);
    int status = 0;
    ASSERT_EQ(waitpid(kid, &status, 0), kid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadText("Software\\Held", "v"), "theirs");

    // A file of the same size written in place: only its time differs.
    std::string text;
    {
        std::ifstream in(registry::StorePath(), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t at = text.find("746865697273"); // "theirs" in hex
    ASSERT_NE(at, std::string::npos);
    // Both words have six letters, so 12 hex digits replace 12 and the file keeps its length.
    text.replace(at, 12, "6F7468657273");         // "others"
    struct stat before {};
    ASSERT_EQ(stat(registry::StorePath().c_str(), &before), 0);
    {
        // Truncating and writing in place keeps the inode, unlike the registry's own rename.
        std::ofstream out(registry::StorePath(), std::ios::binary | std::ios::trunc);
        out << text;
    }
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    // The time is set by hand so that the result does not hang on how finely the file clock ticks.
    // The remainder keeps the field within the range utimensat accepts: 999999999 becomes 0, which
    // still differs.
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(utimensat(AT_FDCWD, registry::StorePath().c_str(), times, 0), 0);
    EXPECT_EQ(ReadText("Software\\Held", "v"), "others");
}

// A read of an unchanged store waits for no writer, a change still takes the
// lock and waits for whoever holds it.
TEST_F(RegistryTest, ReadsOfTheHeldTreeTakeNoLockAndWritesStillDo)
{
    ASSERT_EQ(WriteText("Software\\Locked", "v", "one"), ERROR_SUCCESS);
    ASSERT_EQ(ReadText("Software\\Locked", "v"), "one");
    const std::string lockPath = registry::StorePath().substr(0, registry::StorePath().rfind('/')) + "/registry.lock";
    const int fd = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file, so this descriptor stands in the way of the registry's
    // own even within one process.
    ASSERT_EQ(flock(fd, LOCK_EX), 0); // another open file: the store's own lock waits for it
    std::string read;
    std::atomic<bool> readDone{false};
    std::thread reader([&] {
        read = ReadText("Software\\Locked", "v");
        readDone = true;
    });
    // Waits up to 200 times 10 ms, about two seconds, so that a blocked read fails the test
    // instead of hanging it.
    for (int i = 0; i < 200 && !readDone; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(readDone.load()) << "a read of the held tree waited for the lock";
    if (!readDone) flock(fd, LOCK_UN); // let it end, so the test does
    reader.join();
    EXPECT_EQ(read, "one");
    // Takes the lock again in case it was released above; if it is still held, this changes
    // nothing.
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    std::atomic<bool> written{false};
    // The write already waits in RegCreateKeyExA, which takes the exclusive lock even though the
    // key exists.
    std::thread writer([&] {
        EXPECT_EQ(WriteText("Software\\Locked", "v", "two"), ERROR_SUCCESS);
        written = true;
    });
    // Gives the writer time to get past the lock if it did not wait for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(written.load());
    // Must come before the join, as the writer cannot finish while the lock is held.
    flock(fd, LOCK_UN);
    close(fd);
    writer.join();
    EXPECT_TRUE(written.load());
    EXPECT_EQ(ReadText("Software\\Locked", "v"), "two");
}

} // namespace
