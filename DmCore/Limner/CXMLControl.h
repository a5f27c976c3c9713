// CXMLControl: the widget library's skin reader. A layout file holds one
// section per skinned window; SetCtrlType then InitControl(id) pick a
// section, and the getters read its entries by key.
//
// The layout format (this library's own):
//
//   <limner>
//     <dialog id="140">                      type 4; "list" is 7, "toolbar" 18, "menu" 19
//       <entry key="image.background">splash.bmp</entry>
//       <entry key="layout.1001" x="10" y="20" cx="75" cy="23"/>
//       <entry key="color.text">FF8000</entry>      hexadecimal RRGGBB, '#' allowed
//       <entry key="tiling.button" source="buttons.bmp" column="0" row="1" cx="16" cy="16"/>
//       <entry key="private.font">Tahoma,8,bold</entry>
//     </dialog>
//   </limner>
//
// A key names at most one entry of a section (the first one counts). Numbers
// are decimal in the C locale; a number that does not parse reads as absent.
// Without a loaded layout or a picked section every key is absent.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "markwell/Markwell.h"
#include "mfc/CRect.h"
#include "mfc/CString.h"

class CXMLControl {
public:
    static constexpr int kDialog = 4;
    static constexpr int kList = 7;
    static constexpr int kToolbar = 18;
    // This library's own: the skin of the owner-drawn menus ("menu").
    static constexpr int kMenu = 19;

    CXMLControl();
    ~CXMLControl();
    CXMLControl(const CXMLControl&) = delete;
    CXMLControl& operator=(const CXMLControl&) = delete;

    // Reads a layout file (replacing the one before); false when it is missing,
    // not well formed or its root is not "limner" (the old one is then gone too).
    bool LoadLayout(const char* path);
    bool IsLoaded() const { return document_ != nullptr; }

    void SetCtrlType(int type);
    // Picks the section of the current type with this id; false when none.
    bool InitControl(int id);

    // (-1, -1) when absent.
    POINT GetCtrlPosition(const char* key) const;
    CSize GetCtrlSize(const char* key) const;
    CString GetSafeElementText(const char* key) const;
    long GetSafeElementNumber(const char* key) const;
    // 0xRRGGBB; 0 when absent or not a colour.
    unsigned long GetRGBColor(const char* key) const;
    // The tile's column and row, its sheet and the tile size; false when the
    // entry is absent or lacks one of them.
    bool GetTileInfo(const char* key, POINT& tile, CString& source, CSize& size) const;
    CXMLElement* GetElement(const char* key) const;

private:
    bool Number(CXMLElement* element, const char* attribute, long& out) const;

    std::unique_ptr<CMyXML> document_;
    int type_ = 0;
    std::map<std::string, CXMLElement*> entries_;
};
