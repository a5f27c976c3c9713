// The program's resources (resources/Vantor.rc, compiled as the program
// builds): its dialog templates and the wait window's clip, registered for
// the program's module once before its first window (RegisterVantorResources
// is idempotent).
#pragma once

#include "win/WindowClass.h"

constexpr unsigned IDD_SPLASH = 140;
// The main window (208), the button bar (172) and the login dialog (325)
// are named by their own headers.

void RegisterVantorResources();
