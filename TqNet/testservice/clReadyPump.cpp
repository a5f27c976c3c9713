/*
 * Accepts connections into a borrowed list, pumps those with work and closes the ones that fail or
 * overrun the shared input budget. AcceptAll registers a newcomer's socket under its connection
 * id; Engine gathers ids from epoll and from the list's own buffers, then pumps them. m_track runs
 * beside the list with the activity, kept mark and counted input of an id, so a removal has to
 * pass through Drop or Forget for the budget to get its bytes back.
 */
#include "testservice/clReadyPump.h"

#include "connection/clTrace.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>

clReadyPump::clReadyPump(clConnectList& list)
    : m_list(list), m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_lastSweepMs(clNowMs())
{
    if (m_epoll < 0) clWarnTrace("No readiness set: every connection is pumped on every pass\n");
}

clReadyPump::~clReadyPump()
{
    if (m_epoll >= 0) ::close(m_epoll);
}

void clReadyPump::NoteActive(int id)
{
    // An unknown id is ignored rather than added, as a stray entry could later be picked for
    // shedding.
    auto it = m_track.find(id);
    if (it != m_track.end()) it->second.lastActive = clNowMs();
}

void clReadyPump::Keep(int id)
{
    auto it = m_track.find(id);
    if (it != m_track.end()) it->second.kept = true;
}

void clReadyPump::Drop(int id)
{
    auto it = m_track.find(id);
    if (it == m_track.end()) return;
    // The minimum keeps the unsigned total from wrapping: 100 held less 300 counted gives 0.
    if (m_budget) m_budget->held -= std::min(m_budget->held, it->second.input);
    m_track.erase(it);
}

void clReadyPump::Forget()
{
    for (auto it = m_track.begin(); it != m_track.end();) {
        auto elem = m_list.find(it->first);
        if (elem != m_list.end() && elem->second) {
            ++it;
            continue;
        }
        if (m_budget) m_budget->held -= std::min(m_budget->held, it->second.input);
        it = m_track.erase(it);
    }
}

bool clReadyPump::NewcomerWaits() const
{
    pollfd p{m_list.m_server->m_socket.m_handle, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

bool clReadyPump::ShedOne()
{
    const int64_t now = clNowMs();
    int oldest = 0;
    int64_t since = 0;
    for (const auto& [id, t] : m_track) {
        // With a grace of 2000 ms, a connection idle for 1999 ms is passed over and one idle for
        // 2000 ms may go.
        if (t.kept || now - t.lastActive < IdleGraceMs) continue;
        if (oldest == 0 || t.lastActive < since) {
            oldest = id;
            since = t.lastActive;
        }
    }
    if (oldest == 0) return false;
    clWarnTrace("Connection %d closed: idle for %lld ms, a newcomer takes its place\n", oldest,
                static_cast<long long>(now - since));
    m_list.Disconnect(oldest);
    Drop(oldest);
    ++m_shed;
    return true;
}

void clReadyPump::AcceptAll(size_t perListener, size_t room)
{
    if (!m_list.m_server) return;
    // Entries of vanished connections go first, or ShedOne could pick one and free no place.
    Forget();
    // Shedding at room 0 raises it to 1 and the accept takes it back to 0, so the next newcomer
    // needs a shed of its own.
    for (;;) {
        // A full listener (or service) lets a waiting newcomer in for its
        // idlest connection.
        if ((m_list.size() >= perListener || room == 0) && m_shedIdle && NewcomerWaits() && ShedOne())
            room = std::max<size_t>(room, 1);
        if (m_list.size() >= perListener || room == 0) {
            clTCPClient* extra = m_list.m_server->Accept();
            if (!extra) return;
            delete extra; // closes it
            ++m_refused;
            clWarnTrace("Connection refused: %zu open on this listener (cap %zu), room for %zu more in all\n",
                        m_list.size(), perListener, room);
            continue;
        }
        const int id = m_list.Accept();
        if (id == 0) return;
        --room;
        m_track[id].lastActive = clNowMs();
        auto it = m_list.find(id);
        if (m_epoll >= 0 && it != m_list.end() && it->second && it->second->m_tcp) {
            epoll_event ev{};
            ev.events = EPOLLIN | EPOLLRDHUP;
            ev.data.u64 = uint64_t(uint32_t(id));
            // A closed socket leaves the set by itself; its number may come back.
            epoll_ctl(m_epoll, EPOLL_CTL_ADD, it->second->m_tcp->m_socket.m_handle, &ev);
        }
    }
}

void clReadyPump::Engine(const std::function<void(int)>& removed)
{
    m_due.clear();
    const int64_t now = clNowMs();
    const bool sweep = m_epoll < 0 || now - m_lastSweepMs >= SweepMs;
    if (sweep) m_lastSweepMs = now;
    if (!sweep) {
        epoll_event events[256];
        int n;
        // A full batch may hide more, so it asks again; level-triggered sockets are reported
        // repeatedly, hence the size bound. With 300 connections it stops at 768 entries, the
        // first batch end past 600.
        do {
            n = epoll_wait(m_epoll, events, 256, 0);
            for (int i = 0; i < n; ++i) m_due.push_back(int(uint32_t(events[i].data.u64)));
        } while (n == 256 && m_due.size() < m_list.size() * 2);
    }
    // Epoll reports what arrives at the sockets; work already buffered in the process has to be
    // found here.
    for (auto& [id, elem] : m_list) {
        if (!elem) continue;
        const clTCPClient* tcp = elem->m_tcp;
        if (sweep || elem->m_send.m_count > 0 || !elem->m_pendingUdp.empty() ||
            (tcp && (tcp->m_output.m_byteCount > 0 || tcp->m_input.m_byteCount > 0)))
            m_due.push_back(id);
    }
    std::sort(m_due.begin(), m_due.end());
    m_due.erase(std::unique(m_due.begin(), m_due.end()), m_due.end());
    // Works on ids, since a disconnect or the removed callback may change the list during the
    // pass.
    for (int id : m_due) {
        auto it = m_list.find(id);
        if (it == m_list.end() || !it->second) continue; // gone since it was reported
        ++m_pumps;
        const bool alive = it->second->Engine();
        if (alive && m_budget) {
            Track& t = m_track[id];
            const clTCPClient* tcp = it->second->m_tcp;
            const size_t input = tcp && tcp->m_input.m_byteCount > 0 ? size_t(tcp->m_input.m_byteCount) : 0;
            // Replaces the old share by the new one: 1000 held, 300 before and 500 now give 1200.
            m_budget->held = m_budget->held - std::min(m_budget->held, t.input) + input;
            const bool grew = input > t.input;
            t.input = input;
            if (!grew || m_budget->held <= m_budget->bound) continue;
            clWarnTrace("Connection %d closed: its part of a frame would take the input held by all past %zu "
                        "bytes\n",
                        id, m_budget->bound);
            ++m_budget->closed;
        } else if (alive) {
            continue;
        }
        // Reached by a failed pump and by a budget overrun alike; removed is called last, when
        // list and budget no longer count the id.
        m_list.Disconnect(id);
        Drop(id);
        removed(id);
    }
}
