// HvScriptMgr: the engine's script program and its interpreter.
//
// A program is a table of strings and a list of trigger blocks (Block). A block
// takes part only while its group is enabled; it then waits in the watch
// structure of its trigger type (ActivateBlock, the game's business). When its
// event happens it is queued (QueueBlock); RunQueue takes the blocks first in,
// first out and runs each block's instructions on one operand stack of 32-bit
// words: opcodes 1 to 4 push their operand, 6 executes a command (false skips
// the rest of the block), 7 calls a function and pushes its result; every other
// opcode does nothing. After a run EndBlock decides whether the block stays.
//
// Rules:
// - The program comes from mission files in data and mod folders: untrusted.
//   LoadProgram bounds every count and length by the bytes the stream still
//   holds, refuses a string over 511 bytes and a trigger type above 41, and
//   refuses a bad program whole: the log says why, nothing stays loaded, no
//   group is enabled and so nothing can run.
// - FinishBlock of a queued block only marks it; the block is deleted when its
//   last queue entry is taken. A finished block never runs again.
// - RunQueue is guarded by one process-wide flag: a run started from inside a
//   run returns at once, and the outer run executes what was queued.
// - Popping an empty operand stack yields 0 and leaves the stack empty.
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/HvString.h"
#include "framework/HvManager.h"
#include "script/IHvScriptMgr.h"

class HvScriptMgr : public IHvScriptMgr, public HvManager {
public:
    static constexpr uint16_t kTypeId = 49;
    static constexpr uint32_t kMaxTriggerType = 41;
    static constexpr uint32_t kMaxStringLength = 511;
    static constexpr int32_t kDefaultGroup = -1;

    struct Instruction {
        uint32_t opcode = 0;
        uint32_t operand = 0;
    };

    struct Block {
        int32_t group = 0;
        uint32_t triggerType = 0;
        uint32_t params[3] = {0, 0, 0};
        std::vector<Instruction> instructions;
        int32_t queueCount = 0;
        bool finished = false;

        // The block record: group, type, the type's parameters, the instruction
        // count and the instructions. Read bounds the count by the bytes left
        // and refuses a type above 41; false leaves the stream failed.
        bool Read(std::istream& in, const HvScriptMgr& mgr);
        bool Write(std::ostream& out, const HvScriptMgr& mgr) const;
    };

    HvScriptMgr() = default;
    ~HvScriptMgr() override;

    uint16_t GetTypeId() const override { return kTypeId; }
    const char* GetName() const override { return "Scripting"; }

    // Engine face.
    int32_t Initialize() override { return HvManager::Initialize(); }
    HvRunnable* GetRunnable() override = 0;
    // Empties the program (blocks, strings, enabled groups, run queue); the
    // game's manager empties its own state first.
    using HvManager::Reset;
    void Reset() override;
    uint32_t SetUserValue(uint32_t value) override;
    // Reads a compiled program; false (program emptied, log line) when it is bad.
    bool LoadProgram(std::istream& in) override;
    virtual uint32_t GetTriggerParamCount(uint32_t type) const;
    virtual void ActivateBlock(Block* block);
    virtual void DeactivateBlock(Block* block);
    // False stops the block.
    virtual bool ExecuteCommand(uint32_t id);
    virtual uint32_t CallFunction(uint32_t id);
    virtual void BeginBlock(Block* block);
    virtual void EndBlock(Block* block);

    void EnableGroup(int32_t group);
    void DisableGroup(int32_t group);
    bool IsGroupEnabled(int32_t group) const { return enabledGroups_.count(group) != 0; }
    void QueueBlock(Block* block);
    // Puts the block at the front of the run queue.
    void QueueBlockFront(Block* block);
    void RunQueue();
    void FinishBlock(Block* block);

    void PushOperand(uint32_t word)
    {
        if (stackCount_ == stackWords_.size()) GrowOperandStack(stackCount_ + 1);
        stackWords_[stackCount_++] = word;
    }
    uint32_t TopOperand() const { return stackCount_ == 0 ? 0u : stackWords_[stackCount_ - 1]; }
    // The top word, removed; 0 when the stack is empty.
    uint32_t PopOperand() { return stackCount_ == 0 ? 0u : stackWords_[--stackCount_]; }
    size_t OperandCount() const { return stackCount_; }

    void SetKeepBlock(bool on) { keepBlock_ = on; }
    bool GetKeepBlock() const { return keepBlock_; }

    const std::list<Block*>& Blocks() const { return blocks_; }
    const std::deque<Block*>& RunQueueEntries() const { return runQueue_; }
    const std::set<int32_t>& EnabledGroups() const { return enabledGroups_; }
    std::map<int32_t, HvString>& Strings() { return strings_; }
    const std::map<int32_t, HvString>& Strings() const { return strings_; }
    uint32_t GetUserValue() const { return userValue_; }

protected:
    // Runs the block's instructions until a command stops it. The game's
    // manager runs its own loop, with its hot commands and functions inlined.
    virtual void RunInstructions(Block* block);
    // Grows the operand stack's storage to hold at least the given number of
    // words (doubling, 64 words at first).
    void GrowOperandStack(size_t words);

    // Called just before a finished block is deleted, to drop every pointer to it.
    virtual void OnBlockDeleted(Block* block);
    // Deletes the program's blocks and empties the program containers.
    void ResetProgram();
    // Logs one refusal of the script reader.
    static void LogRefusal(const char* what);

    std::list<Block*> blocks_;
    std::set<int32_t> enabledGroups_;
    std::map<int32_t, HvString> strings_;
    uint32_t userValue_ = 0;
    std::deque<Block*> runQueue_;
    // The operand stack: the first stackCount_ words of stackWords_, whose
    // size is the stack's capacity, so that a loop can keep the top in a
    // local and write every word in place.
    std::vector<uint32_t> stackWords_;
    size_t stackCount_ = 0;
    bool keepBlock_ = false;

private:
    // The process-wide guard of RunQueue.
    static inline bool s_running = false;
};
