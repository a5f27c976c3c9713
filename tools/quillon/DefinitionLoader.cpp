/*
 * Drives the generated scanner and parser over a definition file and turns the parser's callbacks
 * into rows of the type and statement tables. The scanner pulls bytes through ReadInput and stores
 * token texts with Keep; the parser then calls the declaration methods, which look up types
 * declared earlier and report what does not fit. A statement is gathered in a descriptor for its
 * kind, parameter by parameter, and enters its table only in EndStatement. ReportError marks the
 * load as failed whether or not a log is kept. Rows added before or after an error stay in the
 * tables.
 */
#include "quillon/DefinitionLoader.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <new>

#include "core/PathMapper.h"
#include "quillon/NumberText.h"
#include "quillon/TypeTables.h"

#include "SdfParser.hpp"

// These belong to the generated scanner and live in the global namespace, so they are declared
// before quillon is opened.
int sdflex_init_extra(quillon::DefinitionLoader* loader, yyscan_t* scanner);
int sdflex_destroy(yyscan_t scanner);
int SdfScan(SDFSTYPE* value, yyscan_t scanner);

namespace quillon {

DefinitionLoader::DefinitionLoader(std::string path, std::optional<std::string> logFile)
    : DefinitionLoader(std::move(path), std::move(logFile), GetTypeTables(), GetStatementTables())
{
}

// The tables are held by reference and must outlive the loader.
DefinitionLoader::DefinitionLoader(std::string path, std::optional<std::string> logFile, TypeTables& types,
                                   StatementTables& statements)
    : types_(types),
      statements_(statements),
      path_(std::move(path)),
      logging_(logFile.has_value()),
      logFile_(logFile.value_or(std::string()))
{
}

DefinitionLoader::~DefinitionLoader()
{
    // A load closes its own log; this covers an error reported outside of one.
    if (logFd_ >= 0) ::close(logFd_);
}

void DefinitionLoader::Trace(const std::string& line)
{
    if (trace_) *trace_ += line + "\n";
}

void DefinitionLoader::ReportError(const std::string& message)
{
    // Set before the logging check, so a load without a log still returns false on an error.
    errorReported_ = true;
    if (trace_) Trace("error " + std::to_string(line_) + ": " + message);
    if (!logging_) return;
    // The file stays open for the rest of the load. O_TRUNC therefore drops the previous load's
    // log once, and later errors follow the first.
    if (logFd_ < 0) {
        // A link planted where the log goes is not followed.
        logFd_ = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (logFd_ < 0) {
            // A log that cannot be opened is not tried again by this loader, not even in a later
            // load.
            logging_ = false;
            return;
        }
    }
    const std::string text = "Error in " + path_ + " line " + std::to_string(line_) + ": " + message + "\n";
    // write may take only part of the text, so the rest is offered again. A failed write drops the
    // remainder of this message only; the load fails regardless.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(logFd_, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
}

bool DefinitionLoader::Load()
{
    std::ifstream in(core::ToHostPath(path_), std::ios::binary);
    if (!in) {
        // LoadFrom is not reached on this path, so its resets of the error flag and the line are
        // made here.
        errorReported_ = false;
        line_ = 1;
        ReportError("File could not be opened.");
        if (logFd_ >= 0) ::close(logFd_);
        logFd_ = -1;
        return false;
    }
    return LoadFrom(in);
}

bool DefinitionLoader::LoadFrom(std::istream& in)
{
    errorReported_ = false;
    line_ = 1;
    currentEnum_ = -1;
    // A syntax error can end a load between a parameter and EndStatement. Without these clears,
    // the leftover parameters would join the first statement of the same kind in the next load.
    trigger_.params.clear();
    condition_.params.clear();
    response_.params.clear();
    query_.params.clear();
    queryReturnUnknown_ = false;
    rawLine_ = 1;
    nulLine_ = 0;
    // Run's result is not needed: its failures go through ReportError, which the return value
    // below reflects.
    Run(in);
    if (nulLine_ != 0) {
        // The scanner skips a NUL like any stray character, but no file
        // written by hand holds one: it is damage, named once (by its line)
        // and the load fails, while the declarations around it stay read.
        line_ = nulLine_;
        ReportError("File holds a NUL byte; it is not a text file.");
    }
    // The parser holds pointers into strings_ while it runs, so they are released only after Run.
    strings_.clear();
    input_ = nullptr;
    if (logFd_ >= 0) ::close(logFd_);
    logFd_ = -1;
    return !errorReported_;
}

// A true result means only that the parser was run and the scanner freed, not that the input was
// free of errors.
bool DefinitionLoader::Run(std::istream& in)
{
    input_ = &in;
    yyscan_t scanner = nullptr;
    if (sdflex_init_extra(this, &scanner) != 0) {
        ReportError("out of memory");
        return false;
    }
    try {
        // The catch keeps an allocation failure inside this method, so that the scanner is
        // destroyed on that path as well.
        sdfparse(*this, scanner);
    } catch (const std::bad_alloc&) {
        ReportError("out of memory");
    }
    sdflex_destroy(scanner);
    return true;
}

int64_t DefinitionLoader::ScanOnly(std::istream& in, std::string* listing)
{
    // Local tables and a loader without a log keep the scan away from the library's own tables.
    TypeTables types;
    StatementTables statements(types);
    DefinitionLoader loader("", std::nullopt, types, statements);
    loader.input_ = &in;
    yyscan_t scanner = nullptr;
    // -1 stands for running out of memory, here and in the catch below; an empty input gives 0.
    if (sdflex_init_extra(&loader, &scanner) != 0) return -1;
    int64_t count = 0;
    SDFSTYPE value{};
    try {
    for (int token; (token = SdfScan(&value, scanner)) != 0; ++count) {
        // Dropping the texts leaves value.text dangling, which is harmless only because this
        // branch never reads it. The cap keeps a long scan from holding each identifier it has
        // met.
        if (!listing) {
            // Identifiers and strings are kept only for the parse.
            if (loader.strings_.size() > 4096) loader.strings_.clear();
            continue;
        }
        std::string line;
        switch (token) {
        case KW_BOOL: line = "bool"; break;
        case KW_ENUM: line = "enum"; break;
        case KW_EVENT: line = "event"; break;
        case KW_FLOAT: line = "float"; break;
        case KW_INT: line = "int"; break;
        case KW_QUERY: line = "query"; break;
        case KW_STRING: line = "string"; break;
        case KW_TAG: line = "tag"; break;
        case KW_VOID: line = "void"; break;
        case BOOLEAN_LITERAL: line = "BOOLEAN " + std::to_string(value.boolean); break;
        case IDENTIFIER: line = "IDENTIFIER " + *value.text; break;
        case STRING_LITERAL: line = "STRING " + *value.text; break;
        case INTEGER_LITERAL: line = "INTEGER " + std::to_string(value.integer); break;
        case NUMBER_LITERAL: line = "NUMBER " + FormatG(value.number); break;
        // The remaining tokens are single characters whose token number is the character code, so
        // a brace is listed as itself.
        default: line = std::string(1, char(token)); break;
        }
        *listing += line + " @" + std::to_string(loader.line_) + "\n";
    }
    } catch (const std::bad_alloc&) {
        count = -1;
    }
    sdflex_destroy(scanner);
    return count;
}

size_t DefinitionLoader::ReadInput(char* buffer, size_t size)
{
    // A short read sets the stream's fail state, so the next call stops here and returns the 0
    // that means end of input.
    if (!input_ || !*input_) return 0;
    input_->read(buffer, static_cast<std::streamsize>(size));
    const size_t got = static_cast<size_t>(input_->gcount());
    // The file's own lines, apart from the scanner's, place the first NUL.
    for (size_t i = 0; i < got && nulLine_ == 0; ++i) {
        if (buffer[i] == '\n') ++rawLine_;
        else if (buffer[i] == '\0') nulLine_ = rawLine_;
    }
    return got;
}

const std::string* DefinitionLoader::Keep(const char* text, size_t length)
{
    // A deque does not move its elements when it grows at the end, so pointers handed out earlier
    // stay valid; a vector would break them.
    strings_.emplace_back(text, length);
    return &strings_.back();
}

// ---- enumerated and tag types ----------------------------------------------------------------

void DefinitionLoader::BeginEnumType(const std::string& name)
{
    if (trace_) Trace("BeginEnumType " + name);
    if (!types_.AddEnumType(name, currentEnum_)) {
        ReportError("Type name is already in use.");
        // With -1, AddEnumValue and EndEnumType pass over the body of the refused type, so a name
        // in use costs one error and not one for each value.
        currentEnum_ = -1;
    }
}

void DefinitionLoader::AddEnumValue(const std::string& value)
{
    if (trace_) Trace("AddEnumValue " + value);
    if (currentEnum_ == -1) return;
    if (!types_.AddEnumValue(currentEnum_, value)) ReportError("Enumerated type value is already in use.");
}

void DefinitionLoader::EndEnumType()
{
    if (trace_) Trace("EndEnumType");
    TypeTables& types = types_;
    std::string first;
    // A missing value at index 0 means the type is empty. Removing the last type hits the right
    // one because the type being declared is the latest added.
    if (currentEnum_ != -1 && !types.GetEnumValueName(currentEnum_, 0, first)) {
        ReportError("Enumerated type must declare at least one value.");
        types.RemoveLastEnumType();
    }
    currentEnum_ = -1;
}

void DefinitionLoader::DeclareTagType(const std::string& name, const std::string* base)
{
    if (trace_) Trace("DeclareTagType " + name + (base ? " : " + *base : std::string()));
    TypeTables& types = types_;
    // Group is refused both as a name and as a base, before any table is touched.
    if (name == "Group") {
        ReportError("Built-in type Group cannot be redeclared.");
        return;
    }
    int32_t baseRow = -1;
    if (base) {
        if (*base == "Group") {
            ReportError("Built-in type Group cannot be used as a base type.");
            return;
        }
        // The base must already be declared, earlier in this file or by a previous load. Without a
        // base, baseRow stays -1.
        if (!types.FindTagType(*base, baseRow)) {
            ReportError("Base tag type not found.");
            return;
        }
    }
    if (!types.AddTagType(name, baseRow)) ReportError("Type name is already in use.");
}

// ---- statements ----------------------------------------------------------------

StatementDesc& DefinitionLoader::InProgress()
{
    // Each kind has its own descriptor. Any other kind falls to the query, so kind_ must be set
    // before the first parameter arrives.
    switch (kind_) {
    case kTriggerEvent: return trigger_;
    case kCondition: return condition_;
    case kResponse: return response_;
    default: return query_;
    }
}

void DefinitionLoader::SetStatementKind(int32_t kind, int32_t queryReturn)
{
    if (trace_) Trace("SetStatementKind " + std::to_string(kind) + (queryReturn >= 0 ? " " + std::to_string(queryReturn) : ""));
    kind_ = kind;
    // Only a built-in return type comes this way, and it has no table row. A named type leaves
    // queryReturn at -1 and is resolved by SetQueryReturnType.
    if (kind == kQuery && queryReturn >= 0) {
        query_.returnType = queryReturn;
        query_.returnRow = -1;
    }
}

void DefinitionLoader::SetQueryReturnType(const std::string& typeName)
{
    if (trace_) Trace("SetQueryReturnType " + typeName);
    const TypeTables& types = types_;
    int32_t row;
    // Enumerated types are looked up before tag types, the same order AddNamedParameter uses.
    if (types.FindEnumType(typeName, row)) {
        query_.returnType = kParamEnum;
        query_.returnRow = row;
    } else if (types.FindTagType(typeName, row)) {
        query_.returnType = kParamTag;
        query_.returnRow = row;
    } else {
        ReportError("Unrecognized query return type.");
        // returnType still holds an earlier value here, so the flag is what keeps EndStatement
        // from adding the query with it.
        queryReturnUnknown_ = true;
    }
}

void DefinitionLoader::AddParameter(int32_t type, const std::string& name, const uint32_t* defaultValue)
{
    if (trace_) Trace("AddParameter " + std::to_string(type) + " " + name + (defaultValue ? " =" : ""));
    ParamDesc p;
    p.type = type;
    p.name = name;
    if (defaultValue) {
        if (type == kParamString) {
            // Only the default is refused. The parameter is still added below, so the positions
            // that the description refers to stay right.
            ReportError("String parameters should not supply default values.");
        } else {
            p.hasDefault = true;
            // A Boolean counts only by its low byte: 0x101 is stored as 1.
            p.defaultValue = type == kParamBoolean ? (*defaultValue & 0xFF) : *defaultValue;
        }
    }
    InProgress().params.push_back(p);
}

void DefinitionLoader::AddNamedParameter(const std::string& typeName, const std::string& name,
                                         const std::string* defaultText)
{
    if (trace_) Trace("AddNamedParameter " + typeName + " " + name + (defaultText ? " = " + *defaultText : std::string()));
    const TypeTables& types = types_;
    ParamDesc p;
    p.name = name;
    int32_t row;
    if (types.FindEnumType(typeName, row)) {
        p.type = kParamEnum;
        p.typeRow = row;
        if (defaultText) {
            int32_t index;
            if (types.FindEnumValue(row, *defaultText, index)) {
                p.hasDefault = true;
                // The default is stored as the value's index within its type, not as its text.
                p.defaultValue = static_cast<uint32_t>(index);
            } else {
                ReportError("Unrecognized enumerated value as default parameter.");
            }
        }
    } else if (types.FindTagType(typeName, row)) {
        p.type = kParamTag;
        p.typeRow = row;
        if (defaultText) ReportError("Tag type parameters should not supply default values.");
    } else {
        ReportError("Unrecognized parameter type.");
        // A parameter of unknown type is not added, so the later ones move down one position and
        // CheckDescription sees a smaller count.
        return;
    }
    InProgress().params.push_back(p);
}

// Checks that each percent sign followed by digits names a parameter, counted from 0. With two
// parameters "%0 hits %1" passes and "%2" fails. In "%%1" the second sign ends the first, so the 1
// is plain text. The first bad reference ends the check, giving one error for the whole
// description.
bool DefinitionLoader::CheckDescription(const std::string& description, size_t paramCount)
{
    enum { Normal, Percent, Number } state = Normal;
    std::string number;
    auto endNumber = [&] {
        const uint64_t n = std::stoull(number);
        if (paramCount == 0 || n >= paramCount) {
            ReportError("Statement description references an unknown parameter.");
            return false;
        }
        return true;
    };
    for (size_t i = 0; i < description.size();) {
        const char ch = description[i];
        const bool digit = ch >= '0' && ch <= '9';
        switch (state) {
        case Normal:
            if (ch == '%') state = Percent;
            ++i;
            break;
        case Percent:
            if (digit) {
                number.assign(1, ch);
                state = Number;
            } else {
                state = Normal;
            }
            ++i;
            break;
        case Number:
            // Nine digits at most, 999999999, so stoull cannot overflow and throw.
            if (digit && number.size() < 9) {
                number += ch;
                ++i;
                break;
            }
            // The character that ended the number is read again as normal.
            if (!endNumber()) return false;
            // i is not advanced, so in "%0%1" the second sign is seen again and opens its own
            // reference.
            state = Normal;
            break;
        }
    }
    // A number at the very end has no following character to close it, so it is checked here. A
    // lone trailing percent sign is accepted.
    return state != Number || endNumber();
}

void DefinitionLoader::EndStatement(const std::string& name, const std::string& description)
{
    if (trace_) Trace("EndStatement " + name);
    StatementDesc& s = InProgress();
    // The parameters of a query with an unknown return type were still checked; only the
    // description check and the table entry are left out.
    const bool skip = kind_ == kQuery && queryReturnUnknown_;
    if (!skip) {
        s.name = name;
        s.description = description;
        if (CheckDescription(description, s.params.size())) {
            StatementTables& tables = statements_;
            switch (kind_) {
            case kTriggerEvent:
                if (!tables.AddTrigger(s)) ReportError("Trigger name is already in use.");
                break;
            case kCondition:
                if (!tables.AddCondition(s)) ReportError("Condition name is already in use.");
                break;
            case kResponse:
                if (!tables.AddResponse(s)) ReportError("Response name is already in use.");
                break;
            default:
                // query_ is passed and not s, because s is typed as the common descriptor and does
                // not show the return type.
                if (!tables.AddQuery(query_)) ReportError("Query name / return type is already in use.");
                break;
            }
        }
    }
    // Runs on each path, refused statements included, since the descriptor is used again for the
    // next statement of its kind.
    s.params.clear();
    if (kind_ == kQuery) queryReturnUnknown_ = false;
}

} // namespace quillon
