// The program's resource script: its dialog templates, registered for the
// program's module once before its first window (RegisterVantorResources is
// idempotent).
#pragma once

#include "win/WindowClass.h"

constexpr unsigned IDD_SPLASH = 140;

void RegisterVantorResources();
