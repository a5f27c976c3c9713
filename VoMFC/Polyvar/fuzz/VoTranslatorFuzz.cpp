// Reads an arbitrary language file and looks a few keys up in every language
// it lists: nothing may crash or read past the end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "Polyvar/VoTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int fd = memfd_create("language", 0);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    VoTranslator t;
    t.VoInit(path.c_str(), '.');
    CStringList names;
    t.EnumLanguages(names);
    for (POSITION p = names.GetHeadPosition(); p;) {
        t.SetLanguage(names.GetNext(p));
        t.Lookup("a.b");
        t.Lookup("DialogSession.Messages.GameStartingSeconds");
        t.Lookup("");
    }
    close(fd);
    return 0;
}
