// A scripted stand-in for the patch library at the link seam: each product
// key (the last part of the key path) gets a list of callbacks to make and a
// result; every call is recorded with the answers it got.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "patch/DadeVAZuzud.h"

namespace fakepatch {

struct Step {
    UINT id = 0;
    std::string text;     // the data for text ids
    int32_t number = -1;  // for 6 and 4101: the integer at the data pointer
    bool null = false;    // a null data pointer
    bool gate = false;    // not a callback: tell the test, wait for its go
};

struct Product {
    std::vector<Step> steps;
    int result = kPatchAlreadyCurrent;
};

struct Call {
    HKEY root = nullptr;
    std::string keyPath;
    DWORD flags = 99;
    void* context = nullptr;
    std::vector<uintptr_t> answers;
    std::string folder;        // the text 4109 pointed at
    std::string bufferAfter6;  // the 16 bytes of 6's buffer after the call
};

void Script(std::map<std::string, Product> products);
std::vector<Call> Calls();
// What happened, in order, with the patcher's hooks adding their own lines.
void Log(const std::string& line);
std::vector<std::string> Events();
// The worker waits at a gate until Release; WaitAtGate is true once it got there.
bool WaitAtGate(int milliseconds);
void Release();

} // namespace fakepatch
