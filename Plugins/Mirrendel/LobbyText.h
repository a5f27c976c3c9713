// Small helpers the lobby's windows share for the facade's messages: a
// message text as a std::string, a message as its class (null when it is
// another), and a text in lower case.
#pragma once

#include <cctype>
#include <string>

#include "Ossary/CMessage.h"
#include "mfc/CString.h"

namespace mirrendel {

inline std::string S(const CString& text) { return static_cast<const char*>(text); }

template <class T>
T* As(CMessage* m)
{
    return m ? dynamic_cast<T*>(m) : nullptr;
}

inline std::string Lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace mirrendel
