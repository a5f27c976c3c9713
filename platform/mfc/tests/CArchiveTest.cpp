/*
 * Checks the archive's byte format in both directions: numbers, texts, counts, object tags and
 * collections are written and compared with hand-built bytes, and such bytes are read back. Store
 * runs a writing function on a memory file and returns the bytes, while Loader opens an archive
 * over a copy of given bytes. Further tests feed in damaged or contradictory data and expect an
 * exception. Small serialisable classes supply the objects.
 */
#include "mfc/CArchive.h"

#include <gtest/gtest.h>

#include <vector>

#include "mfc/Collections.h"

namespace {

// Two small serialisable classes for the object tags.
class ArchiveNote : public CObject {
    DECLARE_SERIAL(ArchiveNote)
public:
    int value = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) ar << value;
        else ar >> value;
    }
};
// The schema number 1 appears in the hand-built bytes as 0x01 0x00 right after the 0xFFFF tag.
IMPLEMENT_SERIAL(ArchiveNote, CObject, 1)

class ArchiveOther : public CObject {
    DECLARE_SERIAL(ArchiveOther)
public:
    // One byte instead of ArchiveNote's four, so reading with the wrong class would shift
    // everything behind the object.
    BYTE b = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) ar << b;
        else ar >> b;
    }
};
IMPLEMENT_SERIAL(ArchiveOther, CObject, 1)

// A node that owns its children, as a tree of game objects does.
class ArchiveNode : public CObject {
    DECLARE_SERIAL(ArchiveNode)
public:
    // The destructor deletes these pointers, so a child that something else also deletes has to be
    // taken out of the list first.
    CObList children;
    ~ArchiveNode() override
    {
        while (!children.IsEmpty()) delete children.RemoveHead();
    }
    // The list is the node's whole record: a two-byte count for small lists, then one object
    // reference for each child.
    void Serialize(CArchive& ar) override { children.Serialize(ar); }
};
IMPLEMENT_SERIAL(ArchiveNode, CObject, 1)

std::vector<BYTE> Store(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        // The archive has its own block so that it is closed and destroyed before the file is
        // measured and read.
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    ULONGLONG n = file.GetLength();
    std::vector<BYTE> out(static_cast<size_t>(n));
    // Writing left the file position at the end, so without this the read would find nothing.
    file.SeekToBegin();
    file.Read(out.data(), static_cast<UINT>(n));
    return out;
}

// Loads from a copy of the bytes.
struct Loader {
    // The order of these members matters, since they are initialised in it: file points into
    // bytes, and ar works on file. The constructor therefore uses bytes.data() and not b, which
    // has been moved from by then.
    std::vector<BYTE> bytes;
    CMemFile file;
    CArchive ar;
    explicit Loader(std::vector<BYTE> b) : bytes(std::move(b)), file(bytes.data(), static_cast<UINT>(bytes.size())), ar(&file, CArchive::load) {}
};

// Joins runs of bytes, so that expected data can mix literal tags with names from Text.
std::vector<BYTE> Cat(std::initializer_list<std::vector<BYTE>> parts)
{
    std::vector<BYTE> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
std::vector<BYTE> Text(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

TEST(CArchive, NumbersAreLittleEndianWithTheirWidths)
{
    auto bytes = Store([](CArchive& ar) {
        ar << BYTE(0x11) << WORD(0x2233) << DWORD(0x44556677u) << int(-2) << long(-3) << short(0x0102);
    });
    // The values follow each other without padding: 1 + 2 + 4 + 4 + 4 + 2 = 17 bytes. A long takes
    // four bytes here whatever its width on the host, and -3 becomes FD FF FF FF.
    std::vector<BYTE> expected = {0x11, 0x33, 0x22, 0x77, 0x66, 0x55, 0x44, 0xFE, 0xFF, 0xFF, 0xFF,
                                  0xFD, 0xFF, 0xFF, 0xFF, 0x02, 0x01};
    EXPECT_EQ(bytes, expected);
    Loader l(bytes);
    BYTE b; WORD w; DWORD d; int i; long lg; short s;
    l.ar >> b >> w >> d >> i >> lg >> s;
    EXPECT_EQ(b, 0x11); EXPECT_EQ(w, 0x2233); EXPECT_EQ(d, 0x44556677u); EXPECT_EQ(i, -2); EXPECT_EQ(lg, -3); EXPECT_EQ(s, 0x0102);
}

TEST(CArchive, CountedTextLengthForms)
{
    struct Row { int length; std::vector<BYTE> prefix; };
    // The rows sit at the edges of the three forms: one length byte up to 254, then 0xFF with a
    // 16-bit length, then three 0xFF bytes with a 32-bit length. 0xFFFE already needs the long
    // form, because in the short one it would read FF FE FF, which is the wide text marker. 70000
    // is 0x11170, stored as 70 11 01 00.
    const Row rows[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Row& r : rows) {
        CString text(std::string(static_cast<size_t>(r.length), 'a'));
        auto bytes = Store([&](CArchive& ar) { ar << text; });
        // The size is asserted first because std::equal below would read past the end of a shorter
        // result.
        ASSERT_EQ(bytes.size(), r.prefix.size() + static_cast<size_t>(r.length)) << r.length;
        EXPECT_TRUE(std::equal(r.prefix.begin(), r.prefix.end(), bytes.begin())) << r.length;
        Loader l(bytes);
        CString back;
        l.ar >> back;
        EXPECT_EQ(back.GetLength(), r.length);
    }
}

TEST(CArchive, CountForms)
{
    // 0xFFFE is the largest count that fits in two bytes. 0xFFFF announces a 32-bit count, so a
    // count of 0xFFFF itself takes six bytes.
    EXPECT_EQ(Store([](CArchive& ar) { ar.WriteCount(0xFFFE); }), (std::vector<BYTE>{0xFE, 0xFF}));
    EXPECT_EQ(Store([](CArchive& ar) { ar.WriteCount(0xFFFF); }), (std::vector<BYTE>{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    // After the 0xFFFF mark, the bytes 10 00 01 00 are the little-endian value 0x00010010.
    Loader l({0xFF, 0xFF, 0x10, 0x00, 0x01, 0x00});
    EXPECT_EQ(l.ar.ReadCount(), 0x10010u);
}

TEST(CArchive, ObjectTagsMatchHandBuiltBytes)
{
    ArchiveNote a, b;
    ArchiveOther c;
    a.value = 5;
    b.value = 6;
    c.b = 9;
    auto bytes = Store([&](CArchive& ar) {
        // Writing a second time has to give only a reference to the first record, and null has a
        // tag of its own.
        ar << &a << &b << &c << &a << static_cast<CObject*>(nullptr);
    });
    // Classes and objects share one numbering that starts at 1. A new class is written as 0xFFFF,
    // schema, name length and name, a known class as its number with 0x8000 added, and a known
    // object as its plain number. The length 0x0B stands for the 11 letters of ArchiveNote.
    std::vector<BYTE> expected = Cat({
        {0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00}, Text("ArchiveNote"), {0x05, 0, 0, 0}, // class 1, object 2
        {0x01, 0x80}, {0x06, 0, 0, 0},                                              // class ref 1, object 3
        {0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00}, Text("ArchiveOther"), {0x09},        // class 4, object 5
        {0x02, 0x00},                                                              // object 2 again
        {0x00, 0x00},                                                              // null
    });
    EXPECT_EQ(bytes, expected);

    // The hand-built bytes are read, not the written ones, so the reader is tested independently
    // of the writer.
    Loader l(expected);
    CObject* o[5];
    for (auto& p : o) l.ar >> p;
    ASSERT_NE(o[0], nullptr);
    EXPECT_EQ(static_cast<ArchiveNote*>(o[0])->value, 5);
    EXPECT_EQ(static_cast<ArchiveNote*>(o[1])->value, 6);
    EXPECT_TRUE(o[2]->IsKindOf(RUNTIME_CLASS(ArchiveOther)));
    // The repeated reference gives the same pointer and not a second copy, which is why only three
    // objects are deleted below.
    EXPECT_EQ(o[3], o[0]);
    EXPECT_EQ(o[4], nullptr);
    delete o[0];
    delete o[1];
    delete o[2];
}

TEST(CArchive, BadInputThrowsWithACause)
{
    // The underscore in Text_ keeps the enumerator from hiding the Text function that the rows
    // call.
    enum Read { Number, Text_, Object };
    struct Row { const char* what; Read read; std::vector<BYTE> bytes; CArchiveException::Cause cause; };
    // Each row breaks one rule. The text length 0x10 promises 16 characters where two follow, and
    // the name length 0x40 promises 64 letters where one follows. The foreign schema is 2 where
    // the class has 1. 0x8005 names class 5 and 0x0003 names object 3, though nothing has been
    // read yet. In the last row the class is valid, but its four-byte value has one byte.
    const Row rows[] = {
        {"short number", Number, {0x01, 0x02}, CArchiveException::endOfFile},
        {"text longer than the data", Text_, {0x10, 'a', 'b'}, CArchiveException::badLength},
        {"wide text marker", Text_, {0xFF, 0xFE, 0xFF, 0x01}, CArchiveException::badLength},
        {"unknown class", Object, Cat({{0xFF, 0xFF, 0x01, 0x00, 0x03, 0x00}, Text("Xyz")}), CArchiveException::badClass},
        {"foreign schema", Object, Cat({{0xFF, 0xFF, 0x02, 0x00, 0x0B, 0x00}, Text("ArchiveNote"), {0, 0, 0, 0}}), CArchiveException::badSchema},
        {"class name longer than the data", Object, {0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00, 'A'}, CArchiveException::badClass},
        {"class reference never defined", Object, {0x05, 0x80}, CArchiveException::badIndex},
        {"object reference never defined", Object, {0x03, 0x00}, CArchiveException::badIndex},
        {"object cut short", Object, Cat({{0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00}, Text("ArchiveNote"), {0x01}}), CArchiveException::endOfFile},
    };
    for (const Row& r : rows) {
        Loader l(r.bytes);
        try {
            if (r.read == Number) {
                DWORD d;
                l.ar >> d;
            } else if (r.read == Text_) {
                CString s;
                l.ar >> s;
            } else {
                CObject* o = nullptr;
                l.ar >> o;
                // Reached only if the read wrongly succeeds; the object is then freed before the
                // failure is reported.
                delete o;
            }
            ADD_FAILURE() << r.what << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, r.cause) << r.what;
        }
    }
}

TEST(CArchive, AnObjectCannotBeItsOwnPartOrAPartOfItsParts)
{
    // The tag of a new class, which takes number 1; the node that follows it takes number 2.
    const std::vector<BYTE> nodeClass = Cat({{0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00}, Text("ArchiveNode")});
    // A node has its number before its children are read, so a child reference can name a node
    // that is still being read. Accepting one would make a node own itself, directly or through
    // its children, and the destructors would delete it twice. The {0x01, 0x00} after a tag is a
    // child count of one.
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
    } rows[] = {
        // class 1, object 2 with one child: object 2 itself.
        {"itself", Cat({nodeClass, {0x01, 0x00}, {0x02, 0x00}})},
        // object 2 holds object 3 (class ref 1), which holds object 2.
        {"its parent", Cat({nodeClass, {0x01, 0x00}, {0x01, 0x80}, {0x01, 0x00}, {0x02, 0x00}})},
        // object 2 > 3 > 4, and 4 names 2 in the long index form.
        {"its grandparent", Cat({nodeClass, {0x01, 0x00}, {0x01, 0x80}, {0x01, 0x00}, {0x01, 0x80},
                                 {0x01, 0x00}, {0xFF, 0x7F, 0x02, 0, 0, 0}})},
    };
    for (const auto& r : rows) {
        Loader l(r.bytes);
        try {
            CObject* o = l.ar.ReadObject(RUNTIME_CLASS(ArchiveNode));
            ADD_FAILURE() << r.what << ": no exception";
            delete o;
        } catch (const CArchiveException& e) {
            // The index exists by then, but as it belongs to an unfinished object the cause is the
            // same as for an unknown one.
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex) << r.what;
        }
    }

    // A finished object may be named again: a node read first, then a node
    // holding it.
    Loader l(Cat({nodeClass, {0x00, 0x00}, {0x01, 0x80}, {0x01, 0x00}, {0x02, 0x00}}));
    // The bytes give object 2 with no children, then object 3 of class 1 with one child, which is
    // object 2.
    auto* first = static_cast<ArchiveNode*>(l.ar.ReadObject(RUNTIME_CLASS(ArchiveNode)));
    auto* second = static_cast<ArchiveNode*>(l.ar.ReadObject(RUNTIME_CLASS(ArchiveNode)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->children.GetCount(), 1);
    EXPECT_EQ(second->children.GetHead(), first);
    // second would delete first along with its list, so the list is emptied to have each node
    // deleted once.
    second->children.RemoveAll();
    delete second;
    delete first;
}

TEST(CArchive, ExtractionRefusesAnotherClass)
{
    ArchiveOther c;
    auto bytes = Store([&](CArchive& ar) { ar << &c; });
    Loader l(bytes);
    // The stored object is valid, but its class does not derive from ArchiveNote, so the typed
    // read has to throw and not return a pointer of the wrong type.
    ArchiveNote* note = nullptr;
    EXPECT_THROW(l.ar >> note, CArchiveException);
}

TEST(CArchive, CollectionsWriteCountThenElements)
{
    CByteArray arr;
    arr.Add(1);
    arr.Add(2);
    CList<long, long> longs;
    longs.AddTail(-1);
    longs.AddTail(7);
    CStringList strings;
    strings.AddTail(CString("ab"));
    auto bytes = Store([&](CArchive& ar) {
        arr.Serialize(ar);
        longs.Serialize(ar);
        strings.Serialize(ar);
    });
    // The byte array gives the count 02 00 and two bytes. The long list gives 02 00 and two
    // four-byte values, with -1 as FF FF FF FF. The string list gives 01 00 and one text with its
    // length byte 02.
    std::vector<BYTE> expected = {0x02, 0x00, 0x01, 0x02, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0, 0, 0,
                                  0x01, 0x00, 0x02, 'a', 'b'};
    EXPECT_EQ(bytes, expected);
    // One archive reads all three back in the order they were written, so a collection that
    // consumed too much or too little would upset the next one.
    Loader l(expected);
    CByteArray a2;
    CList<long, long> l2;
    CStringList s2;
    a2.Serialize(l.ar);
    l2.Serialize(l.ar);
    s2.Serialize(l.ar);
    EXPECT_EQ(a2.GetSize(), 2);
    EXPECT_EQ(l2.GetTail(), 7);
    EXPECT_EQ(s2.GetHead(), "ab");
}

TEST(CArchive, ByteArrayCountLargerThanDataIsRefusedBeforeAllocating)
{
    // The count is 0x7FFFFFFF with a single byte behind it; reserving memory for it first would
    // ask for about 2 GB.
    Loader l({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01});
    CByteArray a;
    EXPECT_THROW(a.Serialize(l.ar), CArchiveException);
}

TEST(CArchive, ListCountLargerThanDataIsRefusedBeforeReading)
{
    // 0xFFFF then a count of 0x7FFFFFFF, followed by one element's worth of bytes.
    Loader l({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x02, 0x03, 0x04});
    CList<long, long> longs;
    try {
        longs.Serialize(l.ar);
        ADD_FAILURE() << "no error";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badLength);
    }
    // The four bytes present would have been enough for one element, so an empty list shows that
    // the count was refused before any element was read.
    EXPECT_TRUE(longs.IsEmpty());
}

// A list of pointers to a class without an archive form (no CObject base).
struct PlainWatcher {
    int id = 0;
};

TEST(CArchive, ListOfElementsWithoutArchiveFormIsRefusedEitherWay)
{
    PlainWatcher a{1}, b{2};
    CList<PlainWatcher*, PlainWatcher*> list;
    list.AddTail(&a);
    list.AddTail(&b);
    // Such elements work in the list itself; only Serialize refuses them.
    EXPECT_EQ(list.GetHead()->id, 1);
    EXPECT_EQ(list.Find(&b), list.GetTailPosition());

    bool refused = false;
    auto bytes = Store([&](CArchive& ar) {
        // The exception is caught inside the callback so that Store can go on to close the archive
        // and return what was written.
        try {
            list.Serialize(ar);
        } catch (const CNotSupportedException&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(bytes.empty()); // not even the count

    // A count of one with four more bytes behind it, so the refusal cannot be put down to missing
    // input.
    Loader l({0x01, 0x00, 0x01, 0x00, 0x00, 0x00});
    CList<PlainWatcher*, PlainWatcher*> loaded;
    EXPECT_THROW(loaded.Serialize(l.ar), CNotSupportedException);
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_EQ(list.GetCount(), 2);
}

} // namespace
