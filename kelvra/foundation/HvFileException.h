// HvFileException: the engine's exception for a file or stream that cannot be
// read. It carries no data: the thrower writes the reason to the debug log
// first. Thrown by value, caught by type.
#pragma once

class HvFileException {
public:
    virtual ~HvFileException() = default;
};
