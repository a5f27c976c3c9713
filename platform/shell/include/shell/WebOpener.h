// The one way the client and its plug-ins open a web address in the desktop's
// browser: only "http://" and "https://" addresses without control
// characters, handed to the desktop's opener ("xdg-open") as one argument of
// an argument vector, never through a shell. Anything else (a program,
// another scheme, from a downloaded text or a plug-in) is refused; a file of
// this computer is opened by its own call (OpenFileInViewer).
#pragma once

#include <functional>
#include <string>

namespace shell {

// True when the address may be opened.
bool IsWebAddress(const char* address);
// False when refused or when the opener could not be started.
bool OpenWebAddress(const char* address);

// The "mailto:" address of an e-mail address, its characters outside
// letters, digits and "@._-+" percent-encoded; empty for an empty address
// or one holding "?", "&" or control characters (no headers slip in).
std::string MailtoAddress(const char* email);
// Opens MailtoAddress(email) the same way; false when refused.
bool OpenMailAddress(const char* email);

// Opens a file of this computer in the desktop's viewer for its type: its
// absolute path handed to the desktop's opener ("xdg-open") as one argument
// of an argument vector, never through a shell, not waited for. 0, or the
// errno of a start that failed (ENOENT: no opener installed).
int OpenFileInViewer(const std::string& path);

// How the address is handed on: the program and its one argument. Tests put
// a recorder here; an empty one restores the default (run without a shell,
// reaped in the background).
using WebLauncher = std::function<bool(const std::string& program, const std::string& argument)>;
void SetWebLauncher(WebLauncher launcher);

} // namespace shell
