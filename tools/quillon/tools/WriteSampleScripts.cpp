// Writes the sample scripts in their three forms against sample.sdf, and the
// seeds of the script-stream fuzz target:
//   quillon_write_samples <sample.sdf> <sample folder> <seed folder>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "quillon/ConstantTable.h"
#include "quillon/DefinitionLoader.h"
#include "quillon/LiteralTable.h"
#include "quillon/Script.h"
#include "quillon/TypeTables.h"

using namespace quillon;

namespace {

// Scans the rows of one statement kind from 0 until Get returns null, and returns the first row
// whose name matches. A missing name ends the program with status 1, so callers use the result
// unchecked.
uint32_t Row(int32_t kind, const char* name)
{
    StatementTables& t = GetStatementTables();
    for (uint32_t r = 0; const StatementDesc* d = t.Get(kind, r); ++r)
        if (d->name == name) return r;
    std::cerr << "quillon_write_samples: sample.sdf lacks " << name << "\n";
    std::exit(1);
}

// The row stays -1 unless FindTagType fills it in; the bool-style check that Row makes is left out
// here, and callers pass the value straight on to the type tables.
int32_t TagRow(const char* name)
{
    int32_t row = -1;
    GetTypeTables().FindTagType(name, row);
    return row;
}

// Binary mode keeps a 0x0A byte inside a Word from being expanded to two bytes on Windows. An
// existing file is replaced, and the temporary stream flushes and closes at the end of the
// statement.
void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lays out the low byte first whatever the host's byte order: 0x80000000 becomes 00 00 00 80. The
// shift binds tighter than the mask, so each middle term is (w >> n) & 0xFF.
std::string Word(uint32_t w) { return std::string{char(w & 0xFF), char(w >> 8 & 0xFF), char(w >> 16 & 0xFF), char(w >> 24)}; }

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: quillon_write_samples <sample.sdf> <sample folder> <seed folder>\n";
        return 2;
    }
    // Has to come before any Row or TagRow call, since those look names up in the tables the
    // definitions fill.
    if (!DefinitionLoader(argv[1], std::nullopt).Load()) {
        std::cerr << "quillon_write_samples: " << argv[1] << " has errors\n";
        return 1;
    }
    TypeTables& types = GetTypeTables();
    int32_t smith, jones, truck, yard, assault;
    types.AddTag(TagRow("Soldier"), "Smith", smith);
    types.AddTag(TagRow("Soldier"), "Jones", jones);
    types.SetTagBound(TagRow("Soldier"), smith);
    types.AddTag(TagRow("Vehicle"), "Truck", truck);
    types.AddTag(TagRow("Area"), "Yard", yard);
    // Tag type row 0 is used directly, without a lookup by name; the new tag becomes the group of
    // the first block.
    types.AddTag(0, "Assault", assault);
    int32_t greeting, limit;
    // A string constant holds the index of its text in the literal table, while the integer
    // constant below holds the number 4 itself.
    GetConstantTable().AddConstant(Constant{kConstantString, "Greeting", uint32_t(GetLiteralTable().Add("Move out!"))},
                                   greeting);
    GetConstantTable().AddConstant(Constant{kConstantInteger, "Limit", 4}, limit);

    // When Smith enters the yard: Smith crouches, the text shows.
    ScriptBlock enter;
    enter.group = assault;
    enter.comment = "The assault begins at the yard";
    enter.trigger.SetDescription(int32_t(Row(kTriggerEvent, "UnitEnters")));
    enter.trigger.bindings[0].value = smith;
    enter.trigger.bindings[1].value = yard;
    ResponseStatement stance, show;
    stance.SetDescription(int32_t(Row(kResponse, "SetStance")));
    QueryStatement nearest;
    nearest.SetDescription(int32_t(Row(kQuery, "NearestSoldier")));
    nearest.bindings[0].value = yard;
    // AddQuery runs first because its result is the value through which the stance refers to the
    // query.
    stance.bindings[0] = {kBindQuery, enter.AddQuery(nearest)};
    show.SetDescription(int32_t(Row(kResponse, "ShowText")));
    // The text parameter's value is a literal index at this point. The entry is removed before the
    // next line overwrites that index with a constant's.
    GetLiteralTable().Remove(show.bindings[0].value);
    show.bindings[0] = {kBindConstant, greeting};
    enter.AddResponse(stance);
    enter.AddResponse(show);
    GetScript().AddBlock(enter);

    // After a minute, the mission ends when the yard holds more than Limit.
    ScriptBlock timer;
    timer.comment = "Time is up";
    timer.trigger.SetDescription(int32_t(Row(kTriggerEvent, "Timer")));
    float sixty = 60.0f;
    // Copies the bits, not the number: 60.0f is stored as 0x42700000, where a plain assignment
    // would convert it to the integer 60.
    std::memcpy(&timer.trigger.bindings[0].value, &sixty, 4);
    ResponseStatement end, say;
    end.SetDescription(int32_t(Row(kResponse, "EndMission")));
    say.SetDescription(int32_t(Row(kResponse, "ShowText")));
    // Here the parameter keeps its own literal, and only the text behind the index changes.
    GetLiteralTable().SetText(say.bindings[0].value, "The 'yard' is ours, 100%");
    timer.AddResponse(say);
    timer.AddResponse(end);
    GetScript().AddBlock(timer);

    const std::string sample = argv[2], seeds = argv[3];
    std::ostringstream editor, exchange, compiled, bare;
    // All forms are taken from the one script after both blocks are added, so they describe the
    // same content.
    GetScript().Save(editor);
    GetScript().Export(exchange);
    GetScript().WriteCompiled(compiled, true);
    GetScript().WriteCompiled(bare, false);
    Write(sample + "/sample.script", editor.str());
    Write(sample + "/sample.export", exchange.str());
    Write(sample + "/sample.compiled", compiled.str());
    std::ostringstream summary;
    GetScript().WriteSummary(summary);
    Write(sample + "/sample-summary.txt", summary.str());

    // Seeds: a selector byte (0 load, 1 import, 2 compiled), then the stream.
    Write(seeds + "/empty_model", std::string(1, '\0') + Word(0) + Word(0xFFFFFFFF) + Word(0));
    Write(seeds + "/sample_script", std::string(1, '\0') + editor.str());
    Write(seeds + "/sample_export", std::string(1, '\1') + exchange.str());
    Write(seeds + "/sample_compiled", std::string(1, '\2') + compiled.str());
    Write(seeds + "/sample_compiled_bare", std::string(1, '\2') + bare.str());
    // A response whose parameter names the query that names itself.
    const uint32_t show_row = Row(kResponse, "ShowText");
    (void)show_row;
    // Assembled word by word instead of through ScriptBlock. The query's row is looked up, so the
    // seed follows the row order of the loaded definitions.
    Write(seeds + "/self_bound_query",
          std::string(1, '\0') + Word(0) + Word(0xFFFFFFFF) + Word(1) + Word(0xFFFFFFFF) + Word(0xFFFFFFFF) + Word(0) +
              Word(1) + Word(0) + Word(Row(kQuery, "DistanceTo")) + Word(2) + Word(0) + Word(2) + Word(0) + Word(0));
    // Read as signed 32-bit numbers, the three words are -2147483648, -2 and -1.
    Write(seeds + "/negative_counts", std::string(1, '\0') + Word(0x80000000) + Word(0xFFFFFFFE) + Word(0xFFFFFFFF));
    std::cout << "quillon_write_samples: wrote the sample scripts and seeds\n";
    return 0;
}
