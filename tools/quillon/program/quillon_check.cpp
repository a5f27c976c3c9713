// quillon_check <file.sdf> [script [compiled]]: loads a script-definition
// file and prints what it declares, or the loader's error lines when it has
// errors (and fails); a file that declares nothing is named and fails. With
// a script (the editor or exchange form) it prints the script's summary.
// The script's string texts travel in its compiled form, read first when
// given; without it they show empty.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "quillon/DefinitionLoader.h"
#include "quillon/NumberText.h"
#include "quillon/Script.h"
#include "quillon/StatementTables.h"
#include "quillon/TypeTables.h"

using namespace quillon;

namespace {

std::string TypeName(int32_t code, int32_t row)
{
    static const char* basic[] = {"bool", "int", "float", "string"};
    if (code >= 0 && code <= 3) return basic[code];
    const TypeTables& types = GetTypeTables();
    std::string name;
    if (code == kParamEnum && types.GetEnumType(row)) return types.GetEnumType(row)->name;
    if (code == kParamTag && types.GetTagTypeName(row, name)) return name;
    return "?";
}

void PrintParams(const StatementDesc& s)
{
    for (size_t i = 0; i < s.params.size(); ++i) {
        const ParamDesc& p = s.params[i];
        std::cout << (i ? ", " : "") << TypeName(p.type, p.typeRow) << ' ' << p.name;
        if (!p.hasDefault) continue;
        std::cout << " = ";
        if (p.type == kParamBoolean) std::cout << ((p.defaultValue & 0xFF) ? "true" : "false");
        else if (p.type == kParamNumber) {
            float f;
            std::memcpy(&f, &p.defaultValue, 4);
            std::cout << FormatG(f);
        } else if (p.type == kParamEnum) {
            std::string value;
            GetTypeTables().GetEnumValueName(p.typeRow, int32_t(p.defaultValue), value);
            std::cout << '"' << value << '"';
        } else {
            std::cout << int32_t(p.defaultValue);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::cerr << "usage: quillon_check <file.sdf> [script [compiled]]\n";
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string logName = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillon_check_XXXXXX";
    char* log = logName.data();
    const int fd = mkstemp(log);
    if (fd < 0) {
        std::cerr << "quillon_check: no temporary file for the log\n";
        return 2;
    }
    close(fd);
    DefinitionLoader loader(argv[1], std::string(log));
    const bool ok = loader.Load();
    if (!ok) {
        std::ifstream lines(log);
        std::cout << lines.rdbuf();
    }
    unlink(log);

    TypeTables& types = GetTypeTables();
    StatementTables& tables = GetStatementTables();
    // The language takes an empty file (or one of comments alone) as one that
    // declares nothing; a check of it has nothing to check, so it says so
    // and fails rather than pass in silence.
    bool declares = types.GetEnumTypeCount() > 0 || types.GetTagTypeCount() > 1;
    for (int32_t k = 0; k < 4 && !declares; ++k) declares = tables.Get(k, 0) != nullptr;
    if (ok && !declares) {
        std::cerr << "quillon_check: " << argv[1] << " declares nothing\n";
        return 1;
    }
    for (int32_t e = 0; e < types.GetEnumTypeCount(); ++e) {
        std::cout << "enum " << TypeName(kParamEnum, e) << " {";
        std::string value;
        for (int32_t v = 0; types.GetEnumValueName(e, v, value); ++v) std::cout << (v ? ", \"" : " \"") << value << '"';
        std::cout << " }\n";
    }
    for (int32_t t = 1; t < types.GetTagTypeCount(); ++t) {
        const TagType* tag = types.GetTagType(t);
        std::cout << "tag " << tag->name;
        int32_t root;
        types.GetRootTagType(t, root);
        if (root != t) std::cout << " (family " << types.GetTagType(root)->name << ")";
        std::cout << '\n';
    }
    static const char* kinds[] = {"event", "bool", "void", "query"};
    for (int32_t k = 0; k < 4; ++k)
        for (uint32_t r = 0; const StatementDesc* s = tables.Get(k, r); ++r) {
            std::cout << kinds[k];
            if (k == kQuery) {
                const QueryDesc* q = tables.GetQuery(r);
                std::cout << ' ' << TypeName(q->returnType, q->returnRow);
            }
            std::cout << ' ' << s->name << '(';
            PrintParams(*s);
            std::cout << ") \"" << s->description << "\"\n";
        }
    if (argc >= 3) {
        if (argc == 4) {
            std::ifstream compiled(argv[3], std::ios::binary);
            if (!GetScript().ReadCompiled(compiled)) {
                std::cerr << "quillon_check: " << argv[3] << " is not a compiled script of these definitions\n";
                return 1;
            }
        }
        std::ifstream script(argv[2], std::ios::binary);
        if (!GetScript().Load(script)) {
            std::cerr << "quillon_check: " << argv[2] << " is not a script of these definitions\n";
            return 1;
        }
        std::cout << "\n";
        GetScript().WriteSummary(std::cout);
    }
    return ok ? 0 : 1;
}
