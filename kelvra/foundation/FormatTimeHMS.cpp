#include "foundation/FormatTimeHMS.h"

namespace {

void TwoDigits(char16_t* out, uint32_t value)
{
    out[0] = char16_t(u'0' + value / 10);
    out[1] = char16_t(u'0' + value % 10);
}

} // namespace

const char16_t* FormatTimeHMS(uint32_t seconds)
{
    // One buffer per thread: the result stays valid until this thread's next call.
    static thread_local char16_t text[9];
    TwoDigits(text, (seconds / 3600) % 100);
    text[2] = u':';
    TwoDigits(text + 3, (seconds / 60) % 60);
    text[5] = u':';
    TwoDigits(text + 6, seconds % 60);
    text[8] = 0;
    return text;
}
