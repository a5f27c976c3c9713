// The read-back check the node fuzz targets share: what reads must write,
// read again and write the same bytes, or the target aborts.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>

// Reads a Node from bytes; when that takes, writes it, reads the writing into
// copy and checks it writes the same bytes. False when the bytes do not read.
template <class Node>
bool NodeReadBack(const std::string& bytes, Node& copy)
{
    std::istringstream in(bytes);
    Node node;
    if (!node.Read(in)) return false;
    std::ostringstream out;
    if (!node.Write(out)) std::abort();
    std::istringstream again(out.str());
    if (!copy.Read(again)) std::abort();
    std::ostringstream out2;
    copy.Write(out2);
    if (out2.str() != out.str()) std::abort();
    return true;
}
