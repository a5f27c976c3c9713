// The configuration component keeps one application object per process, with
// the profile folder it found first; so the tests that use it share one home.
#pragma once

#include <string>

#include "testsupport/TempFolder.h"

inline std::string SharedHome()
{
    static testsupport::TempHome home("corvane-client-start");
    return home.path;
}
