/*
 * Turns the chat store into wrapped, coloured text boxes and turns typed text into a message.
 * Activate comes first: it looks up the boxes and buttons and registers for the chat messages.
 * From then on an incoming message, SetVisible and Send merely set rebuildMark, and PreUpdate does
 * one Rebuild however many of them came in between. PREV and NEXT change scroll and call Rebuild
 * directly, which also brings scroll back into range.
 */
#include "ui/widgets/HvChatBox.h"

#include <algorithm>
#include <string>

#include "framework/HvGameMessage.h"
#include "framework/HvGameMessageHandler.h"
#include "framework/HvGameMessageMgr.h"
#include "framework/HvTypedValue.h"
#include "ui/OrlUIMgr.h"
#include "ui/components/HvTextBox.h"
#include "ui/widgets/HvWidgetKit.h"

namespace {
std::u16string Wide(const HvWString& s) { return std::u16string(s.GetBuffer(), s.Length()); }
HvWString Back(const std::u16string& s) { return HvWString(s.c_str()); }
} // namespace

// The registered handlers hold a pointer to this box, so they have to go before it does.
HvChatBox::~HvChatBox() { Unregister(); }

int32_t HvUIMgrChat::Count() const { return mgr_ ? mgr_->CountLines() : 0; }

// On false the output arguments are left as they were. A null manager has no entries, and an entry
// whose text yields no string comes back as empty text.
bool HvUIMgrChat::Entry(int32_t i, std::u16string& name, std::u16string& text, int8_t& kind) const
{
    const HvUIMgr::TextLine* line = mgr_ ? mgr_->GetTextLine(i) : nullptr;
    if (!line || !line->InUse()) return false;
    name = Wide(line->senderName);
    const char16_t* said = line->text->AsUIStr();
    text = said ? said : u"";
    kind = line->kind;
    return true;
}

// Does nothing when already registered, so a repeated Activate adds no second pair of handlers.
// Without a message manager the flag stays false and a later Activate tries again.
void HvChatBox::Register()
{
    HvGameMessageMgr* mgr = HvGameMessageMgr::Existing();
    if (!mgr || registered_) return;
    for (uint16_t id : {kMsgChat, kMsgTeamChat})
        mgr->RegisterProcessor(id, new HvGameMessageHandler<HvChatBox>(this, &HvChatBox::HandleGameMessage), 0, true);
    registered_ = true;
}

void HvChatBox::Unregister()
{
    if (!registered_) return;
    registered_ = false;
    // The manager may already be gone at this point, and then there is nothing to remove.
    if (HvGameMessageMgr* mgr = HvGameMessageMgr::Existing())
        for (uint16_t id : {kMsgChat, kMsgTeamChat}) mgr->UnregisterProcessor(id, this);
}

void HvChatBox::Activate()
{
    HvDialog::Activate();
    previousButton = FindComponent("PREV");
    nextButton = FindComponent("NEXT");
    edit = dynamic_cast<HvTextBox6*>(FindComponent("EDIT"));
    if (edit) edit->maxLength = kMaxTyped;
    lines.fill(nullptr);
    lineCount = 0;
    // The search ends at the first gap: with "CHAT_TEXT0", "CHAT_TEXT1" and "CHAT_TEXT3" lineCount
    // is 2. Rebuild relies on lines being non-null below lineCount.
    for (int32_t i = 0; i < kMaxLines; ++i) {
        auto* box = dynamic_cast<HvTextBox*>(FindComponent(("CHAT_TEXT" + std::to_string(i)).c_str()));
        if (!box) break;
        lines[size_t(i)] = box;
        lineCount = i + 1;
    }
    if (lineCount > 0) chatColour = lines[0]->normalColour;
    Register();
}

void HvChatBox::PreUpdate()
{
    if (!rebuildMark) return;
    Rebuild();
    rebuildMark = 0;
}

void HvChatBox::Update()
{
    if (!Draws()) return;
    HvDialog::Update();
}

void HvChatBox::SetVisible(bool visible)
{
    // Showing asks for a rebuild; the box's own visible flag stays as it is.
    if (visible) rebuildMark = 1;
}

// Fills the boxes from the bottom up, starting with entry number scroll, where 0 is the newest.
// Wrapping is measured by putting the text into a box and asking for its line count, so boxes are
// written several times before they hold their final text.
void HvChatBox::Rebuild()
{
    const HvUIMgrChat game(OrlUIMgr::Existing());
    const HvChatSource& store = s_source ? *s_source : game;
    const int32_t count = store.Count();
    const int32_t boxes = std::max(lineCount, 0);
    extraLines = 0;
    // With 10 entries and 6 boxes scroll is at most 4. With 3 entries the bound is -3, which the
    // outer max turns into 0.
    scroll = std::max(std::min(scroll, count - boxes), 0);
    int32_t entry = scroll;
    int32_t b = boxes - 1;
    while (b >= 0) {
        std::u16string name, said;
        int8_t kind = 1;
        HvTextBox* box = lines[size_t(b)];
        if (entry >= count || !store.Entry(entry, name, said, kind)) {
            // Emptied so that the text of an earlier rebuild does not stay behind.
            box->SetText(HvWString(""));
            --b;
            ++entry;
            continue;
        }
        std::u16string shown;
        HvColor colour = chatColour;
        // Kind 0 is shown without a name in front.
        if (kind == 0) {
            shown = said;
            colour = HvWidgetKit::ColourOf(*this, 5);
        } else {
            shown = name + u": " + said;
            if (kind == 3) colour = HvWidgetKit::ColourOf(*this, 3);
        }
        box->normalColour = colour;
        box->SetText(Back(shown));
        int32_t n = box->LineCount();
        if (n > 1) {
            if (n > b + 1) {
                // Only the last b + 1 wrapped lines fit above and in box b.
                const uint32_t from = box->lineStarts[size_t(n - b - 1)];
                shown = u" " + shown.substr(std::min<size_t>(from, shown.size()));
                box->SetText(Back(shown));
                n = b + 1;
            }
            // With b = 5 and n = 3 top is 3: box 3 gets the whole text, keeps its first line and
            // hands the rest to box 4, which does the same for box 5. The next entry goes on at
            // box 2.
            const int32_t top = b - n + 1;
            lines[size_t(top)]->normalColour = colour;
            lines[size_t(top)]->SetText(Back(shown));
            for (int32_t k = top; k < b; ++k) {
                HvTextBox* upper = lines[size_t(k)];
                const std::u16string held = Wide(upper->GetText());
                const size_t cut = upper->LineCount() > 1 ? std::min<size_t>(upper->lineStarts[1], held.size())
                                                          : held.size();
                upper->SetText(Back(held.substr(0, cut)));
                upper->normalColour = colour;
                lines[size_t(k + 1)]->SetText(Back(u" " + held.substr(cut)));
                lines[size_t(k + 1)]->normalColour = colour;
            }
            extraLines += n - 1;
            b = top - 1;
        } else {
            --b;
        }
        ++entry;
    }
    if (previousButton) previousButton->SetFlag(kEnabled, scroll < count - boxes + extraLines);
    if (nextButton) nextButton->SetFlag(kEnabled, scroll > 0);
}

void HvChatBox::Send(HvTextBox* field)
{
    if (!field || !Draws() || field->GetText().Length() == 0) return;
    // Copied before the field is emptied, as the message still needs it.
    const HvWString typed = field->GetText();
    field->SetText(HvWString(""));
    const uint8_t me = HvGameMessage::LocalPlayer();
    // The bound on me keeps the shift below 64. Bit number me of the mask decides between 3 and 0
    // in the second parameter.
    const bool team = me < 64 && (HvGameMessage::PlayerMask(5, 3) >> me & 1u);
    HvGameMessage* m = HvGameMessage::Create(kMsgChat);
    if (m) {
        m->AddParam(HvChar::Create(int8_t(me)));
        m->AddParam(HvChar::Create(int8_t(team ? 3 : 0)));
        m->AddParam(HvUIStr::Create(typed));
        m->AddParam(HvChar::Create(int8_t(1)));
        m->SetRecipient(int8_t(me));
        // Both branches give up the message, so it must not be touched afterwards.
        if (HvGameMessageMgr* mgr = HvGameMessageMgr::Existing())
            mgr->PostAndRelease(m);
        else
            m->Release();
    }
    rebuildMark = 1;
}

void HvChatBox::HandleGameMessage(HvGameMessage* message)
{
    if (!message) return;
    switch (message->GetId()) {
    case kMsgChat:
    case kMsgTeamChat:
        rebuildMark = 1;
        return;
    case 180: {
        auto* child = dynamic_cast<HvComponent*>(message->GetParam(0));
        const HvWString who = child ? child->name : HvWString("");
        if (who == HvWString("PREV")) {
            // Older entries have higher numbers, so PREV counts up. No bounds are needed here
            // because Rebuild clamps scroll.
            ++scroll;
            Rebuild();
            return;
        }
        if (who == HvWString("NEXT")) {
            --scroll;
            Rebuild();
            return;
        }
        if (who == HvWString("CLICKME")) {
            if (edit) SendClick(edit);
            return;
        }
        break;
    }
    case 184:
        if (message->GetParamU32(0) == 5) {
            // A parameter that is no text box becomes null, which Send ignores.
            Send(dynamic_cast<HvTextBox*>(message->GetParam(1)));
            return;
        }
        break;
    default:
        break;
    }
    // Clicks on other children and other messages end up here, in the container's handler and not
    // in one of HvDialog.
    HvContainer::HandleGameMessage(message);
}
