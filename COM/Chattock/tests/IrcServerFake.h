// The test service's chat server on a thread of its own, for the engine's
// tests and benchmark: pumped every millisecond, ended with the fake.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testservice/clTestChatServer.h"

class IrcServerFake {
public:
    IrcServerFake()
    {
        server_.Start();
        port = server_.Port();
        thread_ = std::thread([this] {
            while (!stop_) {
                {
                    std::lock_guard lk(m_);
                    server_.Pump();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~IrcServerFake()
    {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard lk(m_);
        return {server_.Lines().begin(), server_.Lines().end()};
    }
    bool Saw(const std::string& line)
    {
        std::lock_guard lk(m_);
        return server_.Saw(line);
    }
    void Broadcast(const std::string& bytes)
    {
        std::lock_guard lk(m_);
        server_.Broadcast(bytes);
    }
    void CloseClients()
    {
        std::lock_guard lk(m_);
        server_.CloseClients();
    }
    uint16_t port = 0;

private:
    std::mutex m_;
    clTestChatServer server_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
