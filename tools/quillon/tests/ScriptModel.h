// The definitions the script tests share, loaded once into the library's own
// tables (definitions accumulate and are never emptied), and the reset the
// host runs before each script.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "quillon/ConstantTable.h"
#include "quillon/DefinitionLoader.h"
#include "quillon/LiteralTable.h"
#include "quillon/Script.h"
#include "quillon/TypeTables.h"
#include "StreamBytes.h"

namespace quillon_test {

// Rows: triggers Timer 0, Enter 1; condition Alive 0; responses Say 0, Wait
// 1, Move 2, _Debug 3 (kept from the editor's lists), Halt 4; queries Random
// 0, Add 1, Half 2, Nearest 3, StanceOf 4. Tag types: Group 0, Unit 1,
// Soldier 2 (from Unit), Area 3. Enum Stance 0.
inline const char* kDefinitions = R"sdf(
enum Stance { "up", "down" };
tag Unit; tag Soldier : Unit; tag Area;
event Timer(float seconds = 30.0) "After %0 seconds";
event Enter(Unit who, Area where) "When %0 enters %1";
bool Alive(Unit who) "%0 alive";
void Say(string text, bool boxed = false) "Say %0 (%1)";
void Wait(int n) "Wait %0 seconds, then 100%% done";
void Move(Soldier who, Stance s = "down", float speed) "Move %0 %1 at %2";
query int Random() "Random number";
query int Add(int a, int b) "%0 plus %1";
query float Half(float x) "half of %0";
query Soldier Nearest(Area a) "nearest to %0";
void _Debug(int level) "debug %0";
void Halt() "Halt everything";
query Stance StanceOf(Soldier who) "the stance of %0";
)sdf";

// A float's bits, as a Number value word holds them.
inline uint32_t Bits(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, sizeof w);
    return w;
}

inline void LoadDefinitionsOnce()
{
    static const bool loaded = [] {
        std::istringstream in(kDefinitions);
        return quillon::DefinitionLoader("test.sdf", std::nullopt).LoadFrom(in);
    }();
    ASSERT_TRUE(loaded);
}

inline void ResetAll()
{
    quillon::GetScript().Clear();
    quillon::GetConstantTable().Clear();
    quillon::GetLiteralTable().Clear();
    quillon::GetTypeTables().ClearTags();
}

struct ScriptFixture : ::testing::Test {
    void SetUp() override
    {
        LoadDefinitionsOnce();
        ResetAll();
    }
    void TearDown() override { ResetAll(); }
};

} // namespace quillon_test
