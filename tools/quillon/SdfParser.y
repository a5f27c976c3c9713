%{
// The definition language's grammar. Each action runs when its production is
// reduced; a production ending in ";" reduces without reading further, a
// parameter without a default once the "," or ")" after it is read. The
// loader relies on that order (the kind before the parameters, the name and
// description last) and on the line each action sees.
#include <cstring>
#include <string>

#include "quillon/DefinitionLoader.h"
%}

%code requires {
#include <cstdint>
#include <string>
namespace quillon { class DefinitionLoader; }
typedef void* yyscan_t;
}

%code {
int SdfScan(SDFSTYPE* value, yyscan_t scanner);
static int sdflex(SDFSTYPE* value, quillon::DefinitionLoader&, yyscan_t scanner) { return SdfScan(value, scanner); }
static void sdferror(quillon::DefinitionLoader& loader, yyscan_t, const char* message)
{
    // Bison's word for a stack that cannot grow.
    loader.ReportError(std::strcmp(message, "memory exhausted") == 0 ? "yacc stack overflow" : message);
}
}

%define api.pure full
%define api.prefix {sdf}
%lex-param {quillon::DefinitionLoader& loader} {yyscan_t scanner}
%parse-param {quillon::DefinitionLoader& loader} {yyscan_t scanner}

%union {
    int32_t integer;
    float number;
    int32_t boolean;
    const std::string* text;
}

%token KW_BOOL KW_ENUM KW_EVENT KW_FLOAT KW_INT KW_QUERY KW_STRING KW_TAG KW_VOID
%token <boolean> BOOLEAN_LITERAL
%token <text> IDENTIFIER STRING_LITERAL
%token <integer> INTEGER_LITERAL
%token <number> NUMBER_LITERAL

%%

definition_file
    : %empty
    | declaration_list
    ;

declaration_list
    : declaration
    | declaration_list declaration
    ;

declaration
    : enum_declaration
    | tag_declaration
    | statement_kind IDENTIFIER '(' ')' STRING_LITERAL ';' { loader.EndStatement(*$2, *$5); }
    | statement_kind IDENTIFIER '(' parameter_list ')' STRING_LITERAL ';' { loader.EndStatement(*$2, *$6); }
    ;

enum_declaration
    : KW_ENUM enum_name '{' enum_values '}' ';' { loader.EndEnumType(); }
    ;

enum_name
    : IDENTIFIER { loader.BeginEnumType(*$1); }
    ;

enum_values
    : STRING_LITERAL { loader.AddEnumValue(*$1); }
    | enum_values ',' STRING_LITERAL { loader.AddEnumValue(*$3); }
    ;

tag_declaration
    : KW_TAG IDENTIFIER ';' { loader.DeclareTagType(*$2, nullptr); }
    | KW_TAG IDENTIFIER ':' IDENTIFIER ';' { loader.DeclareTagType(*$2, $4); }
    ;

statement_kind
    : KW_EVENT { loader.SetStatementKind(0); }
    | KW_BOOL { loader.SetStatementKind(1); }
    | KW_VOID { loader.SetStatementKind(2); }
    | KW_QUERY KW_BOOL { loader.SetStatementKind(3, 0); }
    | KW_QUERY KW_INT { loader.SetStatementKind(3, 1); }
    | KW_QUERY KW_FLOAT { loader.SetStatementKind(3, 2); }
    | KW_QUERY KW_STRING { loader.SetStatementKind(3, 3); }
    | KW_QUERY IDENTIFIER { loader.SetStatementKind(3); loader.SetQueryReturnType(*$2); }
    ;

parameter_list
    : parameter
    | parameter_list ',' parameter
    ;

parameter
    : KW_BOOL IDENTIFIER { loader.AddParameter(0, *$2, nullptr); }
    | KW_BOOL IDENTIFIER '=' BOOLEAN_LITERAL { uint32_t v = uint32_t($4); loader.AddParameter(0, *$2, &v); }
    | KW_INT IDENTIFIER { loader.AddParameter(1, *$2, nullptr); }
    | KW_INT IDENTIFIER '=' INTEGER_LITERAL { uint32_t v = uint32_t($4); loader.AddParameter(1, *$2, &v); }
    | KW_FLOAT IDENTIFIER { loader.AddParameter(2, *$2, nullptr); }
    | KW_FLOAT IDENTIFIER '=' NUMBER_LITERAL
        { uint32_t v; std::memcpy(&v, &$4, 4); loader.AddParameter(2, *$2, &v); }
    | KW_STRING IDENTIFIER { loader.AddParameter(3, *$2, nullptr); }
    | KW_STRING IDENTIFIER '=' STRING_LITERAL { uint32_t v = 0; loader.AddParameter(3, *$2, &v); }
    | IDENTIFIER IDENTIFIER { loader.AddNamedParameter(*$1, *$2, nullptr); }
    | IDENTIFIER IDENTIFIER '=' STRING_LITERAL { loader.AddNamedParameter(*$1, *$2, $4); }
    ;

%%
