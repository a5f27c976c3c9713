// ScriptAssembler: turns a readable mission-script listing into the compiled
// script the game loads (the byte form, and the letters "A" to "P" of a mission
// file's compiled-script text, two per byte, low half first). Tests, fixtures
// and benchmarks write their scripts with it; the game has no script compiler.
//
// Listing, one statement a line; "#" starts a comment:
//   string ID "text"              a string record (\" and \\ escape in the text)
//   block TYPE [group G] [P0 [P1 [P2]]]
//                                 a block (default group -1); parameters are
//                                 integers, or floats written with a point or
//                                 an "f" suffix (0.2, 3f)
//   push V / pushf F              opcode 1 with an integer or a float's bits
//   cmd N / call N / nop          opcodes 6, 7 and 5
//   op CODE OPERAND               any raw instruction
//   end                           closes the block
// The trigger's parameter count is the game's; a block writes exactly that
// many parameters, taken from the listing (missing ones are 0).
// Errors throw std::runtime_error naming the line.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace scriptasm {

inline uint32_t TriggerParamCount(uint32_t type)
{
    switch (type) {
    case 0: case 3: case 20: case 21: case 22: case 23: case 24: case 25: case 33: case 38: case 39:
        return 0;
    case 15:
        return 2;
    case 4: case 5: case 6: case 7: case 16:
        return 3;
    default:
        return 1;
    }
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline uint32_t FloatBits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// An integer ("-1", "0x10") or a float ("0.2", "3f") as a 32-bit word.
inline uint32_t ParseWord(const std::string& token)
{
    if (token.empty()) throw std::runtime_error("empty value");
    const bool isFloat = token.find('.') != std::string::npos ||
                         ((token.back() == 'f' || token.back() == 'F') && token.find("0x") != 0);
    size_t used = 0;
    if (isFloat) {
        std::string t = token;
        if (t.back() == 'f' || t.back() == 'F') t.pop_back();
        const float f = std::stof(t, &used);
        if (used != t.size()) throw std::runtime_error("bad float " + token);
        return FloatBits(f);
    }
    const long long v = std::stoll(token, &used, 0);
    if (used != token.size()) throw std::runtime_error("bad integer " + token);
    return static_cast<uint32_t>(v);
}

// The byte form of the listing.
inline std::vector<uint8_t> AssembleBytes(const std::string& listing)
{
    struct Block {
        int32_t group = -1;
        uint32_t type = 0;
        uint32_t params[3] = {0, 0, 0};
        std::vector<uint32_t> code;
    };
    std::vector<std::pair<uint32_t, std::string>> strings;
    std::vector<Block> blocks;
    Block* open = nullptr;
    std::istringstream lines(listing);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const auto fail = [&](const std::string& why) {
            throw std::runtime_error("line " + std::to_string(number) + ": " + why);
        };
        std::istringstream in(line);
        std::string word;
        if (!(in >> word) || word[0] == '#') continue;
        try {
            if (word == "string") {
                std::string id;
                in >> id;
                const size_t q = line.find('"');
                const size_t e = line.rfind('"');
                if (q == std::string::npos || e == q) fail("string needs a quoted text");
                std::string text;
                for (size_t i = q + 1; i < e; ++i) {
                    if (line[i] == '\\' && i + 1 < e) ++i;
                    text += line[i];
                }
                strings.emplace_back(ParseWord(id), text);
            } else if (word == "block") {
                if (open) fail("block inside a block");
                blocks.emplace_back();
                open = &blocks.back();
                std::string t;
                in >> t;
                open->type = ParseWord(t);
                std::vector<uint32_t> params;
                while (in >> t) {
                    if (t[0] == '#') break;
                    if (t == "group") {
                        in >> t;
                        open->group = static_cast<int32_t>(ParseWord(t));
                    } else {
                        params.push_back(ParseWord(t));
                    }
                }
                if (params.size() > 3) fail("more than three parameters");
                for (size_t i = 0; i < params.size(); ++i) open->params[i] = params[i];
            } else if (word == "end") {
                if (!open) fail("end without a block");
                open = nullptr;
            } else {
                if (!open) fail("instruction outside a block");
                std::string a, b;
                in >> a;
                if (word == "push") open->code.insert(open->code.end(), {1, ParseWord(a)});
                else if (word == "pushf") open->code.insert(open->code.end(), {1, FloatBits(std::stof(a))});
                else if (word == "cmd") open->code.insert(open->code.end(), {6, ParseWord(a)});
                else if (word == "call") open->code.insert(open->code.end(), {7, ParseWord(a)});
                else if (word == "nop") open->code.insert(open->code.end(), {5, 0});
                else if (word == "op") {
                    in >> b;
                    open->code.insert(open->code.end(), {ParseWord(a), ParseWord(b)});
                } else {
                    fail("unknown statement " + word);
                }
            }
        } catch (const std::invalid_argument&) {
            fail("bad number");
        } catch (const std::out_of_range&) {
            fail("number out of range");
        }
    }
    if (open) throw std::runtime_error("last block has no end");
    std::vector<uint8_t> out;
    Put32(out, static_cast<uint32_t>(strings.size()));
    for (const auto& [id, text] : strings) {
        Put32(out, id);
        Put32(out, static_cast<uint32_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    Put32(out, static_cast<uint32_t>(blocks.size()));
    for (const Block& b : blocks) {
        Put32(out, static_cast<uint32_t>(b.group));
        Put32(out, b.type);
        for (uint32_t i = 0; i < TriggerParamCount(b.type) && i < 3; ++i) Put32(out, b.params[i]);
        Put32(out, static_cast<uint32_t>(b.code.size() / 2));
        for (uint32_t w : b.code) Put32(out, w);
    }
    return out;
}

// The letters form of any bytes.
inline std::string EncodeLetters(const std::vector<uint8_t>& bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        text += static_cast<char>('A' + (b & 0xF));
        text += static_cast<char>('A' + (b >> 4));
    }
    return text;
}

// The compiled-script text of the listing.
inline std::string Assemble(const std::string& listing)
{
    return EncodeLetters(AssembleBytes(listing));
}

} // namespace scriptasm
