// HvRootContainer: the top of the UI tree (factory type 2; the game's root
// derives from it). It reads the UI resource file, keeps the stack of open
// screens (181 open, 182 close, 183 close all), turns mouse messages into
// hover, press and click, window key messages into UI messages for the top
// screen, repeats clicks on held buttons (flag 0x200) and runs a queue of
// deferred UI messages.
//
// Reading is all or nothing: the file is read whole into a staging tree; an
// unknown or unregistered type, a short file, a count past the end, more than
// 256 children or a tree deeper than 32 levels refuses the whole file, with
// one log line naming offset and type, and the root stays as it was. A good
// load appends its colour tables, selection groups and screens to what is
// there.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/components/HvContainer.h"

class HvSelectionGroup {
public:
    void Select(HvComponent* component);
    void Clear();
    HvComponent* selected = nullptr;
    int32_t index = 0;
};

class HvRootContainer : public HvContainer {
public:
    static constexpr float kRepeatDelay = 0.25f;
    static constexpr float kRepeatInterval = 0.05f;
    // More groups than this in one file are refused: each costs memory but
    // no bytes of the file.
    static constexpr uint32_t kMaxSelectionGroups = 4096;

    HvRootContainer();
    ~HvRootContainer() override;

    int32_t Initialize() override;
    void Update() override;
    bool Load(HvUILoad& load) override;
    void HandleGameMessage(HvGameMessage* message) override;
    int32_t RegisterHandlers() override;
    void UnregisterHandlers() override;

    // True when the file was read (an unreadable file reads nothing and is
    // not an error to the caller); the tree is positioned and activated in
    // every case.
    virtual bool LoadFromFile(const char* path, bool skipTree);
    // The same on bytes already in memory; false when refused.
    bool LoadFromBytes(const uint8_t* data, size_t size, bool skipTree, const char* what = "memory");
    virtual int32_t HandleKeyEvent(void* window, uint32_t message, uint32_t wparam, uint32_t lparam);
    // The screen HandleKeyEvent hands the window's keys to: here the top
    // visible child (null when none).
    virtual HvComponent* KeyTarget() const { return GetTopVisibleChild(); }

    void Run() { Update(); }
    void CloseAll();
    bool IsScreenOpen(const HvWString& screen) const;
    void AddSelectionGroup();
    void CreateSelectionGroups(uint32_t n);
    HvSelectionGroup* GetSelectionGroup(int32_t i) const;
    int32_t GetSelectionGroupCount() const { return static_cast<int32_t>(groups_.size()); }
    void QueueDeferredMessage(HvGameMessage* message);
    void ProcessDeferredMessage();
    size_t DeferredCount() const { return deferred_.size(); }

    const std::vector<HvComponent*>& ScreenStack() const { return stack_; }
    HvComponent* GetPressed() const { return pressed_; }
    // The last refusal of a load ("" when the last load was good).
    const std::string& LastError() const { return lastError_; }

    uint8_t active = 0;
    uint8_t shown = 1;
    uint8_t rootByte = 0;
    int32_t layoutWidth = 640, layoutHeight = 480;
    uint8_t repeatArmed = 0;
    float repeatDelayTimer = 0;
    float repeatDelay = kRepeatDelay;
    uint8_t repeating = 0;
    float repeatTimer = 0;
    float repeatInterval = kRepeatInterval;

private:
    void OpenScreenByName(const HvWString& openerName, const HvWString& target, bool remember);
    void CloseScreenByName(const HvWString& screen);
    void ButtonDown(int32_t px, int32_t py);
    void ButtonUp(HvGameMessage* message, bool dbl);
    void MouseMove(int32_t px, int32_t py);
    void RepeatStep();
    void Forget(HvComponent* component);

    std::vector<HvComponent*> stack_;
    std::vector<std::unique_ptr<HvSelectionGroup>> groups_;
    std::deque<HvGameMessage*> deferred_;
    HvComponent* pressed_ = nullptr;
    bool registered_ = false;
    std::string lastError_;
};
