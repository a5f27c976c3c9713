/*
 * Replays a text file of timed input steps into the scripted keyboard and mouse and, for the
 * screens, into the game window. Parse sorts the steps into two lists with separate clocks: raw
 * key and mouse steps run on tick_, which advances only in play, and screen steps (click, type,
 * key, wait, shot) run on frame_, which stands still while a wait is unmet. Tick drives both once
 * a frame and must run before the input poll, so that the poll sees the new state. Screens, phase,
 * cursor and window are reached through a Target. Independently of any script, Tick can also log
 * where the front screen's components lie.
 */
#include "ui/OrlInputScript.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "dinput/DInput.h"
#include "display/HvDisplayMgr.h"
#include "display/OrlDisplayMgr.h"
#include "foundation/HvLog.h"
#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvGameStateMgr.h"
#include "ui/OrlInputMgr.h"
#include "ui/game/OrlRootContainer.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvContainer.h"
#include "win/WindowClass.h"

namespace {

// Splits at blanks, tabs and carriage returns, so files with Windows line ends parse alike. The
// words are views into the line and live only as long as its text.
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

// The whole word must be a number: "12x" stops early and fails, as does a value too large for 32
// bits. A minus sign is accepted, which mouse steps need.
bool Number(std::string_view word, int32_t& value)
{
    const char* end = word.data() + word.size();
    const auto [at, ec] = std::from_chars(word.data(), end, value);
    return ec == std::errc() && at == end;
}

// The DIK code of a key name as the keyboard reports it; 0 for none.
uint8_t KeyCode(std::string_view name)
{
    // Starts at 1 because 0 is the "no key" answer. Names must match exactly, including case.
    for (int32_t code = 1; code < 256; ++code) {
        const char* n = dinput::KeyName(static_cast<BYTE>(code));
        if (n && name == n) return static_cast<uint8_t>(code);
    }
    return 0;
}

// The running game's UI, state, cursor and window.
class GameTarget : public OrlInputScript::Target {
public:
    HvRootContainer* Root() override
    {
        OrlUIMgr* ui = OrlUIMgr::Existing();
        return ui ? ui->GetRootContainer() : nullptr;
    }
    uint8_t Phase() override
    {
        HvGameStateMgr* state = HvGameStateMgr::Existing();
        // 0 can never satisfy a wait, since Parse admits only phases 3 to 7.
        return state ? state->GetCurrentLevel3() : 0;
    }
    void SetCursor(int32_t x, int32_t y) override
    {
        if (OrlInputMgr* input = OrlInputMgr::Existing()) input->SetCursor(x, y);
    }
    void PostToWindow(uint32_t message, uintptr_t wParam, intptr_t lParam) override
    {
        HvDisplayMgr* display = HvDisplayMgr::GetInstance();
        // Posted, not sent: the window handles the message when its queue is next read, not during
        // this call.
        if (HWND window = display ? display->GetWindow() : nullptr)
            PostMessageA(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    }
    void QueueScreenShot() override
    {
        HvGameMessageMgr* router = HvGameMessageMgr::Existing();
        // Without a router no message is created, so the single test below covers both failures.
        HvGameMessage* shot = router ? HvGameMessage::Create(OrlDisplayMgr::kMsgScreenShot) : nullptr;
        if (!shot) return;
        shot->SetRecipient(static_cast<int8_t>(HvGameMessage::LocalPlayer()));
        router->Enqueue(shot);
        shot->Release();
    }
};

GameTarget g_gameTarget;

// The text after the first word and one blank: what a "type" step types.
std::string_view RestAfter(std::string_view line, std::string_view word)
{
    // The search always succeeds and finds the verb itself, because the only word before it is a
    // tick made of digits. From "5 type  ab" the result is " ab": one blank is dropped, further
    // ones are typed.
    const size_t at = line.find(word);
    std::string_view rest = line.substr(at + word.size());
    if (!rest.empty()) rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    return rest;
}

std::vector<std::string> SplitPath(std::string_view path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        // Empty parts are kept, so "a//b" gives "a", "", "b" and Parse can refuse it.
        parts.emplace_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

const char* JoinPath(const std::vector<std::string>& path, std::string& out)
{
    out.clear();
    for (const std::string& p : path) {
        if (!out.empty()) out += '/';
        out += p;
    }
    // The pointer belongs to out and holds only until out changes.
    return out.c_str();
}

} // namespace

bool OrlInputScript::Parse(std::string_view text, std::string& error)
{
    // Steps are gathered in locals and handed over only when the whole text is good; a failure
    // empties the member lists, so half a script is never replayed.
    std::vector<Step> steps, frontEnd;
    int32_t lineNumber = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        // A last line without a newline is still read: the remaining text then becomes empty and
        // ends the loop.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        // Counted before blank and comment lines are skipped, so that errors name the line as an
        // editor shows it.
        ++lineNumber;
        const std::vector<std::string_view> w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        const auto fail = [&](const char* why) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            steps_.clear();
            frontEnd_.clear();
            next_ = nextFrontEnd_ = 0;
            return false;
        };
        Step s;
        if (!Number(w[0], s.tick) || s.tick < 0) return fail("the tick is not a number of 0 or more");
        // The second word decides the kind of step. Anything that is neither a screen verb nor
        // "mouse" is taken as a key name.
        const std::string_view verb = w.size() >= 2 ? w[1] : std::string_view();
        if (verb == "click" || verb == "type" || verb == "key" || verb == "wait" || verb == "shot") {
            if (verb == "shot") {
                s.action = Action::kShot;
                if (w.size() != 2) return fail("a shot step is \"<frame> shot\"");
            } else if (verb == "type") {
                s.action = Action::kType;
                s.text = std::string(RestAfter(line, verb));
                if (s.text.empty()) return fail("a type step is \"<frame> type <text>\"");
                for (const char c : s.text)
                    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                        return fail("a typed text has no control characters");
            } else if (verb == "click") {
                s.action = Action::kClick;
                if (w.size() != 3) return fail("a click step is \"<frame> click <screen>/<child>/...\"");
                // The line was split at blanks, so a component whose name contains one cannot be
                // given in a path.
                s.path = SplitPath(w[2]);
                for (const std::string& part : s.path)
                    if (part.empty() || part.size() > kMaxPathPart)
                        return fail("a click path names each component by 1 to 64 characters");
            } else if (verb == "key") {
                s.action = Action::kPress;
                if (w.size() != 3) return fail("a key step is \"<frame> key <key name>\"");
                s.key = KeyCode(w[2]);
                if (s.key == 0) return fail("unknown key name");
            } else if (w.size() == 4 && w[2] == "phase") {
                s.action = Action::kWaitPhase;
                int32_t phase = 0;
                if (!Number(w[3], phase) || phase < 3 || phase > 7) return fail("a phase is 3 to 7");
                s.phase = static_cast<uint8_t>(phase);
            } else {
                s.action = Action::kWaitScreen;
                if (w.size() != 3 || w[2].size() > kMaxPathPart)
                    return fail("a wait step is \"<frame> wait <screen>\" or \"<frame> wait phase <3-7>\"");
                s.text = std::string(w[2]);
            }
            frontEnd.push_back(std::move(s));
            continue;
        }
        if (verb == "mouse") {
            s.mouse = true;
            s.action = Action::kMouse;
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
    // The sort must be stable: steps with the same time keep their order in the file, so a wait at
    // frame 0 still comes before a click at frame 0.
    const auto byTime = [](const Step& a, const Step& b) { return a.tick < b.tick; };
    std::stable_sort(steps.begin(), steps.end(), byTime);
    std::stable_sort(frontEnd.begin(), frontEnd.end(), byTime);
    steps_ = std::move(steps);
    frontEnd_ = std::move(frontEnd);
    next_ = nextFrontEnd_ = 0;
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
    // One byte more than allowed is requested, so that a file of exactly the limit passes and a
    // longer one is noticed without reading all of it.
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
    // Both clocks restart at 0 and any key or button held by an earlier replay is forgotten; Parse
    // has already rewound the two list positions.
    tick_ = frame_ = 0;
    waiting_ = holdingButton_ = false;
    heldKey_ = 0;
    HvLog::Line("OrlInputScript: replaying ", int32_t(steps_.size() + frontEnd_.size()), " steps from ", path.c_str());
    return true;
}

bool OrlInputScript::LoadFromEnvironment()
{
    const char* layout = std::getenv(kLayoutVariable);
    // Any non-empty value turns the layout log on, even "0", and it works without a script.
    logLayout_ = layout && *layout;
    const char* path = std::getenv(kEnvironmentVariable);
    if (!path || !*path) return false;
    return LoadFile(path);
}

void OrlInputScript::Apply(const Step& s) const
{
    if (s.mouse) dinput::ScriptedInput::MoveMouse(s.dx, s.dy);
    else dinput::ScriptedInput::SetKey(s.key, s.down);
}

namespace {

// Writes one line per shown component, parents before children. A 100 by 20 button "ok" at 300,400
// on screen "main" gives "main/ok 300,400 100x20", whose path has the form a click step takes. A
// hidden child is left out together with everything inside it.
void AddLayout(const HvComponent* c, const std::string& path, std::string& out)
{
    out += path;
    out += ' ' + std::to_string(c->screenX) + ',' + std::to_string(c->screenY) + ' ' + std::to_string(c->width) +
           'x' + std::to_string(c->height) + (c->IsEnabled() ? "" : " disabled") + '\n';
    const HvContainer* box = const_cast<HvComponent*>(c)->AsContainer();
    if (!box) return;
    for (int32_t i = 0; i < box->GetChildCount(); ++i) {
        const HvComponent* child = box->GetComponentAt(i);
        if (child && child->IsVisible()) AddLayout(child, path + '/' + child->name.ToHvString().CStr(), out);
    }
}

} // namespace

void OrlInputScript::LogLayout(bool namesOnly)
{
    HvRootContainer* root = GetTarget().Root();
    HvComponent* screen = root ? root->GetTopVisibleChild() : nullptr;
    const HvContainer* box = screen ? screen->AsContainer() : nullptr;
    // A sliding screen has not come to rest: its places are not yet where a click lands.
    if (!screen || (box && box->sliding)) return;
    const std::string name = screen->name.ToHvString().CStr();
    // The stored text starts with the screen's name and a blank; comparing the blank too keeps
    // "main" from matching a stored "main2".
    if (namesOnly && layout_.compare(0, name.size() + 1, name + ' ') == 0) return;
    std::string now;
    AddLayout(screen, name, now);
    // Called every frame, so only a layout that differs from the last one is logged.
    if (now == layout_) return;
    layout_ = now;
    size_t from = 0;
    // Each line from AddLayout ends in a newline, so this loop leaves no last piece behind.
    for (size_t end; (end = now.find('\n', from)) != std::string::npos; from = end + 1)
        HvLog::Line("OrlLayout: ", now.substr(from, end - from).c_str());
}

void OrlInputScript::Tick(bool playing)
{
    // In play the HUD moves every frame: there a screen's places are logged
    // when it comes to the front (a menu over the mission), not as they move.
    if (logLayout_ && playing && !layoutInPlay_) {
        HvLog::Line("OrlLayout: in play");
        // Forgets the last layout on entering play, so that the front screen is logged again even
        // if its name is unchanged.
        layout_.clear();
    }
    if (logLayout_) {
        layoutInPlay_ = playing;
        LogLayout(playing);
    }
    if (!active_) return;
    // Runs in play as well, so a script can click through a menu opened over the mission.
    TickFrontEnd();
    if (!playing) return;
    // Applies every step that is due, so several may share a tick; tick 0 falls on the first frame
    // of play. When play stops, tick_ and next_ keep their values and a later return to play
    // continues from there.
    for (; next_ < steps_.size() && steps_[next_].tick <= tick_; ++next_) Apply(steps_[next_]);
    ++tick_;
}

OrlInputScript::Target& OrlInputScript::GetTarget()
{
    return target_ ? *target_ : g_gameTarget;
}

HvComponent* OrlInputScript::FindPath(HvRootContainer* root, const std::vector<std::string>& path)
{
    HvComponent* at = root;
    for (const std::string& part : path) {
        // Once a part is not found, or a component on the way is no container, the result stays
        // null through the remaining parts. A null root ends the same way.
        HvContainer* box = at ? at->AsContainer() : nullptr;
        at = box ? box->FindComponent(part.c_str()) : nullptr;
    }
    // An empty path would leave the root itself, which is not a target.
    return at == root ? nullptr : at;
}

bool OrlInputScript::Reached(const Step& wait)
{
    Target& target = GetTarget();
    if (wait.action == Action::kWaitPhase) return target.Phase() == wait.phase;
    // In front and standing still: a person clicks what has slid into place.
    HvRootContainer* root = target.Root();
    // Only the topmost visible screen counts; one that is showing underneath another has not been
    // reached.
    HvComponent* screen = root ? root->GetTopVisibleChild() : nullptr;
    if (!screen || screen->name != HvWString(wait.text.c_str())) return false;
    const HvContainer* box = screen->AsContainer();
    return !box || !box->sliding;
}

void OrlInputScript::Click(const Step& step)
{
    Target& target = GetTarget();
    std::string name;
    HvComponent* hit = FindPath(target.Root(), step.path);
    // Every component on the way must show: a click on a hidden one would
    // land on whatever lies there.
    bool shown = hit != nullptr;
    for (const HvComponent* c = hit; shown && c && c != target.Root(); c = c->parent) shown = c->IsVisible();
    // A null hit makes shown false, which keeps IsEnabled from being called on it. The step has
    // already been passed by the caller, so a click that cannot be made is logged and dropped, not
    // tried again.
    if (!shown || !hit->IsEnabled()) {
        HvLog::Line("OrlInputScript: frame ", frame_, ": cannot click ", JoinPath(step.path, name),
                    shown ? ": disabled" : ": not shown");
        return;
    }
    // The middle of the component, rounded down: at x 300 with width 101 the press lands on 350.
    // The place is kept for the release in the next call.
    heldX_ = hit->screenX + hit->width / 2;
    heldY_ = hit->screenY + hit->height / 2;
    target.SetCursor(heldX_, heldY_);
    dinput::ScriptedInput::SetButton(0, true);
    holdingButton_ = true;
    HvLog::Line("OrlInputScript: frame ", frame_, ": click ", JoinPath(step.path, name), " at ", heldX_, ",", heldY_);
}

void OrlInputScript::TickFrontEnd()
{
    // Releases come before any new step, so a press lasts for one poll, and it ends on time even
    // when the next step is a wait.
    if (holdingButton_) {
        // The release where the press was: the pointer may have been moved
        // back by the input manager's own cursor sync meanwhile.
        GetTarget().SetCursor(heldX_, heldY_);
        dinput::ScriptedInput::SetButton(0, false);
        holdingButton_ = false;
    }
    if (heldKey_ != 0) {
        dinput::ScriptedInput::SetKey(heldKey_, false);
        // A key without a virtual key code gets no window message; its device state is still
        // changed.
        if (const UINT vk = dinput::VirtualKey(heldKey_)) GetTarget().PostToWindow(WM_KEYUP, vk, 0);
        heldKey_ = 0;
    }
    std::string name;
    while (nextFrontEnd_ < frontEnd_.size() && frontEnd_[nextFrontEnd_].tick <= frame_) {
        const Step& s = frontEnd_[nextFrontEnd_];
        if (s.action == Action::kWaitScreen || s.action == Action::kWaitPhase) {
            if (!Reached(s)) {
                // The frames of a wait do not count.
                if (!waiting_) {
                    if (s.action == Action::kWaitPhase)
                        HvLog::Line("OrlInputScript: frame ", frame_, ": waiting for phase ", int32_t(s.phase));
                    else
                        HvLog::Line("OrlInputScript: frame ", frame_, ": waiting for ", s.text.c_str());
                }
                waiting_ = true;
                // Leaves without advancing frame_, so later steps are timed from the end of the
                // wait: after "0 wait main", a click at frame 10 comes ten frames after the screen
                // has settled.
                return;
            }
            waiting_ = false;
            if (s.action == Action::kWaitPhase)
                HvLog::Line("OrlInputScript: frame ", frame_, ": phase ", int32_t(s.phase));
            else
                HvLog::Line("OrlInputScript: frame ", frame_, ": ", s.text.c_str(), " shown");
            ++nextFrontEnd_;
            continue;
        }
        if (s.action == Action::kShot) {
            ++nextFrontEnd_;
            GetTarget().QueueScreenShot();
            HvLog::Line("OrlInputScript: frame ", frame_, ": shot");
            continue;
        }
        if (s.action == Action::kType) {
            ++nextFrontEnd_;
            for (const char c : s.text)
                GetTarget().PostToWindow(WM_CHAR, static_cast<unsigned char>(c), 1);
            HvLog::Line("OrlInputScript: frame ", frame_, ": type ", s.text.c_str());
            continue;
        }
        // One key and one button at a time: a second press of a device that
        // is held waits for its release.
        if ((s.action == Action::kPress && heldKey_ != 0) || (s.action == Action::kClick && holdingButton_)) break;
        ++nextFrontEnd_;
        if (s.action == Action::kPress) {
            dinput::ScriptedInput::SetKey(s.key, true);
            heldKey_ = s.key;
            if (const UINT vk = dinput::VirtualKey(s.key)) GetTarget().PostToWindow(WM_KEYDOWN, vk, 0);
            HvLog::Line("OrlInputScript: frame ", frame_, ": key ", dinput::KeyName(s.key));
        } else {
            Click(s);
        }
    }
    // Also reached by the break above: of two clicks due at frame 10, the second is made at frame
    // 11, right after the first is released. A key and a click may still share a frame.
    ++frame_;
}
