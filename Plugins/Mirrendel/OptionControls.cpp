/*
 * Builds the game option pages from a definition file and turns their settings into text and back.
 * COptionPage reads its controls through ReadOptionControl, and a radio button reads its
 * dependents the same way, so the controls form a tree. Values travel as tokens separated by
 * blanks, without names: AppendValue and Apply must walk the tree in the same order, or every
 * later value lands in the wrong control. Until its window exists, a control answers from its
 * members; afterwards the window holds the truth.
 */
#include "Mirrendel/OptionControls.h"

#include <algorithm>
#include <cstdio>

#include "ui/CommonControls.h"
#include "ui/Controls.h"
#include "win/WindowClass.h"

namespace mirrendel {

namespace {
std::string WindowText(HWND w)
{
    // The buffer limits a value to 1023 characters; longer text is cut.
    char buf[1024] = {};
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}
// A value may contain blanks, but a blank ends a token, so they travel as '|'; TakeToken turns
// them back.
std::string Bars(std::string s)
{
    std::replace(s.begin(), s.end(), ' ', '|');
    return s;
}
} // namespace

COptionControl::~COptionControl()
{
    // The parent may have destroyed its child windows already, so the handle is tested before it
    // is used.
    if (m_wnd && IsWindow(m_wnd)) ::DestroyWindow(m_wnd);
}

// Takes the first token off text and leaves the rest without leading blanks: "a|b  1 0" returns "a
// b" and leaves "1 0". A text that begins with a blank gives an empty token, which the Apply
// methods take as no value.
std::string COptionControl::TakeToken(std::string& text)
{
    const size_t space = text.find(' ');
    std::string token = text.substr(0, space);
    text = space == std::string::npos ? std::string() : text.substr(space);
    const size_t keep = text.find_first_not_of(' ');
    text = keep == std::string::npos ? std::string() : text.substr(keep);
    std::replace(token.begin(), token.end(), '|', ' ');
    return token;
}

// The definition is a plain run of tokens, so the order of reads is the file format. The overrides
// call this first and then read their own fields; one read too many or too few would shift
// everything after it.
bool COptionControl::ReadDefinition(COptionFile& file, int)
{
    m_rect = file.NextRect();
    m_local = file.NextNumber() == 1;
    return true;
}

bool COptionControl::ReadLabel(COptionFile& file)
{
    m_hasLabel = file.NextNumber() == 1;
    // The label's token is there only when the flag before it is 1, so it must not be read
    // otherwise.
    if (m_hasLabel) m_label = file.LookUpText(file.NextToken());
    return true;
}

HWND COptionControl::Make(HWND parent, const char* cls, const std::string& text, DWORD style, int id)
{
    m_wnd = CreateWindowExA(0, cls, text.c_str(), WS_CHILD | style, m_rect.left, m_rect.top,
                            m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, parent,
                            reinterpret_cast<void*>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    return m_wnd;
}

void COptionControl::Enable(bool enable, bool includeLocal)
{
    // A local control keeps its state unless the caller asks for local ones too.
    if (m_wnd && !(m_local && !includeLocal)) EnableWindow(m_wnd, enable ? TRUE : FALSE);
}

void COptionControl::Show(int command)
{
    if (m_wnd) ShowWindow(m_wnd, command);
}

bool COptionText::ReadDefinition(COptionFile& file, int depth)
{
    COptionControl::ReadDefinition(file, depth);
    m_label = file.LookUpText(file.NextToken());
    return true;
}

bool COptionText::CreateControl(HWND parent)
{
    return Make(parent, "Static", m_label, WS_VISIBLE | WS_TABSTOP, IDC_OPTION_TEXT) != nullptr;
}

void COptionText::Reset()
{
    if (m_wnd) EnableWindow(m_wnd, TRUE);
}

bool COptionEdit::ReadDefinition(COptionFile& file, int depth)
{
    COptionControl::ReadDefinition(file, depth);
    ReadLabel(file);
    if (file.NextNumber() == 1) m_default = file.LookUpText(file.NextToken());
    // Gives Current() and CreateControl a value before there is a window.
    m_current = m_default;
    return true;
}

bool COptionEdit::CreateControl(HWND parent)
{
    return Make(parent, "Edit", m_current, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, IDC_OPTION_EDIT);
}

std::string COptionEdit::Current() const { return m_wnd ? WindowText(m_wnd) : m_current; }

bool COptionEdit::AppendValue(std::string& text, bool full)
{
    if (Skip(full)) return true;
    std::string value = Current();
    // An empty value would leave no token and shift those behind it. The single blank becomes "|",
    // so "| " is written, and the reader gets " " back.
    if (value.empty()) value = " ";
    text += Bars(value) + " ";
    return true;
}

bool COptionEdit::AppendDescription(std::string& text, bool full)
{
    if (Skip(full) || !m_hasLabel) return true;
    text += m_label + Current() + "\n";
    return true;
}

void COptionEdit::Apply(std::string& text)
{
    // A local control takes no token, so the text must not hold a value for it.
    if (m_local) return;
    const std::string token = TakeToken(text);
    if (token.empty()) return;
    m_current = token;
    // Written only when different: setting an edit control's text sends a change notice and moves
    // the caret, even if the text is the same.
    if (m_wnd && WindowText(m_wnd) != token) SetWindowTextA(m_wnd, token.c_str());
}

void COptionEdit::Reset()
{
    m_current = m_default;
    if (m_wnd) {
        EnableWindow(m_wnd, TRUE);
        SetWindowTextA(m_wnd, m_default.c_str());
    }
}

bool COptionCheckBox::ReadDefinition(COptionFile& file, int depth)
{
    COptionControl::ReadDefinition(file, depth);
    ReadLabel(file);
    m_default = m_checked = file.NextNumber() == 1;
    if (file.NextNumber() == 1) m_caption = file.LookUpText(file.NextToken());
    return true;
}

// Created without WS_VISIBLE, unlike the edit and combo boxes, so it stays hidden until Show is
// called.
bool COptionCheckBox::CreateControl(HWND parent)
{
    if (!Make(parent, "Button", m_caption, WS_TABSTOP | BS_AUTOCHECKBOX, IDC_OPTION_CHECK)) return false;
    SetChecked(m_checked);
    return true;
}

bool COptionCheckBox::Checked() const
{
    return m_wnd ? SendMessageA(m_wnd, BM_GETCHECK, 0, 0) == BST_CHECKED : m_checked;
}

void COptionCheckBox::SetChecked(bool checked)
{
    m_checked = checked;
    if (m_wnd) SendMessageA(m_wnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool COptionCheckBox::AppendValue(std::string& text, bool full)
{
    // Both states write a token, so the number of values does not depend on what is checked.
    if (!Skip(full)) text += Checked() ? "1 " : "0 ";
    return true;
}

bool COptionCheckBox::AppendDescription(std::string& text, bool full)
{
    if (!Skip(full) && m_hasLabel && Checked()) text += m_label + "\n";
    return true;
}

void COptionCheckBox::Apply(std::string& text)
{
    if (m_local) return;
    const std::string token = TakeToken(text);
    // A token other than "1" clears the box; a missing one leaves it alone.
    if (!token.empty()) SetChecked(token == "1");
}

void COptionCheckBox::Reset()
{
    if (m_wnd) EnableWindow(m_wnd, TRUE);
    SetChecked(m_default);
}

bool COptionComboBox::ReadDefinition(COptionFile& file, int depth)
{
    COptionControl::ReadDefinition(file, depth);
    ReadLabel(file);
    const int count = std::min(file.NextNumber(), kMaxComboItems);
    while (static_cast<int>(m_items.size()) < count) {
        // The list ends with the file, whatever count it promised.
        if (file.AtEnd()) break;
        const std::string token = file.NextToken();
        // An empty token ends the list early, so the loop cannot go on without making progress.
        if (token.empty()) break;
        const std::string text = file.LookUpText(token);
        if (text.find('?') == std::string::npos) {
            m_items.push_back(text);
            continue;
        }
        size_t start = 0;
        // The count is tested for each piece too, because a single text can hold more items than
        // are still wanted.
        while (start <= text.size() && static_cast<int>(m_items.size()) < count) {
            const size_t q = text.find('?', start);
            const std::string piece = text.substr(start, q == std::string::npos ? std::string::npos : q - start);
            if (!piece.empty()) m_items.push_back(piece);
            if (q == std::string::npos) break;
            start = q + 1;
        }
    }
    m_default = m_current = file.NextNumber();
    return true;
}

bool COptionComboBox::CreateControl(HWND parent)
{
    if (!Make(parent, "ComboBox", "", WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
              IDC_OPTION_COMBO))
        return false;
    for (const std::string& item : m_items) SendMessageA(m_wnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SendMessageA(m_wnd, CB_SETCURSEL, static_cast<WPARAM>(m_default), 0);
    return true;
}

int COptionComboBox::Selection() const
{
    return m_wnd ? static_cast<int>(SendMessageA(m_wnd, CB_GETCURSEL, 0, 0)) : m_current;
}

bool COptionComboBox::AppendValue(std::string& text, bool full)
{
    if (Skip(full)) return true;
    const int selected = Selection();
    // CB_GETCURSEL gives -1 when nothing is selected. There is no token for that, so the failure
    // is passed up and the page returns no text.
    if (selected < 0) return false;
    text += std::to_string(selected) + " ";
    return true;
}

bool COptionComboBox::AppendDescription(std::string& text, bool full)
{
    if (Skip(full) || !m_hasLabel) return true;
    const int selected = Selection();
    // The upper bound matters as well, since the index is used on m_items and not on the window's
    // list.
    if (selected < 0 || selected >= static_cast<int>(m_items.size())) return false;
    text += m_label + m_items[static_cast<size_t>(selected)] + "\n";
    return true;
}

void COptionComboBox::Apply(std::string& text)
{
    if (m_local) return;
    const std::string token = TakeToken(text);
    if (token.empty()) return;
    int index = -1;
    // Only digits, and at most five of them, reach stoi, so it can neither throw nor overflow:
    // "12" gives 12, while "-1" and "123456" leave index at -1.
    if (token.find_first_not_of("0123456789") == std::string::npos && token.size() < 6) index = std::stoi(token);
    // An index the list does not have comes from a peer: it is not taken.
    if (index < 0 || index >= static_cast<int>(m_items.size())) return;
    m_current = index;
    if (m_wnd && Selection() != index) SendMessageA(m_wnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void COptionComboBox::Reset()
{
    m_current = m_default;
    if (m_wnd) {
        EnableWindow(m_wnd, TRUE);
        SendMessageA(m_wnd, CB_SETCURSEL, static_cast<WPARAM>(m_default), 0);
    }
}

bool COptionRadio::ReadDefinition(COptionFile& file, int depth)
{
    // ReadOptionControl calls back into this method for nested radio buttons; the limit keeps a
    // definition file from driving the recursion without end.
    if (depth >= kMaxOptionDepth) return false;
    COptionControl::ReadDefinition(file, depth);
    ReadLabel(file);
    m_default = m_selected = file.NextNumber() == 1;
    m_group = file.NextNumber();
    // A sign reads 0, so a negative count cannot come from the file; a token
    // that is no number is 0 too.
    const int count = file.NextNumber();
    if (count < 0 || count > kMaxPageControls) return false;
    if (file.NextNumber() != 0) m_caption = file.LookUpText(file.NextToken());
    for (int i = 0; i < count; ++i) {
        auto control = ReadOptionControl(file, depth + 1);
        if (!control) return false;
        m_dependents.push_back(std::move(control));
    }
    return true;
}

bool COptionRadio::CreateControl(HWND parent)
{
    if (!Make(parent, "Button", m_caption, WS_TABSTOP | BS_AUTORADIOBUTTON, IDC_OPTION_RADIO)) return false;
    // The dependents get the same parent window as the button, not the button itself, so hiding
    // the button does not hide them; SetSelected and Show have to do it.
    for (auto& d : m_dependents)
        if (!d->CreateControl(parent)) return false;
    SetSelected(m_selected);
    return true;
}

bool COptionRadio::Selected() const
{
    return m_wnd ? SendMessageA(m_wnd, BM_GETCHECK, 0, 0) == BST_CHECKED : m_selected;
}

void COptionRadio::SetSelected(bool selected)
{
    m_selected = selected;
    if (!m_wnd) return;
    SendMessageA(m_wnd, BM_SETCHECK, selected ? BST_CHECKED : BST_UNCHECKED, 0);
    // Dependents follow the selection only while the button is on screen. Otherwise a value
    // applied to a hidden page would make its dependents appear.
    if (IsWindowVisible(m_wnd))
        for (auto& d : m_dependents) d->Show(selected ? SW_SHOW : SW_HIDE);
}

bool COptionRadio::AppendValue(std::string& text, bool full)
{
    if (!Skip(full)) text += Selected() ? "1 " : "0 ";
    // Dependents write their values even when the button is not selected, so the text has the same
    // layout for every choice.
    for (auto& d : m_dependents)
        if (!d->AppendValue(text, full)) return false;
    return true;
}

bool COptionRadio::AppendDescription(std::string& text, bool full)
{
    // Unlike the values, the description leaves out the dependents of a button that is not
    // selected.
    if (Skip(full) || !Selected()) return true;
    if (m_hasLabel) text += m_label + "\n";
    for (auto& d : m_dependents)
        if (!d->AppendDescription(text, full)) return false;
    return true;
}

void COptionRadio::Apply(std::string& text)
{
    if (!m_local) {
        const std::string token = TakeToken(text);
        if (!token.empty()) SetSelected(token == "1");
    }
    // Runs whatever the button's own token was, because the dependents' tokens are in the text
    // either way and have to be consumed.
    for (auto& d : m_dependents) d->Apply(text);
}

void COptionRadio::Reset()
{
    if (m_wnd) EnableWindow(m_wnd, TRUE);
    for (auto& d : m_dependents) d->Reset();
    // Comes after the dependents' reset, as it also decides whether they are shown.
    SetSelected(m_default);
}

void COptionRadio::Enable(bool enable, bool includeLocal)
{
    COptionControl::Enable(enable, includeLocal);
    for (auto& d : m_dependents) d->Enable(enable, includeLocal);
}

void COptionRadio::Show(int command)
{
    COptionControl::Show(command);
    // Showing a page must not reveal the dependents of an unselected button, so they are hidden
    // even when command shows the button.
    const bool shown = command != SW_HIDE && Selected();
    for (auto& d : m_dependents) d->Show(shown ? command : SW_HIDE);
}

// Returns null for an unknown kind or a definition that fails. Callers then give up the page:
// without knowing the control's fields, the start of the next one cannot be found.
std::unique_ptr<COptionControl> ReadOptionControl(COptionFile& file, int depth)
{
    std::unique_ptr<COptionControl> control;
    switch (file.NextKind()) {
    case COptionFile::KindText: control = std::make_unique<COptionText>(); break;
    case COptionFile::KindEdit: control = std::make_unique<COptionEdit>(); break;
    case COptionFile::KindCheckBox: control = std::make_unique<COptionCheckBox>(); break;
    case COptionFile::KindComboBox: control = std::make_unique<COptionComboBox>(); break;
    case COptionFile::KindOption: control = std::make_unique<COptionRadio>(); break;
    default: return nullptr;
    }
    if (!control->ReadDefinition(file, depth)) return nullptr;
    return control;
}

bool COptionPage::Read(COptionFile& file, int index)
{
    char name[32];
    // Index 3 looks for the section "PAGE_3"; a missing section makes Read return false.
    std::snprintf(name, sizeof name, "PAGE_%u", static_cast<unsigned>(index));
    if (!file.FindSection(name)) return false;
    const int count = file.NextNumber();
    m_height = std::min(file.NextNumber(), kOptionCoordinateLimit);
    if (count > kMaxPageControls) return false;
    for (int i = 0; i < count; ++i) {
        auto control = ReadOptionControl(file, 0);
        if (!control) return false;
        m_controls.push_back(std::move(control));
    }
    return true;
}

bool COptionPage::Create(HWND parent)
{
    // A second call makes no second set of windows.
    if (m_created) return true;
    for (auto& c : m_controls)
        if (!c->CreateControl(parent)) return false;
    m_created = true;
    return true;
}

// Appends the controls' tokens in definition order. One failure discards the whole text, since a
// text with a value missing would be read back shifted; an empty result can therefore mean failure
// or simply no values.
std::string COptionPage::ValueText(bool full)
{
    std::string text;
    for (auto& c : m_controls)
        if (!c->AppendValue(text, full)) return {};
    return text;
}

std::string COptionPage::Description(bool full)
{
    std::string text;
    for (auto& c : m_controls)
        if (!c->AppendDescription(text, full)) return {};
    return text;
}

// Leading blanks are removed first, because TakeToken would return an empty token for them. Each
// control then cuts its own tokens off the front, and what is left stays in text for the caller.
void COptionPage::Apply(std::string& text)
{
    const size_t keep = text.find_first_not_of(' ');
    text = keep == std::string::npos ? std::string() : text.substr(keep);
    for (auto& c : m_controls) c->Apply(text);
}

void COptionPage::Enable(bool enable, bool includeLocal)
{
    for (auto& c : m_controls) c->Enable(enable, includeLocal);
}

void COptionPage::Reset()
{
    for (auto& c : m_controls) c->Reset();
}

void COptionPage::Show(int command)
{
    // Goes through each control's own Show, so radio buttons can keep unselected dependents
    // hidden.
    for (auto& c : m_controls) c->Show(command);
}

} // namespace mirrendel
