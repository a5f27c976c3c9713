// CConfigPropertySheet: the client's settings window, a modal sheet with the
// tabs General, Plugins, Credits and Version. It translates its captions,
// reopens on the tab that was active when it last closed ("Profile"/
// "CfgPageIndex" of the user's profile file, stored at closing with OK or
// Cancel) and sends its Help button to the main window's help page. What the
// settings mean and when they are stored is each page's business.
#pragma once

#include "Cenrick/ICoAppInfo.h"
#include "Cenrick/ICoExtendedConfig.h"
#include "ConfigPropPageCredits.h"
#include "ConfigPropPageGeneral.h"
#include "ConfigPropPagePlugins.h"
#include "Limner/PropertySheet.h"

constexpr const char* kConfigHelpPage = "tqconfig/core.htm";

class CConfigPropertySheet : public CPropertySheet {
public:
    CConfigPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    CConfigPropertySheet(const char* caption, CWnd* parent = nullptr, UINT selectPage = 0);
    ~CConfigPropertySheet() override;

    CConfigPropPageGeneral m_pageGeneral;
    CConfigPropPagePlugins m_pagePlugins;
    CConfigPropPageCredits m_pageCredits;
    CConfigPropPageVersion m_pageVersion;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void AddPages();

    ICoAppInfo* m_spAppInfo = nullptr;
    ICoExtendedConfig* m_spExtendedConfig = nullptr;
};
