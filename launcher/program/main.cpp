// Sentrel: the dedicated-server launcher.
#include "launcher/CLauncher.h"
#include "launcher/RealServices.h"

#include "com/Com.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    TerminalHost host;
    RealServices services;
    // Main runs between the two COM calls, and its code is kept until CoUninitialize is done.
    CoInitialize(nullptr);
    const int code = CLauncher::Main(argc, argv, host, services);
    CoUninitialize();
    return code;
}
