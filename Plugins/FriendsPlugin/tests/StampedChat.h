// Stamped chat lines between two friends-preview chat-peer processes
// (--lines N, with or without --alone) on a loopback test service: the run of
// the pair and the check of what each said. Every line must arrive, in
// order, with the text that was sent; a line's latency is the receiver's
// CLOCK_MONOTONIC when it first stood in its log less the one the sender
// wrote into it. For the chat-line benchmark and its test.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "testservice/clClientProcesses.h"

namespace friendsharness {

// What one peer said: its lines as sent, and the friend's as shown ("line I
// T", the "[nick] " cut off) with the time each was first seen.
struct StampedSaid {
    std::vector<std::string> sent;
    std::vector<std::pair<long long, std::string>> shown;
};

inline StampedSaid ReadStamped(const std::string& out, const std::string& own)
{
    StampedSaid s;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("sent: ", 0) == 0) s.sent.push_back(l.substr(6));
        if (l.rfind("chat@", 0) != 0) continue;
        const size_t colon = l.find(": ");
        if (colon == std::string::npos) continue;
        const std::string text = l.substr(colon + 2);
        const size_t close = text.find("] line ");
        if (text.empty() || text[0] != '[' || close == std::string::npos || text.substr(1, close - 1) == own) continue;
        s.shown.emplace_back(std::atoll(l.c_str() + 5), text.substr(close + 2));
    }
    return s;
}

// The latencies in ms of the n lines from one peer to the other; empty, with
// why, when a line is missing, out of order or changed.
inline std::vector<double> StampedLatencies(const StampedSaid& from, const StampedSaid& to, int n, std::string& why)
{
    std::vector<double> ms;
    if (from.sent.size() != size_t(n) || to.shown.size() != from.sent.size()) {
        why = "sent " + std::to_string(from.sent.size()) + " lines, shown " + std::to_string(to.shown.size());
        return {};
    }
    for (size_t i = 0; i < from.sent.size(); ++i) {
        if (to.shown[i].second != from.sent[i] || from.sent[i].rfind("line " + std::to_string(i) + " ", 0) != 0) {
            why = "line " + std::to_string(i) + " came as \"" + to.shown[i].second + "\"";
            return {};
        }
        const long long at = std::atoll(from.sent[i].c_str() + from.sent[i].rfind(' ') + 1);
        ms.push_back(double(to.shown[i].first - at) / 1e6);
    }
    return ms;
}

// alice and bob send each other n stamped lines (alone: the chat component
// alone, in a channel of its own; else alice invites bob into a chat of the
// friends windows), in folders under root; the latencies of both ways, or
// empty with why.
inline std::vector<double> RunStampedPair(testservice::PumpedService& service, const std::string& program,
                                          const std::string& root, bool alone, int n, std::string& why)
{
    const std::string router = std::to_string(service.service.RouterPort());
    const std::string chat = std::to_string(service.service.ChatPort());
    auto args = [&](const char* user) {
        std::vector<std::string> a = {"--user", user, "--router", router, "--chat", chat, "--lines",
                                      std::to_string(n), "--seconds", "120"};
        if (alone) a.insert(a.end(), {"--alone", "--channel", "270270270", "--password", "StampedChat27"});
        else if (std::string(user) == "alice") a.insert(a.end(), {"--invite", "bob"});
        return a;
    };
    const pid_t bob = testservice::StartClient(program, "chat-peer", root + "/bob", args("bob"));
    if (bob <= 0 || !service.AwaitLogin("bob")) { // so that alice's invitation finds him
        why = "bob did not log in";
        if (bob > 0) testservice::AwaitExit(bob);
        return {};
    }
    const pid_t alice = testservice::StartClient(program, "chat-peer", root + "/alice", args("alice"));
    const testservice::Ended a = alice > 0 ? testservice::AwaitClient(alice, root + "/alice") : testservice::Ended{},
                             b = testservice::AwaitClient(bob, root + "/bob");
    if (a.code != 0 || b.code != 0) {
        why = "a client failed:\n" + a.err + "\n" + b.err;
        return {};
    }
    const StampedSaid aliceSaid = ReadStamped(a.out, "alice"), bobSaid = ReadStamped(b.out, "bob");
    std::vector<double> all = StampedLatencies(aliceSaid, bobSaid, n, why);
    if (all.empty()) {
        why = "alice to bob: " + why;
        return {};
    }
    const std::vector<double> back = StampedLatencies(bobSaid, aliceSaid, n, why);
    if (back.empty()) {
        why = "bob to alice: " + why;
        return {};
    }
    all.insert(all.end(), back.begin(), back.end());
    return all;
}

} // namespace friendsharness
