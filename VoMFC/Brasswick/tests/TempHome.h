// A temporary CORVANE_HOME for one test.
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

struct TempHome {
    std::string path;
    TempHome()
    {
        char tmpl[] = "/tmp/corvane-brasswick-XXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "/tmp";
        setenv("CORVANE_HOME", path.c_str(), 1);
    }
    ~TempHome()
    {
        std::string cmd = "rm -rf '" + path + "'";
        (void)std::system(cmd.c_str());
    }
};
