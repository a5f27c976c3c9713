// A temporary CORVANE_HOME for one test.
#pragma once

#include "testsupport/TempFolder.h"

using TempHome = testsupport::TempHome;
