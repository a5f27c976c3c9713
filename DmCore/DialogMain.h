// CDialogMain: the client's invisible main window (class "DmMain v4"), which
// runs the login cycle, observes the network facade, owns the tray icon and
// serves the private messages that ask for web and help pages.
#pragma once

#include "mfc/CString.h"

class CClientApp;

// Start-up's last step: makes the main window, hands it the application's
// plug-in host and command line and creates it from its template; its
// initialisation runs the whole login cycle, so this returns when the user
// quits. True when the main window could be made.
bool CreateMainWindow(CClientApp& app);
