// HvClassUtils: creates streamable objects from their 16-bit type id and reads
// and writes them on binary streams prefixed by that id.
//
// Rules:
// - Valid ids are 1 to 255; id 0 and ids of 256 and more never have a creator,
//   and Register outside 1 to 255 is ignored. A later Register replaces an
//   earlier one.
// - Initialize clears every creator, then registers the engine's typed values
//   (RegisterEngineTypes), the game's (RegisterGameTypes) and any others
//   (RegisterMoreTypes); managers initialised later Register their own.
// - ReadObject reads the id and, when it can make an object, that object's own
//   form; otherwise it answers null with the stream right after the two id bytes.
//   It never makes an HvVoidPtr: a pointer from a stream means nothing here.
// - WriteObject writes the id 0 for a null object.
// One instance, made by GetInstance and deleted by the game manager.
#pragma once

#include <cstdint>
#include <iosfwd>

class HvObject;

class HvClassUtils {
public:
    using Creator = HvObject* (*)();
    static constexpr int kCreatorCount = 256;

    static HvClassUtils* GetInstance();
    // The instance, or null when none was made.
    static HvClassUtils* Existing();

    HvClassUtils();
    virtual ~HvClassUtils();
    HvClassUtils(const HvClassUtils&) = delete;
    HvClassUtils& operator=(const HvClassUtils&) = delete;

    virtual int32_t Initialize();
    // A new object with one reference held by the caller, or null.
    virtual HvObject* Create(uint16_t id);
    virtual HvObject* ReadObject(std::istream& in);
    virtual void WriteObject(const HvObject* object, std::ostream& out);
    virtual void Register(uint16_t id, Creator creator);
    virtual bool HasCreatorTable() const { return true; }

protected:
    virtual void RegisterEngineTypes();
    virtual void RegisterGameTypes();
    virtual void RegisterMoreTypes();

private:
    Creator creators_[kCreatorCount] = {};
};
