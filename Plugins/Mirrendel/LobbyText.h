// Small helpers the lobby's windows share for the facade's messages: a
// message text as a std::string, a message as its class (null when it is
// another), a text in lower case, and texts to and from the components' BSTRs.
#pragma once

#include <cctype>
#include <string>

#include "Ossary/CMessage.h"
#include "com/Com.h"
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

// A text handed to a component for the length of one call.
struct BstrArg {
    explicit BstrArg(const std::string& text) : b(com::AllocBstrFromAnsi(text.c_str())) {}
    ~BstrArg() { SysFreeString(b); }
    BstrArg(const BstrArg&) = delete;
    BstrArg& operator=(const BstrArg&) = delete;
    operator BSTR() const { return b; }
    BSTR b;
};

// A text a component gave: read and freed.
inline std::string TakeBstr(BSTR b)
{
    std::string s = b ? com::AnsiFromBstr(b) : std::string();
    SysFreeString(b);
    return s;
}

} // namespace mirrendel
