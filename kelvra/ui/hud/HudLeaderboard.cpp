/*
 * Builds and draws the multiplayer score table with the time left above it. Draw reads the
 * settings, Gather walks companies, platoons, fire teams and members and inserts each soldier
 * found in sorted order, Layout turns the board into texts at 640 x 480 positions, and DrawBoard
 * resolves string ids, scales and draws. Layout depends on the order Insert keeps, because it
 * finds ties and team blocks by comparing an entry with its neighbours. The board and the text
 * list are members that each Draw empties and fills again.
 */
#include "ui/hud/HudLeaderboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "framework/HvClock.h"
#include "multiplayer/OrlCompanyInfo.h"
#include "multiplayer/OrlGameInfo.h"
#include "multiplayer/OrlRulesMgr.h"
#include "sim/IOrlObjectMgr.h"
#include "sim/OrlSimController.h"
#include "sim/human/ISimHuman.h"
#include "ui/HvFontMgr.h"
#include "ui/components/HvColorTable.h"
#include "ui/fonts/HvFont.h"
#include "ui/hud/HudQuads.h"
#include "ui/hud/HudWeaponPanel.h"

namespace {

const HvColor kWhite{1, 1, 1, 1};
const HvColor kRed = HudColorBytes(255, 0, 0);
// Indexed by an entry's condition: 0 destroyed, 1 wounded, 2 neither.
const HvColor kConditionColours[3] = {HudColorBytes(255, 0, 0), HudColorBytes(255, 255, 0),
                                      HudColorBytes(0, 255, 0)};

// Widens byte by byte, which is right for ASCII, the text the formats here make.
std::u16string Wide(const char* s) { return std::u16string(s, s + std::strlen(s)); }

std::u16string Format(const char* format, int32_t v)
{
    // Room for the longest 32-bit number, 11 characters with its sign, plus the one-character
    // prefix some formats add and the terminator.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, format, v);
    return Wide(buffer);
}

// a sorts after b, both taken as 8-bit strings (as the names were typed).
bool SortsAfter(const HvWString& a, const HvWString& b)
{
    const char16_t* p = a.GetBuffer() ? a.GetBuffer() : u"";
    const char16_t* q = b.GetBuffer() ? b.GetBuffer() : u"";
    // Compares the low byte of each character, so U+0141 counts as 0x41, the letter A. At the end
    // of the shorter name its terminator, 0, is compared: "Bobby" sorts after "Bob".
    for (; *p && *q && uint8_t(*p) == uint8_t(*q); ++p, ++q) {}
    return uint8_t(*p) > uint8_t(*q);
}

HvColor NameColour(const HudBoardEntry& e, bool night)
{
    if (e.condition == 2 && night) return kWhite;
    // The clamp keeps the table index in range for any condition value.
    return kConditionColours[std::clamp(e.condition, 0, 2)];
}

HvColor LivesColour(int32_t lives, bool night)
{
    if (lives <= 0) return kRed;
    return night ? kWhite : kConditionColours[2];
}

// A nonzero id makes DrawBoard replace the text with that string; callers then pass an empty text.
void Put(std::vector<HudBoardText>& out, std::u16string text, float x, float y, const HvColor& c, uint32_t id = 0)
{
    HudBoardText t;
    t.text = std::move(text);
    t.stringId = id;
    t.x = x;
    t.y = y;
    t.colour = c;
    out.push_back(std::move(t));
}

bool ValidSide(int32_t side) { return side >= 1 && side <= 4; }

} // namespace

HudLeaderboard::HudLeaderboard() = default;
HudLeaderboard::~HudLeaderboard() = default;

bool HudBoard::Insert(const HudBoardEntry& e)
{
    // Refusing at the limit keeps both arrays in bounds: the writes below go as far as index
    // count.
    if (count >= kMaxEntries) return false;
    int32_t at = count;
    for (int32_t i = 0; i < count; ++i) {
        const HudBoardEntry& o = At(i);
        // Higher scores come first, then lower sides, then names in ascending order. An entry
        // equal in all three goes behind those already there.
        if (o.score < e.score || (o.score == e.score && o.side > e.side) ||
            (o.score == e.score && o.side == e.side && SortsAfter(o.name, e.name))) {
            at = i;
            break;
        }
    }
    // The entry itself is appended and stays put; just the indices in order move. With scores 30
    // and 10 held, a 20 becomes entry 2 at place 1, and order goes from 0, 1 to 0, 2, 1.
    entries[count] = e;
    std::copy_backward(order + at, order + count, order + count + 1);
    order[at] = count;
    ++count;
    return true;
}

int32_t HudLeaderboard::SecondsLeft(int64_t limit, float elapsed)
{
    // Rounds to the nearest second: a limit of 600 with 10.2 elapsed gives 590, with 10.6 it gives
    // 589.
    const float left = std::trunc(float(limit) - elapsed + 0.5f);
    // Not finite (a clock gone wrong) counts as over, as does an overrun.
    if (!(left > 0.0f)) return 0;
    // Capped before the conversion, since a float beyond the range of int32_t has no defined
    // result.
    return left > 2.0e9f ? 2000000000 : int32_t(left);
}

std::u16string HudLeaderboard::ClockText(const std::u16string& label, int32_t seconds)
{
    char buffer[32];
    // Minutes are not carried into hours: 3725 seconds read 62:05.
    std::snprintf(buffer, sizeof buffer, "  %02d:%02d", seconds / 60, seconds % 60);
    return label + Wide(buffer);
}

HvColor HudLeaderboard::TeamColour(int32_t side)
{
    if (!ValidSide(side)) return kWhite;
    HvColorTableMgr* tables = HvColorTableMgr::Existing();
    // Sides 1 to 4 take table entries 17 to 20; white stands in for a missing table.
    return tables ? tables->GetColor(uint32_t(16 + side), kWhite) : kWhite;
}

namespace {

ISimHuman* GameSoldier(int32_t id, void*)
{
    IOrlObjectMgr* objects = IOrlObjectMgr::Existing();
    return objects ? objects->GetSimHuman(id) : nullptr;
}

// A company's flag is its active byte, value its score, value 2 the respawns
// it has used (message 343) and value 3 its side (5, no side, until the
// server gives one). False once the table is full.
bool GatherCompany(HudBoard& board, const HudBoardSettings& settings, const OrlCompanyInfo* company,
                   HudLeaderboard::HudSoldierLookup soldierOf, void* context, const ISimHuman* local)
{
    // True here means go on with the next company; false is kept for a full table, which ends the
    // caller's loop.
    if (!company || !company->flag) return true;
    for (int32_t p = 0; p < company->GetPlatoonCount(); ++p) {
        const OrlPlatoonInfo* platoon = company->GetPlatoon(uint32_t(p));
        // Platoons whose names do not begin with this prefix are left off the board.
        if (!platoon || !platoon->name.StartsWith(HvString("_Platoon"))) continue;
        for (int32_t t = 0; t < platoon->GetFireTeamCount(); ++t) {
            const OrlFireTeamInfo* team = platoon->GetFireTeam(uint32_t(t));
            for (int32_t m = 0; team && m < team->GetMemberCount(); ++m) {
                const OrlFireTeamInfo::Member* member = team->GetMember(uint32_t(m));
                // A member whose id finds no soldier is skipped, and the walk goes on.
                ISimHuman* s = member ? soldierOf(int32_t(member->id), context) : nullptr;
                if (!s) continue;
                HudBoardEntry e;
                if (const HvWString* name = s->GetDisplayName()) e.name = *name;
                OrlSimController* body = s->GetOrlSimController();
                // Wounded: any zone hit.
                const bool wounded = s->IsHeadWounded() || s->IsTorsoWounded() || s->IsLeftArmWounded() ||
                                     s->IsRightArmWounded() || s->IsLeftLegWounded() || s->IsRightLegWounded();
                // Destroyed outranks wounded, so a dead soldier with wounds is shown as 0. One
                // without a controller can be 1 or 2 but not 0.
                e.condition = body && body->IsDestroyed() ? 0 : (wounded ? 1 : 2);
                // Score and side are the company's, so its soldiers all carry the same pair and
                // sort next to each other by name.
                e.score = int32_t(company->value);
                e.side = int32_t(company->value3);
                e.local = s == local ? 1 : 0;
                // Type 1 subtracts the soldier's own respawns, type 2 those of his whole company:
                // 5 allowed and 2 used leave 3. For other types lives keeps its default.
                if (settings.respawnType == 1) e.lives = settings.respawnCount - s->GetRespawnCount();
                else if (settings.respawnType == 2) e.lives = settings.respawnCount - int32_t(company->value2);
                // The rules take no more than 36 players; any beyond are not
                // listed rather than written past the table.
                if (!board.Insert(e)) return false;
            }
        }
    }
    return true;
}

} // namespace

void HudLeaderboard::Gather(HudBoard& board, const HudBoardSettings& settings)
{
    // Emptied before the rules are looked up, so without them the board is empty and does not keep
    // the last frame's entries.
    board.count = 0;
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    if (!rules) return;
    const ISimHuman* local = HudLocalSoldier();
    for (int32_t g = 0; g < rules->GetCompanyCount(); ++g)
        if (!GatherCompany(board, settings, rules->GetCompany(g), &GameSoldier, nullptr, local)) return;
}

void HudLeaderboard::Gather(HudBoard& board, const HudBoardSettings& settings, const OrlCompanyInfo* const* companies,
                            int32_t companyCount, HudSoldierLookup soldierOf, void* context, const ISimHuman* local)
{
    // The same walk over companies and a soldier lookup given by the caller, without the managers.
    board.count = 0;
    if (!soldierOf || !companies) return;
    for (int32_t g = 0; g < companyCount; ++g)
        if (!GatherCompany(board, settings, companies[g], soldierOf, context, local)) return;
}

void HudLeaderboard::Layout(const HudBoard& board, const HudBoardSettings& s, std::vector<HudBoardText>& out)
{
    const bool night = s.nightVision;
    const bool lives = s.respawnType == 1 || s.respawnType == 2;
    if (s.lobbyConfig == 3) {
        // A value far below ordinary scores, so the first row does not match a previous one and
        // starts at rank 1.
        int32_t prevScore = -1000000000, prevRank = 0;
        for (int32_t r = 0; r < board.count; ++r) {
            const HudBoardEntry& e = board.At(r);
            const float x0 = r < 20 ? 0.0f : 320.0f;
            const int32_t q = r < 20 ? r : r - 20;
            if (r == 0 || r == 20) {
                Put(out, u"", x0 + 10, 35, kWhite, kHeaderName);
                Put(out, u"", x0 + 170, 35, kWhite, kHeaderScore);
                if (lives) Put(out, u"", x0 + 225, 35, kWhite, kHeaderLives);
            }
            const float y = 55.0f + 14.0f * float(q);
            const int32_t next = r + 1 < board.count ? board.At(r + 1).score : -1000000000;
            int32_t rank;
            bool tie;
            // Scores 50, 40, 40, 30 give 1, T2, T2, 4. A row equal to the one before takes over
            // its rank; the first row of a tie knows it by looking at the next score, and the rank
            // after a tie follows the row number.
            if (e.score == prevScore) {
                rank = prevRank;
                tie = true;
            } else {
                rank = r + 1;
                tie = next == e.score;
            }
            prevScore = e.score;
            prevRank = rank;
            Put(out, Format(tie ? "T%i" : " %i", rank), x0 + 20, y, kWhite);
            if (e.local) Put(out, u">", x0 + 10, y, kWhite);
            Put(out, e.name.GetBuffer() ? std::u16string(e.name.GetBuffer()) : u"", x0 + 50, y, NameColour(e, night));
            Put(out, Format("%i", e.score), x0 + 185, y, kWhite);
            // A count of -1 means that no lives are shown.
            if (e.lives != -1) Put(out, Format("x%i", e.lives), x0 + 250, y, LivesColour(e.lives, night));
        }
        return;
    }
    if (s.lobbyConfig != 2 && s.lobbyConfig != 4) return;
    int32_t side = 0, teams = 0, column = 0, q = 0;
    int32_t rows[2] = {0, 0};
    for (int32_t r = 0; r < board.count; ++r) {
        const HudBoardEntry& e = board.At(r);
        if (e.side != side) {
            ++teams;
            const int32_t entered = (teams == 1 || teams == 3) ? 0 : 1;
            rows[column] = q;
            q = rows[entered];
            column = entered;
            const float x0 = 320.0f * float(column), y = 35.0f + 14.0f * float(q);
            const HvColor colour = (e.side == 3 && night) ? kWhite : TeamColour(e.side);
            // A side outside 1 to 4 has no name: nothing is read past the
            // four team names.
            if (ValidSide(e.side)) Put(out, u"", x0 + 10, y, colour, kTeamNameBase + uint32_t(e.side));
            Put(out, Format("%i", e.score), x0 + 260, y, colour);
            // The heading takes a line of its own, so the soldier who opened the block is placed
            // below it.
            ++q;
            side = e.side;
        }
        // Worked out again, because a heading may have changed both the column and the line.
        const float x0 = 320.0f * float(column), y = 35.0f + 14.0f * float(q);
        if (e.local) Put(out, u">", x0 + 10, y, kWhite);
        Put(out, e.name.GetBuffer() ? std::u16string(e.name.GetBuffer()) : u"", x0 + 50, y, NameColour(e, night));
        if (e.lives != -1) Put(out, Format("x%i", e.lives), x0 + 200, y, LivesColour(e.lives, night));
        ++q;
    }
}

void HudLeaderboard::Draw()
{
    OrlRulesMgr* rules = OrlRulesMgr::Existing();
    if (!rules || !rules->IsMultiplayer()) return;
    std::u16string clockText;
    if (rules->HasTimeLimit()) {
        HvClock* clock = HvClock::Existing();
        const float now = clock ? clock->gameTime : 0.0f;
        // Without a clock now is 0, and the time left is reckoned from that.
        const int32_t t = SecondsLeft(rules->GetTimeLimit(), now - rules->GetGameStartTime());
        const HvWString label = OrlRulesMgr::Text(kClockLabel);
        clockText = ClockText(label.GetBuffer() ? label.GetBuffer() : u"", t);
    }
    HudBoardSettings settings;
    // Without game info the settings keep their defaults.
    if (const OrlGameInfo* info = OrlRulesMgr::GetGameInfo()) {
        settings.lobbyConfig = int32_t(info->lobbyConfig);
        settings.respawnType = int32_t(info->respawnType);
        settings.respawnCount = int32_t(info->respawnCount);
    }
    settings.nightVision = HudNightVision();
    Gather(board_, settings);
    DrawBoard(board_, settings, clockText);
}

void HudLeaderboard::DrawBoard(const HudBoard& board, const HudBoardSettings& settings, const std::u16string& clock)
{
    // DrawBoard fills the list afresh: the clock first, if there is one, then the table.
    texts_.clear();
    if (!clock.empty()) Put(texts_, clock, 50, 15, kWhite);
    Layout(board, settings, texts_);

    HvFontMgr* fonts = HvFontMgr::Existing();
    const HvFont* font = fonts ? fonts->GetFont(1) : nullptr;
    // The texts are already laid out at this point; without a font they are just not drawn.
    if (!font) return;
    // A copy at the HUD's scale: the shared font stays as it is.
    const HudScreen screen = HudScreen::Current();
    const float scale = float(HudScaleX(screen));
    if (!scaled_) scaled_ = std::make_unique<HvFont>();
    // Copied again when the font manager hands out another font or the screen's scale has changed;
    // otherwise the last copy serves.
    if (scaledFrom_ != font || scaled_->xScale != scale) {
        *scaled_ = *font;
        scaled_->xScale = scaled_->yScale = scale;
        scaledFrom_ = font;
    }
    for (HudBoardText& t : texts_) {
        // Ids are resolved here and not in Layout, so Layout needs no string lookup. The string is
        // copied into the entry before the local that holds its buffer goes away.
        if (t.stringId) {
            const HvWString text = OrlRulesMgr::Text(t.stringId);
            t.text = text.GetBuffer() ? text.GetBuffer() : u"";
        }
        if (t.text.empty()) continue;
        fonts->DrawText(t.text.c_str(), HudAnchorLeft(t.x / 640.0f, screen), HudAnchorTop(t.y / 480.0f, screen),
                        t.colour, scaled_.get());
    }
    fonts->FlushText();
}
