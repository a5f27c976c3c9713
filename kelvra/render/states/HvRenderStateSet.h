// HvRenderStateSet: a drawable's render states, at most one shared state per
// kind, named and streamable. Sets are what model files store for their
// nodes, what effects copy from their templates, and what drawing merges into
// the current render-state record: pushed while a node's subtree is drawn,
// resolved (a snapshot of the record), popped, and applied just before the
// draw call, which sends only the kinds that changed.
//
// HvRenderStateSetBase is the abstract base of every object that pushes
// lists into the record; it carries the scene-object part that the stream
// form starts with (name, version, reference count, type id 14) and the
// modified flag.
//
// Rules:
// - Each held state carries one reference owned by the set; destroying the
//   set releases them. Resolved pointers hold nothing.
// - Push and Pop must be paired on the same set with no change between.
// - Stream form: the scene-object part ("version" marker, version, name, type
//   id), the number of held states, then per state its kind and its own form.
//   Read maps the kind ids of versions 0 and 1 to today's kinds and drops the
//   obsolete ones with their words; an id that no version knows fails the read
//   (the entry's bytes could not be skipped), and so does a count the stream
//   cannot hold. Write always writes version 2 or later, since it writes
//   today's kinds, so a set read from an old stream reads back the same.
// - Read needs the published render device: its cache gives the shared states.
#pragma once

#include "render/states/HvRenderState.h"

#include "foundation/HvPtrList.h"
#include "foundation/HvString.h"

#include <cstdint>
#include <iosfwd>

class HvRenderStateSetBase {
public:
    HvRenderStateSetBase() = default;
    HvRenderStateSetBase(const HvRenderStateSetBase&) = delete;
    HvRenderStateSetBase& operator=(const HvRenderStateSetBase&) = delete;
    virtual ~HvRenderStateSetBase() = default;

    virtual void SetVersion(int32_t newVersion) { version = newVersion; }
    // The scene-object part only; a stream without the "version" marker is
    // version 0 and its first string is the name.
    virtual bool Read(std::istream& in);
    virtual bool Write(std::ostream& out) const;
    virtual bool Equals(const HvRenderStateSetBase& other) const = 0;
    // Name and type id only.
    virtual void CopyFrom(const HvRenderStateSetBase& other);
    virtual HvRenderStateSetBase* Clone() const = 0;
    virtual void ResetCurrentState() {}
    virtual void ForceDefaultState() {}
    virtual HvRenderState* FindState(uint32_t kind) const = 0;
    virtual void AddState(HvRenderState* state) = 0;
    // As AddState, but a held state of the same kind is replaced where it
    // stands in the list (no list node freed or made): for states swapped
    // every few frames, such as a flip-book's texture.
    virtual void ReplaceState(HvRenderState* state) { AddState(state); }
    virtual void RemoveKind(uint32_t kind) = 0;
    virtual void RemoveState(HvRenderState* state) = 0;
    virtual void Clear() = 0;
    virtual HvRenderState* GetResolved(uint32_t kind) const = 0;
    virtual void SetResolved(uint32_t kind, HvRenderState* state) = 0;
    virtual void Apply() = 0;
    virtual void Resolve() = 0;
    virtual void Push() {}
    virtual void Pop() {}
    virtual void LoadTextures(uint32_t) {}
    virtual void ReleaseTextures() {}

protected:
    bool WriteSceneObject(std::ostream& out, int32_t writtenVersion) const;

public:
    // The null name until the set is named, as every scene object's.
    HvString name;
    int32_t version = 2;
    int32_t refCount = 0;
    int32_t typeId = 14;
    uint8_t modified = 0;
};

class HvRenderStateSet : public HvRenderStateSetBase {
public:
    static constexpr int32_t kStreamVersion = 2;

    HvRenderStateSet();
    ~HvRenderStateSet() override;

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    // True when all 15 resolved pointers are the other set's.
    bool Equals(const HvRenderStateSetBase& other) const override;
    // Appends the other set's states (each raised by one) and copies its
    // resolved pointers; meant for fresh sets.
    void CopyFrom(const HvRenderStateSetBase& other) override;
    HvRenderStateSetBase* Clone() const override;
    void ResetCurrentState() override;
    void ForceDefaultState() override;
    HvRenderState* FindState(uint32_t kind) const override;
    void AddState(HvRenderState* state) override;
    void ReplaceState(HvRenderState* state) override;
    void RemoveKind(uint32_t kind) override;
    void RemoveState(HvRenderState* state) override;
    void Clear() override;
    HvRenderState* GetResolved(uint32_t kind) const override;
    void SetResolved(uint32_t kind, HvRenderState* state) override;
    void Apply() override;
    void Resolve() override;
    void Push() override;
    void Pop() override;
    // Kinds 6, 5, 10, 1 and 12, in that order.
    void LoadTextures(uint32_t performanceType) override;
    void ReleaseTextures() override;

    const HvPtrList<HvRenderState>& Held() const { return held_; }

private:
    HvPtrList<HvRenderState> held_;
    HvRenderState* resolved_[HvRenderState::kSlotCount] = {};
};
