// The option controls of a game's option pages: each shows one setting of a
// session, adds its value to the session's configuration text (blank
// separated tokens, '|' for a space inside one), takes it back from such a
// text and describes itself for the session list's tooltips. A local control
// stays out of the text sent to the server (the "full" text for the game
// includes it). Without a window a control keeps its values itself.
//
// The files come with games: at most 32 pages, 256 controls a page, 256
// items a combo box and options nested 8 deep.
#pragma once

#include "win/WindowTree.h"

#include <memory>
#include <string>
#include <vector>

#include "Mirrendel/OptionFile.h"

namespace mirrendel {

inline constexpr int kMaxOptionPages = 32, kMaxPageControls = 256, kMaxComboItems = 256, kMaxOptionDepth = 8;
inline constexpr int IDC_OPTION_TEXT = 2000, IDC_OPTION_EDIT = 2001, IDC_OPTION_CHECK = 2002,
                     IDC_OPTION_RADIO = 2003, IDC_OPTION_COMBO = 2004;

class COptionControl {
public:
    virtual ~COptionControl();
    virtual bool ReadDefinition(COptionFile& file, int depth);
    virtual bool CreateControl(HWND parent) = 0;
    // False when the value cannot be given (a combo box without a selection).
    virtual bool AppendValue(std::string& text, bool full) = 0;
    virtual bool AppendDescription(std::string& text, bool full) = 0;
    virtual void Apply(std::string& text) = 0;
    virtual void Reset() = 0;
    virtual void Enable(bool enable, bool includeLocal);
    virtual void Show(int command);

    bool Local() const { return m_local; }
    HWND Window() const { return m_wnd; }
    const std::string& Label() const { return m_label; }
    const RECT& Rect() const { return m_rect; }
    // The next token of the text, '|' read as a space; the text loses it and
    // the blanks that follow.
    static std::string TakeToken(std::string& text);

protected:
    bool ReadLabel(COptionFile& file);
    HWND Make(HWND parent, const char* cls, const std::string& text, DWORD style, int id);
    bool Skip(bool full) const { return m_local && !full; }

    bool m_hasLabel = false;
    std::string m_label;
    RECT m_rect{};
    bool m_local = false;
    HWND m_wnd = nullptr;
};

class COptionText : public COptionControl {
public:
    bool ReadDefinition(COptionFile& file, int depth) override;
    bool CreateControl(HWND parent) override;
    bool AppendValue(std::string&, bool) override { return true; }
    bool AppendDescription(std::string&, bool) override { return true; }
    void Apply(std::string&) override {}
    void Reset() override;
};

class COptionEdit : public COptionControl {
public:
    bool ReadDefinition(COptionFile& file, int depth) override;
    bool CreateControl(HWND parent) override;
    bool AppendValue(std::string& text, bool full) override;
    bool AppendDescription(std::string& text, bool full) override;
    void Apply(std::string& text) override;
    void Reset() override;
    std::string Current() const;

private:
    std::string m_default, m_current;
};

class COptionCheckBox : public COptionControl {
public:
    bool ReadDefinition(COptionFile& file, int depth) override;
    bool CreateControl(HWND parent) override;
    bool AppendValue(std::string& text, bool full) override;
    bool AppendDescription(std::string& text, bool full) override;
    void Apply(std::string& text) override;
    void Reset() override;
    bool Checked() const;

private:
    void SetChecked(bool checked);
    bool m_default = false, m_checked = false;
    std::string m_caption;
};

class COptionComboBox : public COptionControl {
public:
    bool ReadDefinition(COptionFile& file, int depth) override;
    bool CreateControl(HWND parent) override;
    bool AppendValue(std::string& text, bool full) override;
    bool AppendDescription(std::string& text, bool full) override;
    void Apply(std::string& text) override;
    void Reset() override;
    int Selection() const;
    const std::vector<std::string>& Items() const { return m_items; }

private:
    std::vector<std::string> m_items;
    int m_default = 0, m_current = 0;
};

class COptionRadio : public COptionControl {
public:
    bool ReadDefinition(COptionFile& file, int depth) override;
    bool CreateControl(HWND parent) override;
    bool AppendValue(std::string& text, bool full) override;
    bool AppendDescription(std::string& text, bool full) override;
    void Apply(std::string& text) override;
    void Reset() override;
    void Enable(bool enable, bool includeLocal) override;
    void Show(int command) override;
    bool Selected() const;
    void SetSelected(bool selected);
    const std::vector<std::unique_ptr<COptionControl>>& Dependents() const { return m_dependents; }

private:
    bool m_default = false, m_selected = false;
    int m_group = 0;
    std::string m_caption;
    std::vector<std::unique_ptr<COptionControl>> m_dependents;
};

// The next control of the file; null for a bad kind or definition.
std::unique_ptr<COptionControl> ReadOptionControl(COptionFile& file, int depth);

class COptionPage {
public:
    bool Read(COptionFile& file, int index);
    bool Create(HWND parent);
    // Empty when a control cannot give its value.
    std::string ValueText(bool full);
    std::string Description(bool full);
    // Takes its tokens off the front of text.
    void Apply(std::string& text);
    void Enable(bool enable, bool includeLocal);
    void Reset();
    void Show(int command);
    int Height() const { return m_height; }
    bool Created() const { return m_created; }
    const std::vector<std::unique_ptr<COptionControl>>& Controls() const { return m_controls; }

private:
    std::vector<std::unique_ptr<COptionControl>> m_controls;
    int m_height = 0;
    bool m_created = false;
};

} // namespace mirrendel
