// corvane_rc <script> <output.cpp> <function>: compiles a module's resource
// script (ResourceScript.h) into C++ at build time.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "ResourceScript.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: corvane_rc <script.rc> <output.cpp> <function>\n");
        return 2;
    }
    const std::string script = argv[1];
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read the script\n", script.c_str());
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t slash = script.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : script.substr(0, slash);
    std::string out, error;
    if (!rc::Compile(text, script, folder, argv[3], &out, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Written through a temporary file, so a failed build leaves no half file.
    const std::string target = argv[2], temporary = target + ".tmp";
    {
        std::ofstream o(temporary, std::ios::binary);
        o << out;
        if (!o.flush()) {
            std::fprintf(stderr, "%s: cannot write\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write\n", target.c_str());
        return 1;
    }
    return 0;
}
