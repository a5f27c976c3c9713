/*
 * Loading turns an XML language file into lookup tables: language names to codes and back, and
 * dotted keys to element paths. The texts stay in the document; a lookup joins a stored path and a
 * language code to fetch one, so a change of language rebuilds no table. SetLanguage stores the
 * new code, then looks up each remembered window's key again. The separator has to be set before
 * the paths are built, since the tables and the document's path queries both depend on it.
 */
#include "Polyvar/VoTranslator.h"

#include <strings.h>

#include "core/DebugOutput.h"
#include "markwell/Markwell.h"
#include "win/Win.h"

namespace {
// Load flags of an address: reload, no cache write, as the client asks.
constexpr unsigned long kAddressLoadFlags = 0x84000002ul;

bool IsAddress(const CString& source)
{
    // "https://" is read as an address too; it could never be a local file.
    return strncasecmp(source.GetString(), "http://", 7) == 0 || strncasecmp(source.GetString(), "https://", 8) == 0;
}
} // namespace

VoTranslator::VoTranslator() = default;

VoTranslator::~VoTranslator() { VoCleanup(); }

void VoTranslator::VoCleanup()
{
    // Both are tested because a load without a language list leaves a document behind while the
    // flag is still 0. The remembered windows and the language code are kept and carry over into a
    // second VoInit.
    if (!m_iInitialised && !m_pDocument) return;
    m_pDocument.reset();
    m_byName.clear();
    m_byCode.clear();
    m_keyPaths.clear();
    m_iInitialised = 0;
}

int VoTranslator::VoInit(const char* source, char separator)
{
    // A second initialisation starts from a clean table, so that no key of the
    // old file points into the new one.
    VoCleanup();
    m_strSource = source;
    auto doc = std::make_shared<CMyXML>();
    bool loaded = IsAddress(m_strSource) ? doc->LoadURL(m_strSource, kAddressLoadFlags) : doc->LoadLocal(m_strSource);
    if (!loaded) {
        CString line = "Failed to load the xml file: " + m_strSource + "\n";
        OutputDebugStringA(line);
        return 0;
    }
    m_pDocument = std::move(doc);
    SetSeparator(separator);

    CString listPath;
    listPath.Format("languagefile%cenumlang", m_cSeparator);
    CXMLElement* list = m_pDocument->GetElement(listPath);
    if (!list) return 0;
    int count = list->CountChildren("lang");
    for (int i = 0; i < count; ++i) {
        CString langPath;
        langPath.Format("languagefile%cenumlang%clang(%d)", m_cSeparator, m_cSeparator, i);
        CXMLElement* lang = m_pDocument->GetElement(langPath);
        if (!lang) continue;
        CString name(lang->GetText());
        CXMLAttribute* code = lang->GetAttribute("code");
        if (code && !name.IsEmpty()) {
            CString c(code->GetValue());
            m_byName[name] = c;
            m_byCode[c] = name;
        }
    }
    m_iInitialised = 1;
    CString tablePath;
    tablePath.Format("languagefile%cstringtable", m_cSeparator);
    CXMLElement* table = m_pDocument->GetElement(tablePath);
    if (!table) {
        // The language maps stay filled, so EnumLanguages still lists the names after this
        // failure.
        m_iInitialised = 0;
        return 0;
    }
    ParseRecursive(table, CString(), CString());
    return 1;
}

// Walks depth first and builds key and path side by side. Sections and entries are numbered apart,
// as a path index counts siblings of one tag: with '.' as separator, the first entry of the first
// subsection of the first section gets ".section(0).section(0).entry(0)".
void VoTranslator::ParseRecursive(CXMLElement* element, const CString& key, const CString& path)
{
    int sections = 0, entries = 0, pos = 0;
    CXMLElement* child = nullptr;
    while (element->GetNextChild(pos, &child)) {
        std::string tag = child->GetTagName();
        CXMLAttribute* idAttr = child->GetAttribute("id");
        CString id(idAttr ? idAttr->GetValue() : std::string());
        if (tag == "section") {
            CString childPath;
            childPath.Format("%s%csection(%d)", path.GetString(), m_cSeparator, sections);
            ParseRecursive(child, key + "." + id, childPath);
            ++sections;
        } else if (tag == "entry") {
            CString childPath;
            childPath.Format("%s%centry(%d)", path.GetString(), m_cSeparator, entries);
            m_keyPaths.emplace(key + "." + id, childPath); // the first definition wins
            // A duplicate is counted too, or the entries after it would get the path of the wrong
            // element.
            ++entries;
        }
    }
}

int VoTranslator::EnumLanguages(CStringList& names)
{
    names.RemoveAll();
    for (const auto& [name, code] : m_byName) names.AddTail(name);
    return static_cast<int>(names.GetCount());
}

int VoTranslator::SetLanguage(const CString& name)
{
    if (name.IsEmpty()) return 0;
    auto it = m_byName.find(name);
    if (it == m_byName.end()) return 0;
    m_strLanguageCode = it->second;
    RefreshAllControls();
    return 1;
}

CString VoTranslator::GetLanguage() const
{
    if (m_strLanguageCode.IsEmpty()) return {};
    auto it = m_byCode.find(m_strLanguageCode);
    return it == m_byCode.end() ? CString() : it->second;
}

int VoTranslator::SetSeparator(char separator)
{
    m_cSeparator = separator;
    if (m_pDocument) m_pDocument->SetPathSeparator(separator);
    return 1;
}

// A key missing from the table is reported even when no language is set. For "DialogSession.Title"
// and "en", a stored path ".section(0).entry(0)" becomes
// "languagefile.stringtable.section(0).entry(0).en".
CString VoTranslator::LookupStringTable(const CString& key, const CString& codeGiven)
{
    CString code = codeGiven.IsEmpty() ? m_strLanguageCode : codeGiven;
    // Stored keys begin with a dot, because ParseRecursive starts from an empty key and puts a dot
    // before each id.
    auto it = m_keyPaths.find("." + key);
    if (it == m_keyPaths.end() || !m_pDocument) return "!!" + key + "!!(" + code + ")";
    CString path;
    path.Format("languagefile%cstringtable%s%c%s", m_cSeparator, it->second.GetString(), m_cSeparator,
                code.GetString());
    CXMLElement* text = code.IsEmpty() ? nullptr : m_pDocument->GetElement(path);
    if (!text) return "?def_nf?_" + key;
    return CString(text->GetText());
}

CString VoTranslator::Lookup(const CString& key, CWnd* window, const CString& languageName)
{
    // Remembered before the lookup, so even a window with a missing key is tried again at the next
    // change of language, and then in the current language rather than in languageName.
    if (window) m_windows.emplace(window, key);
    if (languageName.IsEmpty()) return LookupStringTable(key, m_strLanguageCode);
    auto it = m_byName.find(languageName);
    return LookupStringTable(key, it == m_byName.end() ? m_strLanguageCode : it->second);
}

void VoTranslator::RefreshAllControls()
{
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        CWnd* window = it->first;
        if (IsWindow(window->m_hWnd)) {
            window->SetWindowText(Lookup(it->second));
            ++it;
        } else {
            it = m_windows.erase(it);
        }
    }
}

void VoTranslator::SaveMap(VoTranslatorWindowMap* map) const
{
    if (!map) return;
    for (const auto& [window, key] : m_windows) map->SetAt(window, key);
}

void VoTranslator::SetMap(const VoTranslatorWindowMap* map)
{
    if (!map) return;
    for (POSITION pos = map->GetStartPosition(); pos;) {
        CWnd* window = nullptr;
        CString key;
        map->GetNextAssoc(pos, window, key);
        // A window already remembered keeps its key, and no text changes until the next refresh.
        m_windows.emplace(window, key);
    }
}
