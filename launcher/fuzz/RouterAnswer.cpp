// A router answer from the wire: the bytes of one service message. Reading
// must never crash or read past the message, and what it gives must fit the
// launcher's fields.
#include "launcher/CLauncherClient.h"

#include "connection/clMessage.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 100000) return 0;
    std::unique_ptr<clTqMessage> m(clTqMessage::DecodeCopy(data, uint32_t(size)));
    if (!m || !m->m_payload) return 0;
    RouterAnswer a;
    if (!ReadRouterAnswer(m->m_type, *m->m_payload, a)) return 0;
    if (a.address.size() > 128 || a.serverAddress.size() > 127 || a.sessionName.size() > 32) std::abort();
    for (const RouterGroup& g : a.groups)
        if (g.name.size() > 32) std::abort();
    return 0;
}
