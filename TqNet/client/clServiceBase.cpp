/*
 * Checks and decodes single items of received lists, packs numbers for sending, and overwrites
 * texts in place. Each reader returns false for an item it can't accept, so callers chain the
 * calls and stop at the first bad one. clCheckReply uses the number reader to fetch the reason of
 * a failure.
 */
#include "client/clServiceBase.h"

#include <cstring>

bool clReadBinary32(const clDataList& list, uint32_t index, int32_t& out)
{
    uint8_t b[4];
    if (!list.GetBinary(b, 4, index)) return false;
    // Each byte is widened to uint32_t before its shift, so a high byte of 0x80 or more never
    // reaches the sign bit of an int. Bytes FE FF FF FF give 0xFFFFFFFE, which is -2.
    out = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

bool clReadDisplay(const clDataList& list, uint32_t index, char* out, uint32_t size)
{
    clDataStr* item = nullptr;
    if (!list.GetStringItem(item, index) || size == 0) return false;
    list.GetStringN(out, index, size); // false only when cut, which is the rule here
    return true;
}

bool clReadIdentifier(const clDataList& list, uint32_t index, char* out, uint32_t size)
{
    clDataStr* item = nullptr;
    if (!list.GetStringItem(item, index) || item->size() >= size) return false;
    // An embedded zero would make two names compare equal: refused too.
    if (std::memchr(item->data(), 0, item->size())) return false;
    return list.GetStringN(out, index, size);
}

void clAddBinary32(clDataList& list, int32_t value)
{
    const uint32_t v = uint32_t(value);
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    list.AddBinary(b, 4);
}

void clWipeTexts(clDataList& list)
{
    for (clData* item : list) {
        if (!item) continue;
        if (item->GetType() == clDataTypeStr) {
            auto* text = static_cast<clDataStr*>(item);
            // Writing through volatile keeps the compiler from dropping these stores when the list
            // is destroyed right afterwards.
            volatile char* p = text->data();
            for (size_t i = 0; i < text->size(); ++i) p[i] = 0;
        } else if (item->GetType() == clDataTypeList) {
            clWipeTexts(*static_cast<clDataList*>(item));
        }
    }
}

bool clCheckReply(const CCurMessage* message, uint8_t expected, uint8_t& result, int32_t& reason)
{
    if (!message || !message->m_data) return false;
    if (message->m_type != TqSUCCESS && message->m_type != TqFAIL) return false;
    uint8_t answered = 0;
    if (!message->m_data->GetBinary(&answered, 1, 0) || answered != expected) return false;
    if (message->m_type == TqSUCCESS) {
        result = TqSUCCESS;
        reason = 0;
        return true;
    }
    clDataList* list = nullptr;
    int32_t code = 0;
    // result and reason are set only after these reads, so a false return leaves the caller's
    // values as they were.
    if (!message->m_data->GetListItemAt(list, 1) || !clReadBinary32(*list, 0, code)) return false;
    result = TqFAIL;
    reason = code;
    return true;
}
