// The command line: the input's zero-separated words (at most 16) as the
// argument words. The launcher must end with one of its exit codes, never
// crash or read past a word, and never contact anything: the services here
// have nothing to give.
#include "launcher/CLauncher.h"

#include <cstdlib>
#include <cstring>

namespace {
// Time moves only by Sleep, so waits cost nothing and runs repeat exactly; the stop signal is up
// from the first question, so a main loop reached by some input would not go on running.
class Host : public LauncherHost {
public:
    void Print(const std::string& t) override { out += t; }
    int64_t NowMs() override { return now; }
    void Sleep(int ms) override { now += ms; }
    void Pause() override {}
    bool StopSignalled() override { return true; }
    std::string out;
    int64_t now = 0;
};
// The answers are fixed: RegistryNumber's 1 turns on local files, Environment gives a profile root
// that holds no files, and whatever would download something or look up a program reports failure.
class Services : public LauncherServices {
public:
    std::string RegistryText(const std::string&, const std::string&) override { return {}; }
    uint32_t RegistryNumber(const std::string&, const std::string&) override { return 1; }
    bool Environment(const char*, std::string& v) override
    {
        v = "/nonexistent/sentrel-fuzz";
        return true;
    }
    bool Download(const std::string&, const std::string&) override { return false; }
    std::string PrivateAddress() override { return "192.168.0.2"; }
    std::vector<std::string> InterfaceAddresses() override { return {"127.0.0.1"}; }
    bool DownloadCatalogue() override { return false; }
    int32_t IsGameInstalled(const std::string&, bool& i) override
    {
        i = false;
        return 0;
    }
    bool ExtendedExePath(const std::string&, std::string&) override { return false; }
    bool FindVersions(const std::string&, const std::string&, const std::string&, std::string&, std::string&) override
    {
        return false;
    }
    bool ConfigComponents() override { return false; }
    void SetRealIP(const std::string&) override {}
    bool DownloadWebFile(const std::string&, const std::string&) override { return false; }
    bool GameConfig(const std::string&, const std::string&, GameConfigAnswer&) override { return false; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192) return 0;
    std::vector<std::string> words{"Sentrel"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    // The last word has no zero after it, so it is added here, even when empty: an empty input
    // gives one empty argument.
    words.push_back(word);
    // 17 is the program name and 16 arguments.
    if (words.size() > 17) words.resize(17);
    std::vector<char*> argv;
    // The pointers lead into the strings' own buffers, which Main may overwrite, as it does with a
    // password word; words must not grow after this.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Host host;
    Services services;
    const int code = CLauncher::Main(int(words.size()), argv.data(), host, services);
    if (code != 0 && code != 60 && code != 61 && code != 70 && code != 72) std::abort();
    // Matches at position 0 only: the banner comes first whatever the arguments.
    if (host.out.rfind("\nSentrel v1.4.2", 0) != 0) std::abort();
    return 0;
}
