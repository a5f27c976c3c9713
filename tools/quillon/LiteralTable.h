// The texts of the script's string values, each under a 32-bit id. A String
// binding or a String constant holds only the id and owns the entry; the host
// may walk and rewrite every text in one pass while the ids stay.
//
// Ids only grow: the next id is above every id present (after adds and after
// loads) and comes back to 0 only with Clear. Texts are 8-bit, any length,
// and may be empty (an empty text is a text, not none).
//
// Section form (32-bit little-endian words): count N, then N entries in
// ascending ids: id, length L, L bytes. Written without texts every length
// is 0. One read walk (texts or ids) and one independent write walk.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace quillon {

class LiteralTable {
public:
    int32_t Add(const std::string& text);
    std::optional<std::string> GetText(int32_t id) const;
    const std::string* FindText(int32_t id) const;
    bool SetText(int32_t id, const std::string& text);
    bool Remove(int32_t id);
    int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
    int32_t GetNextId() const { return nextId_; }

    std::optional<std::string> FirstText();
    std::optional<std::string> NextText();
    int32_t FirstId(); // -1 at the end
    int32_t NextId();
    bool SetFirstText(const std::string& text);
    bool SetNextText(const std::string& text);

    void Save(std::ostream& out, bool withTexts) const;
    // Reads a section: an id already present keeps its text. Checks what it
    // reads (a count or a length beyond the stream's rest, an id below 0 or
    // at the top of the range) and stops there, leaving the stream failed;
    // the caller checks the stream. Memory grows only with bytes read.
    bool Load(std::istream& in);
    void Clear();

private:
    std::map<int32_t, std::string> entries_;
    int32_t nextId_ = 0;
    // Walk positions, kept as the next id to visit so removals cannot strand
    // them; kNoWalk before a first operation and after the end.
    static constexpr int64_t kNoWalk = -(int64_t(1) << 40);
    int64_t readAt_ = kNoWalk, writeAt_ = kNoWalk;
};

LiteralTable& GetLiteralTable();

// The byte forms every stream section shares.
void WriteWord(std::ostream& out, uint32_t word);
bool ReadWord(std::istream& in, uint32_t& word);
bool ReadInt(std::istream& in, int32_t& value);
// Reads length bytes in bounded pieces, so a false length reserves nothing.
bool ReadText(std::istream& in, uint32_t length, std::string& text);

} // namespace quillon
