#include "ui/OrlInputScript.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dinput/DInput.h"
#include "foundation/HvLog.h"

namespace {

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool Number(std::string_view word, int32_t& value)
{
    const char* end = word.data() + word.size();
    const auto [at, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && at == end;
}

// The DIK code of a key name as the keyboard reports it; 0 for none.
uint8_t KeyCode(std::string_view name)
{
    for (int32_t code = 1; code < 256; ++code) {
        const char* n = dinput::KeyName(static_cast<BYTE>(code));
        if (n && name == n) return static_cast<uint8_t>(code);
    }
    return 0;
}

} // namespace

bool OrlInputScript::Parse(std::string_view text, std::string& error)
{
    std::vector<Step> steps;
    int32_t lineNumber = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++lineNumber;
        const std::vector<std::string_view> w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        const auto fail = [&](const char* why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            steps_.clear();
            next_ = 0;
            return false;
        };
        Step s;
        if (!Number(w[0], s.tick) || s.tick < 0) return fail("the tick is not a number of 0 or more");
        if (w.size() >= 2 && w[1] == "mouse") {
            s.mouse = true;
            if (w.size() != 4 || !Number(w[2], s.dx) || !Number(w[3], s.dy))
                return fail("a mouse step is \"<tick> mouse <dx> <dy>\"");
        } else {
            if (w.size() != 3) return fail("a key step is \"<tick> <key name> down|up\"");
            s.key = KeyCode(w[1]);
            if (s.key == 0) return fail("unknown key name");
            if (w[2] != "down" && w[2] != "up") return fail("a key goes \"down\" or \"up\"");
            s.down = w[2] == "down";
        }
        steps.push_back(s);
    }
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.tick < b.tick; });
    steps_ = std::move(steps);
    next_ = 0;
    return true;
}

bool OrlInputScript::LoadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        HvLog::Line("OrlInputScript: cannot read ", path.c_str());
        return false;
    }
    std::string text;
    text.resize(kMaxFileBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) {
        HvLog::Line("OrlInputScript: ", path.c_str(), " refused: longer than ", int32_t{kMaxFileBytes}, " bytes");
        return false;
    }
    std::string error;
    if (!Parse(text, error)) {
        HvLog::Line("OrlInputScript: ", path.c_str(), " refused: ", error.c_str());
        return false;
    }
    dinput::ScriptedInput::Install();
    dinput::ScriptedInput::Clear();
    active_ = true;
    tick_ = 0;
    HvLog::Line("OrlInputScript: replaying ", int32_t(steps_.size()), " steps from ", path.c_str());
    return true;
}

bool OrlInputScript::LoadFromEnvironment()
{
    const char* path = std::getenv(kEnvironmentVariable);
    if (!path || !*path) return false;
    return LoadFile(path);
}

void OrlInputScript::Apply(const Step& s) const
{
    if (s.mouse) dinput::ScriptedInput::MoveMouse(s.dx, s.dy);
    else dinput::ScriptedInput::SetKey(s.key, s.down);
}

void OrlInputScript::Tick(bool playing)
{
    if (!active_ || !playing) return;
    for (; next_ < steps_.size() && steps_[next_].tick <= tick_; ++next_) Apply(steps_[next_]);
    ++tick_;
}
