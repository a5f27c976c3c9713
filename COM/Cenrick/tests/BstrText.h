// BSTR arguments and results for the component's tests.
#pragma once

#include <string>

#include "com/Com.h"

namespace testbstr {

// An owned BSTR for one call's argument; null stays null.
struct B {
    explicit B(const char* text) : b(text ? com::AllocBstrFromAnsi(text) : nullptr) {}
    explicit B(const std::string& text) : B(text.c_str()) {}
    ~B() { SysFreeString(b); }
    B(const B&) = delete;
    B& operator=(const B&) = delete;
    operator BSTR() const { return b; }
    BSTR b;
};

// The text of a returned BSTR, which is freed.
inline std::string Take(BSTR b)
{
    std::string s = com::AnsiFromBstr(b);
    SysFreeString(b);
    return s;
}

} // namespace testbstr
