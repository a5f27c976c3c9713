// Reads one script-definition file into the type tables and the statement
// tables. Each declaration is checked when the parser completes it; every
// problem is one line "Error in <path> line <n>: <message>" in the log, and
// reading goes on. Only a syntax error (or the parser's stack running out)
// ends the reading early. A NUL byte in what it read makes the load fail,
// with one line for the first. Definitions accumulate: a second file adds to the
// first, and nothing here empties a table.
//
// The log is created (or truncated) by the first error of a load and left
// alone by a load without errors. It is opened without following a symbolic
// link, since it lies in whatever folder the host runs in.
//
// One load runs at a time, on the caller's thread.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <optional>
#include <string>

#include "quillon/StatementTables.h"

namespace quillon {

class TypeTables;

class DefinitionLoader {
public:
    // The path as the host gives it (a Windows-form path is mapped); logging
    // is on exactly when a log file name is given.
    DefinitionLoader(std::string path, std::optional<std::string> logFile);
    // Into other tables than the library's own (tests).
    DefinitionLoader(std::string path, std::optional<std::string> logFile, TypeTables& types,
                     StatementTables& statements);
    ~DefinitionLoader();
    DefinitionLoader(const DefinitionLoader&) = delete;
    DefinitionLoader& operator=(const DefinitionLoader&) = delete;

    // True when the file was read without any error.
    bool Load();
    // The same over a stream in place of the file (tests and fuzzing).
    bool LoadFrom(std::istream& in);

    void ReportError(const std::string& message);

    // ---- the parser's actions, in the order the grammar completes them
    void BeginEnumType(const std::string& name);
    void AddEnumValue(const std::string& value);
    void EndEnumType();
    void DeclareTagType(const std::string& name, const std::string* base);
    void SetStatementKind(int32_t kind, int32_t queryReturn = -1);
    void SetQueryReturnType(const std::string& typeName);
    // A default of none is nullptr; the word is as ParamDesc stores it.
    void AddParameter(int32_t type, const std::string& name, const uint32_t* defaultValue);
    void AddNamedParameter(const std::string& typeName, const std::string& name, const std::string* defaultText);
    void EndStatement(const std::string& name, const std::string& description);

    // ---- the scanner's side
    // The next bytes of the input; 0 at its end or once the stream failed.
    size_t ReadInput(char* buffer, size_t size);
    void NextLine() { ++line_; }
    int32_t Line() const { return line_; }
    // A copy of an identifier or string literal, kept until the load ends.
    const std::string* Keep(const char* text, size_t length);

    // Runs the scanner alone over the stream and returns the token count; a
    // listing, when asked for, gets one line per token: its name, its value
    // and the line it ended on ("INTEGER 12 @3").
    static int64_t ScanOnly(std::istream& in, std::string* listing);

    // Where tests watch: the action log (when set) gets one line per action.
    void SetTrace(std::string* trace) { trace_ = trace; }

private:
    bool Run(std::istream& in);
    void Trace(const std::string& line);
    bool CheckDescription(const std::string& description, size_t paramCount);
    StatementDesc& InProgress();

    TypeTables& types_;
    StatementTables& statements_;
    std::string path_;
    bool logging_;
    std::string logFile_;
    int logFd_ = -1;
    bool errorReported_ = false;
    int32_t line_ = 1;
    // The input's line count and the line of its first NUL byte (0: none).
    int32_t rawLine_ = 1, nulLine_ = 0;
    std::istream* input_ = nullptr;
    std::deque<std::string> strings_;
    int32_t currentEnum_ = -1;
    int32_t kind_ = kTriggerEvent;
    StatementDesc trigger_, condition_, response_;
    QueryDesc query_;
    bool queryReturnUnknown_ = false;
    std::string* trace_ = nullptr;
};

} // namespace quillon
