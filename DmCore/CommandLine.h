// The client's command lines: split into switch tokens at '+' and '-'.
//
// A token starts with '+' or '-'. A '-' token (a plug-in switch with its
// arguments) runs to the next '-'; a '+' token (an account switch such as
// "+user") to the next '+' or '-'. Each token has one quote pair: the first
// double quote at or after its start (for the first token, the first of the
// whole text) and the next one; a '+' or '-' between them ends nothing, and a
// quote left open fails the whole split. Text before the first switch (the
// program's own path) is skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace client {

// False, with no tokens, when the text holds no '+' or '-' or a quote pair
// is left open; else at least one token.
bool SplitCommandLine(std::string_view text, std::vector<std::string>& tokens);

// The text after a token's first character up to its first blank (the rest
// of the token when it has none).
std::string TokenName(std::string_view token);
// What follows the token's first blank, blanks removed at both ends; empty
// when it has no blank.
std::string TokenArguments(std::string_view token);

// Whether a command line handed over by another process may be processed: a
// "+pswd" switch needs a "+user" switch beside it, so that a hand-off cannot
// log the session in with a password alone. (A line that does not split has
// no switch that would be handled.)
bool HandOffLineAcceptable(std::string_view text);

// The running program's own file (/proc/self/exe); the fallback when it
// cannot be read.
std::string ProgramHostPath(const char* fallback);
// A host path in the client's Windows form: "C:" before it, backslashes.
std::string WindowsProgramPath(const std::string& host);
// The command line the client is given: the program's path in double quotes,
// then each argument, in double quotes (its quotes escaped) when it holds a
// blank or a quote.
std::string ProgramCommandLine(const std::string& host, const std::vector<std::string>& arguments);

} // namespace client
