// Dialog data exchange lives with the class library's dialogs (platform/mfc);
// the widget library's dialogs use the same one.
#pragma once

#include "mfc/CDataExchange.h"
