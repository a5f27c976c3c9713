// HvContainer: the component that owns other components. Children keep their
// load order; the z order (one byte a child, bottom first) is the drawing
// order, so a container holds at most 256 children: AddChild refuses more
// (returns -1 and leaves the caller the owner). It tracks the focused child
// and the typing target, moves the focus on request, slides its children in
// when shown (transition 4) and passes clicks and keys down. Factory type 1.
//
// Screen navigation (181 open, 182 close, 183 close all) is posted to the
// local player; the root container handles it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/components/HvComponent.h"

class HvContainer : public HvComponent {
public:
    static constexpr uint8_t kSlideIn = 4;
    static constexpr float kSlideSeconds = 2.0f;
    // The slide-in measures the right edge here, whatever the resolution.
    static constexpr int32_t kLayoutRight = 640;

    HvContainer();
    ~HvContainer() override;

    bool IsContainer() const override { return true; }
    HvContainer* AsContainer() override { return this; }
    void SetPosition(int32_t px, int32_t py) override;
    void MoveBy(int32_t dx, int32_t dy) override;
    int32_t Initialize() override;
    void UpdateScreenPosition() override;
    HvComponent* Pick(int32_t px, int32_t py) override;
    HvComponent* GetFocus() const override { return focused_; }
    void SetFocus(HvComponent* component) override;
    void Activate() override;
    void ReleaseSurface() override;
    void RestoreSurface() override;
    void Update() override;
    void SetScale(float sx, float sy, float px, float py) override;
    int32_t AddChild(HvComponent* child) override;
    void SetVisible(bool visible) override;
    bool Load(HvUILoad& load) override;
    void HandleGameMessage(HvGameMessage* message) override;

    virtual void ShowScreen();
    virtual void HideScreen();
    virtual void CloseScreen(const char* screen);
    virtual void CloseScreen(const HvWString& screen);
    virtual void Close() { CloseScreen(name); }
    virtual void OpenScreen(const char* screen, bool rememberOpener);
    virtual void OpenScreen(const HvWString& screen, bool rememberOpener);
    virtual void UpdateChildren();

    // The first child of that name. A container of many children (the root's
    // screens and dialogs) finds it through an index by name, made at the
    // first lookup after its tree last changed.
    HvComponent* FindComponent(const HvWString& childName) const;
    HvComponent* FindComponent(const char* childName) const;
    static constexpr size_t kIndexedFrom = 12;
    HvComponent* FindNestedComponent(const HvWString& outer, const HvWString& inner) const;
    int32_t IndexOfComponent(const HvWString& childName) const;
    HvComponent* GetComponentAt(int32_t index) const;
    int32_t GetChildCount() const { return static_cast<int32_t>(children_.size()); }
    HvComponent* GetTopVisibleChild() const;
    void BringToFront(HvComponent* component);
    int32_t FirstFocusable() const;
    int32_t NextFocusable(int32_t index) const;
    int32_t PreviousFocusable(int32_t index) const;
    void SendClick(HvComponent* child);
    void ClickComponent(const HvWString& childName);
    void ClickComponent(int32_t index);
    void SetTypingTarget(HvComponent* component);
    HvComponent* GetTypingTarget() const { return typingTarget_; }
    const std::vector<uint8_t>& ZOrder() const { return zOrder_; }

    static void CloseAllScreens();
    void QueueOpenScreen(const HvWString& target, int32_t value, bool rememberOpener);
    void QueueCloseScreen(int32_t value);
    static void RunDeferredMessages();

    // Takes every child of the other container (in order) into this one.
    void AdoptChildren(HvContainer& other);
    // A count that moves whenever any container anywhere gains, gives up or
    // loses children (a tree loaded or rebuilt, a container destroyed), so a
    // component found by name stays valid while the count is unchanged.
    // Names are fixed once a child is in a tree, but for HvComponent::Rename.
    static uint64_t TreeGeneration() { return treeGeneration_.load(std::memory_order_relaxed); }
    // Copies the fields of the component and container records.
    void TakeRecordFields(const HvContainer& other);

    uint8_t slideKind = 0;
    uint8_t spareByte = 0;
    uint8_t transition = 0;
    uint8_t sliding = 0;
    float slideDuration = 0;
    float slideElapsed = 0;
    uint32_t spareWord = 0xFFFFFFFFu;
    uint8_t passToParent = 0;
    uint8_t passToOpener = 0;
    uint8_t renderAfterChildren = 0;

protected:
    bool Focusable(int32_t index) const;
    void MoveFocus(int32_t neighbour, int32_t from, int32_t direction);
    // Reads the children of a container record.
    bool LoadChildren(HvUILoad& load);

    std::vector<HvComponent*> children_;
    HvComponent* focused_ = nullptr;
    std::vector<uint8_t> zOrder_;
    HvComponent* typingTarget_ = nullptr;

private:
    friend class HvComponent;
    static void TreeChanged() { treeGeneration_.fetch_add(1, std::memory_order_relaxed); }
    struct NameIndex;
    // The index by name, or null for a container of few children; rebuilt when
    // its generation is not the tree's.
    const NameIndex* Names() const;
    template <class Name>
    int32_t IndexOfName(const Name& childName) const;
    mutable std::unique_ptr<NameIndex> names_;
    // One RestoreSurface over a tree activates each container at most once:
    // a container its parent's Activate reached in this pass has activated
    // its children already (main thread only).
    static inline uint64_t restorePass_ = 0;
    static inline bool restoring_ = false;
    uint64_t activatedPass_ = 0;
    static inline std::atomic<uint64_t> treeGeneration_{1};
};

// The framework's root container, for the deferred queue and the text
// components; null until one is made.
class HvRootContainer;
HvRootContainer* HvUIRoot();
void HvSetUIRoot(HvRootContainer* root);
