#include "script/HvScriptMgr.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "foundation/HvLog.h"
#include "foundation/HvStreamIO.h"

namespace {

constexpr uint64_t kInstructionBytes = 8;
// Smallest string record: id and length.
constexpr uint64_t kMinStringBytes = 8;

} // namespace

HvScriptMgr::~HvScriptMgr()
{
    ResetProgram();
}

// ---- blocks --------------------------------------------------------------------

bool HvScriptMgr::Block::Read(std::istream& in, const HvScriptMgr& mgr)
{
    uint32_t count = 0;
    if (!ReadLE(in, group) || !ReadLE(in, triggerType)) return false;
    if (triggerType > kMaxTriggerType) {
        in.setstate(std::ios::failbit);
        return false;
    }
    const uint32_t k = std::min<uint32_t>(mgr.GetTriggerParamCount(triggerType), 3);
    for (uint32_t i = 0; i < k; ++i)
        if (!ReadLE(in, params[i])) return false;
    if (!ReadLE(in, count)) return false;
    // A count the bytes left cannot hold is refused before anything is allocated.
    if (!HvStreamHolds(in, count, kInstructionBytes) || !HvStreamFits(in, uint64_t(count) * kInstructionBytes)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    instructions.resize(count);
    for (Instruction& ins : instructions)
        if (!ReadLE(in, ins.opcode) || !ReadLE(in, ins.operand)) return false;
    return bool(in);
}

bool HvScriptMgr::Block::Write(std::ostream& out, const HvScriptMgr& mgr) const
{
    WriteLE(out, group);
    WriteLE(out, triggerType);
    const uint32_t k = std::min<uint32_t>(mgr.GetTriggerParamCount(triggerType), 3);
    for (uint32_t i = 0; i < k; ++i) WriteLE(out, params[i]);
    WriteLE(out, static_cast<uint32_t>(instructions.size()));
    for (const Instruction& ins : instructions) {
        WriteLE(out, ins.opcode);
        WriteLE(out, ins.operand);
    }
    return bool(out);
}

// ---- program -------------------------------------------------------------------

void HvScriptMgr::ResetProgram()
{
    for (Block* block : blocks_) delete block;
    blocks_.clear();
    strings_.clear();
    enabledGroups_.clear();
    runQueue_.clear();
}

void HvScriptMgr::Reset()
{
    ResetProgram();
}

uint32_t HvScriptMgr::SetUserValue(uint32_t value)
{
    userValue_ = value;
    return value;
}

void HvScriptMgr::LogRefusal(const char* what)
{
    if (HvLog* log = HvLog::Get()) {
        *log << "HvScriptMgr::LoadProgram() - " << what << ", the script is not loaded\n";
        log->Flush();
    }
}

bool HvScriptMgr::LoadProgram(std::istream& in)
{
    Reset();
    // Everything is read before anything is enabled, and a bad string table
    // drops the program whole. A bad block record keeps the blocks read
    // before it, but enables no group, so none of them can run.
    const auto refuse = [this](const char* what) {
        LogRefusal(what);
        ResetProgram();
        return false;
    };
    uint32_t stringCount = 0;
    if (!ReadLE(in, stringCount)) return refuse("short string count");
    if (!HvStreamHolds(in, stringCount, kMinStringBytes)) return refuse("string count beyond the end");
    char text[kMaxStringLength + 1];
    for (uint32_t i = 0; i < stringCount; ++i) {
        uint32_t id = 0, length = 0;
        if (!ReadLE(in, id) || !ReadLE(in, length)) return refuse("short string record");
        if (length > kMaxStringLength) return refuse("string longer than 511 bytes");
        const std::streamoff at = in.tellg();
        if (!HvReadBytes(in, text, length)) return refuse("short string text");
        // The text is written without a terminating zero: a zero inside it
        // would cut the name or message short where the compiler never did.
        if (const void* zero = std::memchr(text, 0, length)) {
            const std::string where = "string record " + std::to_string(i) + " (id " + std::to_string(id) +
                                      ") holds a zero byte at offset " +
                                      std::to_string(at + (static_cast<const char*>(zero) - text));
            return refuse(where.c_str());
        }
        text[length] = 0;
        strings_[static_cast<int32_t>(id)] = HvString(text);
    }
    uint32_t blockCount = 0;
    if (!ReadLE(in, blockCount)) return refuse("short block count");
    // A count beyond the end stops at the first block that is not there;
    // every block read takes 12 bytes or more, so the loop is bounded.
    for (uint32_t i = 0; i < blockCount; ++i) {
        Block* block = new Block;
        if (!block->Read(in, *this)) {
            delete block;
            LogRefusal("bad block record");
            return false;
        }
        blocks_.push_back(block);
    }
    // Bytes after the last block are no part of the program: a compiled
    // script joined with other bytes, or whose count was cut, is damaged.
    if (in.good() && in.peek() != std::char_traits<char>::eof()) {
        const std::streamoff at = in.tellg();
        in.seekg(0, std::ios::end);
        const std::streamoff end = in.tellg();
        const std::string where = std::to_string(end - at) + " bytes after the last block (at offset " +
                                  std::to_string(at) + ")";
        return refuse(where.c_str());
    }
    EnableGroup(kDefaultGroup);
    return !in.fail();
}

uint32_t HvScriptMgr::GetTriggerParamCount(uint32_t) const
{
    return 0;
}

void HvScriptMgr::ActivateBlock(Block*) {}

void HvScriptMgr::DeactivateBlock(Block*) {}

bool HvScriptMgr::ExecuteCommand(uint32_t)
{
    return false;
}

uint32_t HvScriptMgr::CallFunction(uint32_t)
{
    return 0;
}

void HvScriptMgr::BeginBlock(Block*) {}

void HvScriptMgr::EndBlock(Block* block)
{
    if (!keepBlock_) FinishBlock(block);
}

// ---- groups --------------------------------------------------------------------

void HvScriptMgr::EnableGroup(int32_t group)
{
    if (!enabledGroups_.insert(group).second) return;
    // Activation may finish nothing, but a copy keeps the walk safe whatever the
    // game's hook does.
    const std::vector<Block*> list(blocks_.begin(), blocks_.end());
    // A finished block waiting for its last queue entry is gone from the
    // program: activating it again would leave its watch entry behind when it
    // is deleted.
    for (Block* block : list)
        if (block->group == group && !block->finished) ActivateBlock(block);
}

void HvScriptMgr::DisableGroup(int32_t group)
{
    if (enabledGroups_.erase(group) == 0) return;
    const std::vector<Block*> list(blocks_.begin(), blocks_.end());
    for (Block* block : list)
        if (block->group == group && !block->finished) DeactivateBlock(block);
}

// ---- interpreter ---------------------------------------------------------------

void HvScriptMgr::GrowOperandStack(size_t words)
{
    stackWords_.resize(std::max({size_t{64}, stackWords_.size() * 2, words}));
}

void HvScriptMgr::RunInstructions(Block* block)
{
    // Indexing (not iterators): a command may not change the block's code,
    // but the size is read once per step all the same.
    for (size_t i = 0; i < block->instructions.size(); ++i) {
        const Instruction ins = block->instructions[i];
        if (ins.opcode >= 1 && ins.opcode <= 4) {
            PushOperand(ins.operand);
        } else if (ins.opcode == 6) {
            if (!ExecuteCommand(ins.operand)) break;
        } else if (ins.opcode == 7) {
            PushOperand(CallFunction(ins.operand));
        }
    }
}

void HvScriptMgr::QueueBlock(Block* block)
{
    ++block->queueCount;
    runQueue_.push_back(block);
}

void HvScriptMgr::QueueBlockFront(Block* block)
{
    ++block->queueCount;
    runQueue_.push_front(block);
}

void HvScriptMgr::RunQueue()
{
    if (s_running) return;
    s_running = true;
    while (!runQueue_.empty()) {
        Block* block = runQueue_.front();
        runQueue_.pop_front();
        --block->queueCount;
        BeginBlock(block);
        if (block->finished) {
            FinishBlock(block);
            continue;
        }
        keepBlock_ = false;
        RunInstructions(block);
        EndBlock(block);
    }
    s_running = false;
}

void HvScriptMgr::FinishBlock(Block* block)
{
    if (!block->finished) DeactivateBlock(block);
    if (block->queueCount != 0) {
        block->finished = true;
        return;
    }
    blocks_.remove(block);
    OnBlockDeleted(block);
    delete block;
}

void HvScriptMgr::OnBlockDeleted(Block*) {}
