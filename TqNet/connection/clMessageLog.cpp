#include "connection/clMessageLog.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

struct Name {
    uint16_t number;
    const char* text;
};

constexpr Name kExtraService[] = {{216, "UPDATEPLAYERGROUPPING"}};
constexpr Name kExtraLobby[] = {{2, "LB_LOBBYSERVERADMLOGIN"}, {9, "LB_GROUPINFOGET"},      {10, "LB_PLAYERKICK"},
                                {14, "LB_PARENTGROUPIDGET"},   {67, "LB_PLAYERMATCHFINISHED"},
                                {68, "LB_PLAYERGAMEFINISHED"}, {106, "LB_PLAYERGROUPGET"},  {107, "LB_REGISTERSERVER"},
                                {108, "LB_TERMINATESERVER"},   {250, "LB_GAMESTATS"}};

template <size_t N>
const char* Find(const Name (&table)[N], uint32_t number)
{
    for (const Name& n : table)
        if (n.number == number) return n.text;
    return nullptr;
}

const char* PeerName(uint8_t kind)
{
    switch (kind) {
    case 1: return "ROUTER";
    case 2: return "ARENA";
    case 3: return "WAITMOD";
    case 4: return "PLAYER";
    case 5: return "ALLPLAYERS";
    case 6: return "DATABASE";
    case 7: return "PLAYERLIST";
    case 9: return "GAME";
    case 10: return "ADMIN";
    case 12: return "LOBBY";
    default: return "";
    }
}

void TimeStamp(ExtAlloc::string& out)
{
    const time_t now = std::time(nullptr);
    tm t;
    gmtime_r(&now, &t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "[%.2d/%.2d/%.2d, %.2d:%.2d:%.2d]", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
    out += buf;
}

// The one-line text of a list with the item at maskIndex (when a text) as asterisks.
void MaskedText(const clDataList& list, int maskIndex, ExtAlloc::string& out)
{
    out += '[';
    int i = 0;
    for (const clData* item : list) {
        if (item && i == maskIndex && (item->GetType() == clDataTypeStr || item->GetType() == clDataTypeStrRef)) {
            out += '"';
            out.append(item->GetSize(), '*');
            out += "\" ";
        } else if (item) {
            item->ToText(out);
        }
        ++i;
    }
    out += ']';
}

// The password's index in a request's payload, -1 when it carries none.
int PasswordIndex(uint32_t number)
{
    switch (number & 0xFF) {
    case 102: return 1; // LOGIN
    case 28: return 1;  // JOINSESSION
    case 26: return 7;  // CREATESESSION
    default: return -1;
    }
}

void LineStart(ExtAlloc::string& line, const char* tag)
{
    TimeStamp(line);
    line += " [";
    line += tag ? tag : "";
    line += "] [";
}

} // namespace

void clMessageLog::ServiceName(uint32_t number, char* out)
{
    const char* name = (number & 0xFF) == 216 ? Find(kExtraService, 216) : FindTqMessageName(uint8_t(number));
    if (name) std::strcpy(out, name);
    else std::snprintf(out, 25, "%u", number);
}

void clMessageLog::LobbyName(uint32_t number, char* out)
{
    const char* name = number <= 0xFFFF ? FindLobbyMessageName(uint16_t(number)) : nullptr;
    if (!name) name = Find(kExtraLobby, number);
    if (name) std::strcpy(out, name);
    else std::snprintf(out, 25, "%u", number);
}

void clMessageLog::MessageText(uint32_t number, const clDataList& payload, ExtAlloc::string& out)
{
    char name[32];
    ServiceName(number, name);
    out += '[';
    out += name;
    out += "] ";
    const uint32_t type = number & 0xFF;
    if (type == 1 || type == 98) { // account data stays out of the log
        out += '\n';
        return;
    }
    if (type == 38 || type == 39) {
        uint32_t request = 0;
        clReadSmallNumber(payload, 0, request);
        ServiceName(request, name);
        out += "[ ";
        out += name;
        out += ' ';
        clDataList* detail;
        if (payload.GetListItemAt(detail, 1)) detail->ToText(out);
        out += "]\n";
        return;
    }
    if (type == 209) {
        int32_t lobby = 0;
        const clDataList* data = nullptr;
        ExtAlloc::string quoted;
        bool named = false;
        // Item 0 is read as far as it goes: a text of any length is shown whole.
        clLobbyParts(payload, lobby, data, named, nullptr);
        if (named) {
            clDataStr* text = nullptr;
            if (payload.GetStringItem(text, 0)) quoted = *text;
            out += "[\"";
            out += quoted;
            out += "\" ";
        }
        LobbyName(uint32_t(lobby), name);
        out += "[ ";
        out += name;
        out += ' ';
        if (data) {
            if (lobby == 38 || lobby == 39) {
                int32_t request = 0;
                data->GetNumber(request, 0);
                LobbyName(uint32_t(request), name);
                out += "[ ";
                out += name;
                out += ' ';
                clDataList* detail;
                if (data->GetListItemAt(detail, 1)) detail->ToText(out);
            } else if (lobby == 23 || lobby == 24) {
                MaskedText(*data, 1, out); // the lobby or room password
            } else {
                data->ToText(out);
            }
        }
        out += "]\n";
        return;
    }
    MaskedText(payload, PasswordIndex(type), out);
    out += '\n';
}

clMessageLog::clMessageLog() = default;

clMessageLog::clMessageLog(const char* fileName, int32_t level, int32_t openMode) : m_openMode(openMode)
{
    if (fileName) std::snprintf(m_fileName, sizeof m_fileName, "%s", fileName);
    if (level < 1) {
        m_level = level == INT32_MIN ? INT32_MAX : -level;
        m_echo = true;
    } else {
        m_level = level;
        m_echo = false;
    }
    if (fileName) Reopen(m_openMode);
}

clMessageLog::clMessageLog(const char* fileName, int32_t level, int32_t openMode, const char* filter)
    : clMessageLog(fileName, level, openMode)
{
    for (const char* p = filter; p && *p;) {
        m_filter.insert(uint32_t(std::atol(p)));
        p = std::strchr(p, ',');
        if (p) ++p;
    }
}

clMessageLog::~clMessageLog()
{
    if (m_file) std::fclose(m_file);
}

void clMessageLog::Reopen(int32_t mode)
{
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    if (!m_fileName[0]) return;
    if (mode == 0) m_file = std::fopen(m_fileName, "a");
    else if (mode == 1) m_file = std::fopen(m_fileName, "w");
}

void clMessageLog::Write(const ExtAlloc::string& line)
{
    const int64_t now = int64_t(std::time(nullptr));
    if (now >= m_nextReopen) {
        // A construction with a file has it open already; later passes reopen it.
        if (m_nextReopen != 0) Reopen(0);
        m_nextReopen = now + 600;
    }
    if (m_file) {
        if (std::fprintf(m_file, "%s", line.c_str()) <= 0) Reopen(0);
        else std::fflush(m_file);
    }
    if (m_echo) std::printf("%s", line.c_str());
}

const char* clMessageLog::NameOr(const char* name, const char* defaultName) const
{
    return name && *name ? name : (defaultName ? defaultName : "");
}

bool clMessageLog::LogText(int32_t level, const char* name, const char* defaultName, const char* tag,
                           const char* detail)
{
    if (level < m_level) return false;
    ExtAlloc::string line;
    LineStart(line, tag);
    line += NameOr(name, defaultName);
    line += "] [";
    line += detail ? detail : "";
    line += "]\n";
    Write(line);
    return true;
}

bool clMessageLog::LogMessage(int32_t level, const char* name, const char* defaultName, const char* tag,
                              const clMessage& message)
{
    if (level < m_level) return false;
    if (!Passes(message.m_type)) return true;
    const auto* service = message.m_kind == clMessageKindService ? dynamic_cast<const clTqMessage*>(&message) : nullptr;
    if (service && service->m_type == 209 && service->m_payload) {
        int32_t lobby = 0;
        const clDataList* data;
        bool named;
        if (!clLobbyParts(*service->m_payload, lobby, data, named, nullptr)) return false;
        if (!Passes(uint32_t(lobby))) return true;
    }
    ExtAlloc::string line;
    LineStart(line, tag);
    line += NameOr(name, defaultName);
    line += "] ";
    if (service) MessageText(service->m_type, service->m_payload ? *service->m_payload : clDataList(), line);
    else message.ToText(line);
    Write(line);
    return true;
}

bool clMessageLog::LogRaw(int32_t level, const char* name, const char* defaultName, const char* tag, uint32_t number,
                          uint8_t peerKind, int32_t, const clDataList& payload)
{
    if (level < m_level) return false;
    if (!Passes(number & 0xFF)) return true;
    if ((number & 0xFF) == 209) {
        int32_t lobby = 0;
        const clDataList* data;
        bool named;
        if (clLobbyParts(payload, lobby, data, named, nullptr) && !Passes(uint32_t(lobby))) return true;
    }
    ExtAlloc::string line;
    LineStart(line, tag);
    line += PeerName(peerKind);
    line += "] [";
    line += NameOr(name, defaultName);
    line += "] ";
    MessageText(number, payload, line);
    Write(line);
    return true;
}
