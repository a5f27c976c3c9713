// The text key of a friend's state number, which the plug-in's windows put
// after "DialogFriends.UserMenu." and translate. 1 to 13 are the service's
// states; 1000000 to 1999999 is a friend in an open arena's game session
// (game id + 1000000); every other number is unknown.
#pragma once

#include <cstdint>

#include "mfc/CString.h"

CString StatusMenuKey(uint32_t status);
