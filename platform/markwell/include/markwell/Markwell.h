// The XML library: a document read from a local file, an address or a text,
// and its elements reached by paths.
//
// A path names elements from the root joined by the separator ('.' unless set
// otherwise), the first name being the root element's; a name followed by a
// number in parentheses, "lang(3)", picks the child of that name with that
// index counted from 0, a bare name the first. Texts are returned in 8-bit
// Windows-1252 form (characters outside it become '?'). Elements and
// attributes are owned by the document and stay valid until it is loaded
// again or destroyed. Documents larger than 16 MiB are refused.
#pragma once

#include <memory>
#include <string>

class CXMLDocument;

class CXMLAttribute {
public:
    std::string GetValue() const;

private:
    friend class CXMLDocument;
    explicit CXMLAttribute(void* attr) : attr_(attr) {}
    void* attr_;
};

class CXMLElement {
public:
    std::string GetTagName() const;
    std::string GetText() const; // text of the element's first text child, empty when none
    // Next child element in document order: *child and pos advance; 0 when no
    // child is left.
    int GetNextChild(int& pos, CXMLElement** child);
    int CountChildren(const char* name) const;
    CXMLElement* GetChild(const char* name);
    CXMLAttribute* GetAttribute(const char* name);

private:
    friend class CXMLDocument;
    CXMLElement(CXMLDocument* doc, void* node) : doc_(doc), node_(node) {}
    CXMLDocument* doc_;
    void* node_;
};

class CXMLDocument {
public:
    CXMLDocument();
    virtual ~CXMLDocument();
    CXMLDocument(const CXMLDocument&) = delete;
    CXMLDocument& operator=(const CXMLDocument&) = delete;

    bool LoadLocal(const char* path); // a Windows-form or host path
    // An http, https, ftp or ftps address; flags are the session's load
    // flags and change nothing here (nothing is cached).
    bool LoadURL(const char* url, unsigned long flags = 0);
    bool LoadText(const char* text, size_t length);

    void SetPathSeparator(char separator) { separator_ = separator; }
    char GetPathSeparator() const { return separator_; }

    CXMLElement* GetRoot();
    CXMLElement* GetElement(const char* path);
    // Where the last load stopped and why (empty after a good load).
    const std::string& GetLastError() const { return error_; }

private:
    friend class CXMLElement;
    CXMLElement* Wrap(void* node);
    CXMLAttribute* WrapAttribute(void* attr);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    char separator_ = '.';
    std::string error_;
};

class CMyXML : public CXMLDocument {
public:
    std::string GetAttributeText(const char* elementPath, const char* attributeName);
    std::string GetElementText(const char* elementPath);
};
