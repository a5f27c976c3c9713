// What every proxy service shares: the current message taken from its queue,
// the borrowed main connection and queue, its callback object (its own
// default one, or a caller's after SetCallbacks), the answer envelope check
// and the checked readers of received items.
//
// Answers are type 38 (success) or 39 (failure); item 0 names the answered
// request as a one-byte block; on 39 item 0 of the list at item 1 is the
// reason as a 4-byte block, least significant byte first.
// Text rule for everything received: display texts are cut to their buffer;
// an identifier (a name, an address) that does not fit drops the record.
#pragma once

#include "client/CConnectionList.h"
#include "client/CMsgQueue.h"
#include "client/clCallbacks.h"

#include <cstdint>

constexpr uint8_t TqSUCCESS = 38;
constexpr uint8_t TqFAIL = 39;
constexpr uint8_t clKindPlayer = 4;
constexpr uint8_t clKindRouter = 1;

inline const char* clOrEmpty(const char* text) { return text ? text : ""; }

// A 4-byte block read as a number, least significant byte first.
bool clReadBinary32(const clDataList& list, uint32_t index, int32_t& out);
// A text cut to size - 1 characters; false only when the item is no text.
bool clReadDisplay(const clDataList& list, uint32_t index, char* out, uint32_t size);
// A text that must fit whole; false when it is no text or too long.
bool clReadIdentifier(const clDataList& list, uint32_t index, char* out, uint32_t size);
// A 4-byte block number item, least significant byte first.
void clAddBinary32(clDataList& list, int32_t value);
// Overwrites every text item of the list, nested lists included.
void clWipeTexts(clDataList& list);

// The answer envelope of a message: false unless it is an answer to expected
// whose parts are well formed; reason is 0 on success.
bool clCheckReply(const CCurMessage* message, uint8_t expected, uint8_t& result, int32_t& reason);

template <class Interface, class Default>
class clServiceBase : public virtual ExtAlloc::OverrideAllocOperators {
public:
    clServiceBase() : m_callbacks(new Default), m_own(static_cast<Default*>(m_callbacks)) {}
    ~clServiceBase()
    {
        delete m_current;
        delete m_own;
    }
    clServiceBase(const clServiceBase&) = delete;
    clServiceBase& operator=(const clServiceBase&) = delete;

    // The caller's object serves every later call and stays the caller's.
    bool SetCallbacks(Interface* callbacks)
    {
        delete m_own;
        m_own = nullptr;
        m_callbacks = callbacks;
        m_external = 1;
        return true;
    }
    // The default object, null once a caller's object is installed.
    Default* DefaultCallbacks() { return m_own; }
    // Stores one function in the default object; after SetCallbacks the
    // caller's object is served through its own means.
    template <class Fn>
    bool Register(void (Default::*setter)(Fn), Fn fn)
    {
        if (m_own) (m_own->*setter)(fn);
        return true;
    }

    // Makes the first queued message of the key the current one.
    CCurMessage* FetchMessage(int32_t key)
    {
        delete m_current;
        m_current = nullptr;
        if (m_queue && key >= 0 && key <= 0xFFFF) m_current = m_queue->Take(uint16_t(key));
        return m_current;
    }
    bool CheckReply(uint8_t expected, uint8_t& result, int32_t& reason)
    {
        return clCheckReply(m_current, expected, result, reason);
    }
    // The current message's list item, null when absent or no list.
    const clDataList* ItemList(uint32_t index) const
    {
        clDataList* list = nullptr;
        if (!m_current || !m_current->m_data || !m_current->m_data->GetListItemAt(list, index)) return nullptr;
        return list;
    }
    // Stores the main connection and queue; refuses a second connection.
    bool Init(CConnection* connection, CMsgQueue* queue)
    {
        if (m_connection) return false;
        m_connection = connection;
        m_queue = queue;
        return true;
    }
    bool Reset()
    {
        m_connection = nullptr;
        m_queue = nullptr;
        return true;
    }
    // An answer that carries nothing but its envelope.
    bool HandleResultOnly(uint8_t number, void (Interface::*slot)(uint8_t, int32_t))
    {
        FetchMessage(number);
        uint8_t result = 0;
        int32_t reason = 0;
        if (!CheckReply(number, result, reason)) return false;
        (m_callbacks->*slot)(result, reason);
        return true;
    }
    bool Send(uint8_t type, const clDataList& payload)
    {
        return m_connection && m_connection->Send(type, clKindRouter, payload);
    }

    CCurMessage* m_current = nullptr;
    CConnection* m_connection = nullptr;
    CMsgQueue* m_queue = nullptr;
    Interface* m_callbacks;
    uint8_t m_external = 0;

private:
    Default* m_own;
};

