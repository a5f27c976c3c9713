// VoTranslator: the texts of the client's windows in the user's language,
// from one XML language file (a local path or an http(s) address).
//
// The file's root "languagefile" holds "enumlang" (its "lang" children carry
// a language's display name as text and its code in the attribute "code") and
// "stringtable" (nested "section" and "entry" elements, each with an "id";
// an entry holds one child per language code whose text is the entry's text).
// Texts are looked up by dotted keys ("DialogSession.Messages.GameStartingSeconds").
// A key the file lacks reads "!!<key>!!(<code>)"; an entry without a text for
// the language reads "?def_nf?_<key>". A window given with a lookup is
// remembered with its key (the first key given for it) and gets its text again
// whenever the language changes; a remembered window whose handle has gone is
// forgotten. Callers keep a remembered window object alive, or the window's
// handle destroyed, until the translator forgets it.
// Copies share the loaded document (it is freed when the last of them lets it
// go) and copy every other field. Element paths are built with the separator
// given to VoInit and keys always with dots, so any separator finds texts.
#pragma once

#include <map>
#include <memory>

#include "mfc/CString.h"
#include "mfc/CWnd.h"
#include "mfc/Collections.h"

class CMyXML;
class CXMLElement;

// The loaded document is shared by copies of a translator.
using VoTranslatorWindowMap = CMap<CWnd*, CWnd*, CString, const CString&>;

class VoTranslator {
public:
    VoTranslator();
    virtual ~VoTranslator();
    VoTranslator(const VoTranslator& other) = default;
    VoTranslator& operator=(const VoTranslator& other) = default;

    virtual int VoInit(const char* source, char separator);

    int EnumLanguages(CStringList& names);
    int SetLanguage(const CString& name);
    CString GetLanguage() const;
    CString GetLanguageCode() const { return m_strLanguageCode; }
    CString Lookup(const CString& key, CWnd* window = nullptr, const CString& languageName = CString());
    int SetSeparator(char separator);
    char GetSeparator() const { return m_cSeparator; }
    void SaveMap(CMap<CWnd*, CWnd*, CString, const CString&>* map) const;
    void SetMap(const CMap<CWnd*, CWnd*, CString, const CString&>* map);

    bool IsInitialised() const { return m_iInitialised == 1; }

protected:
    virtual void VoCleanup();
    CString LookupStringTable(const CString& key, const CString& code);
    void ParseRecursive(CXMLElement* element, const CString& key, const CString& path);
    void RefreshAllControls();

private:
    std::map<CWnd*, CString> m_windows;
    CString m_strSource;
    std::shared_ptr<CMyXML> m_pDocument;
    int m_iInitialised = 0;
    CString m_strLanguageCode;
    std::map<CString, CString> m_byName;
    std::map<CString, CString> m_byCode;
    std::map<CString, CString> m_keyPaths;
    char m_cSeparator = '.';
};
