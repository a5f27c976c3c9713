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
    CoInitialize(nullptr);
    const int code = CLauncher::Main(argc, argv, host, services);
    CoUninitialize();
    // The configuration component keeps its class objects until the static
    // destructors run, and their release uses statics of the component that
    // are gone by then. The launcher holds nothing that needs those
    // destructors (its files are written as it goes), so it leaves without
    // them.
    std::fflush(nullptr);
    std::_Exit(code);
}
