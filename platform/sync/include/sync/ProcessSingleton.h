// One object of T for the whole process, whichever module asks.
//
// Our platform modules are static libraries that several shared libraries
// and the program link in, so a plain function-local static would exist once
// per module. A function-local static of a function template has vague
// linkage and is bound process-wide as a unique object, so every copy of the
// code reaches the same instance. T must have external linkage (no anonymous
// namespace) and the same definition everywhere, which holds because it comes
// from one source file.
#pragma once

template <class T>
T& ProcessSingleton()
{
    static T instance;
    return instance;
}
