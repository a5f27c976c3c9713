// CConfigPropPageCredits (template 316) names the client's version in a bold
// header and shows the version history text; CConfigPropPageVersion
// (template 106) shows the versions of the client's configuration files and
// the version records of the client and its libraries (CModuleVersionList).
// Both texts sit in a CReadOnlyTextBox.
//
// The client's product version is read from the executable's version
// resource. Programs built here carry none, so the version is empty and both
// placeholders of the Credits texts stay empty (the failure rule for a
// missing version).
#pragma once

#include "Limner/PropertySheet.h"
#include "ReadOnlyTextBox.h"
#include "gdi/Gdi.h"

constexpr UINT IDD_CONFIG_CREDITS = 316;
constexpr UINT IDD_CONFIG_VERSION = 106;
constexpr int IDC_CREDITS_HEADER = 1174;
constexpr int IDC_CREDITS_BODY_TITLE = 1207;
constexpr int IDC_READONLY_TEXT = 1048;

namespace client {
// The client executable's product version from its version resource, ", "
// not yet replaced; empty when it cannot be read.
CString ClientProductVersion();
// "\StringFileInfo\040904B0\ProductVersion" of a file; empty when missing.
CString FileProductVersion(const char* path);
} // namespace client

class CConfigPropPageCredits : public CPropertyPage {
public:
    CConfigPropPageCredits();
    ~CConfigPropPageCredits() override;

protected:
    BOOL OnInitDialog() override;

    CReadOnlyTextBox m_text;
    HFONT m_headerFont = nullptr;
};

class CConfigPropPageVersion : public CPropertyPage {
public:
    CConfigPropPageVersion();

protected:
    BOOL OnInitDialog() override;

    CReadOnlyTextBox m_text;
};
