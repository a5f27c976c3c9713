#include "FriendsPlugin/StatusKeys.h"

CString StatusMenuKey(uint32_t status)
{
    static constexpr const char* kKeys[13] = {
        "MenuUserStatusOnline",         "MenuUserStatusBRB",        "MenuUserStatusAway",
        "MenuUserStatusSessionCanJoin", "MenuUserStatusSessionCantJoin", "MenuUserStatusPage",
        "MenuUserStatusChat",           "MenuUserStatusUnknown",    "MenuUserStatusFile",
        "MenuUserStatusSystemPage",     "MenuUserStatusOffline",    "MenuUserStatusInvisible",
        "MenuUserStatusCoreOnline",
    };
    if (status >= 1000000 && status <= 1999999) return CString("MenuUserStatusPlaying");
    if (status >= 1 && status <= 13) return CString(kKeys[status - 1]);
    return CString("MenuUserStatusUnknown");
}
