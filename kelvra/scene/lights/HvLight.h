// HvLight: the scene's light source, a transform node of node type id 1.
// The renderer uses a light two ways: the hardware light manager copies it
// into a Direct3D light when a camera pushes it (HvLightMgr), and LightModel
// adds or removes its contribution to the stored vertex colours of a model's
// meshes on the processor (static lighting of rooms).
//
// Light types and their falloff f at distance d (k1, k2 the linear and
// quadratic attenuations): 0 ambient and 1 directional: 1; 2 point and 5
// spot: 1/d; 3 and 6: 1/(d²·k1); 4 and 7: 1/(d²·(d²·k2 + k1)); 8 is the
// projected light (HvProjectedLight); any other type lights nothing.
// A falloff whose divisor is 0 (a point at the light, an attenuation of 0
// from a file) or that gives no finite number contributes nothing.
//
// Every light takes the next value of a program-wide id counter starting at
// 0; the light manager keys its records by that id, and a light's death
// hands its record back to every live manager (HvLightMgr::LightDestroyed).
//
// Stream form (little-endian, no transform-node part): name, u32 lightType,
// localDirection (3 floats), coneAngle, coneSinSq, coneCosSq, the constant,
// linear and quadratic attenuations, range, ambient, diffuse and specular
// colours (4 floats each), u8 enabled. Read is all-or-nothing.
//
// Placed-light record (ReadPlaced, the map's light chunks): a 4x3 transform
// (the 3x3 part, then the translation), u32 lightType, three colours, float
// intensity, three floats not kept, float range, a byte not kept, u32 n,
// then n pairs (model name, u32 mesh index). The light joins the light list
// of each named mesh that exists; unknown models and mesh indices past the
// model's meshes are skipped (the latter logged).
#pragma once

#include <cstdint>
#include <iosfwd>

#include "foundation/HvArray.h"
#include "foundation/HvString.h"
#include "render/device/HvColor.h"
#include "render/device/HvSoftVertex.h"
#include "scene/nodes/HvTransformNode.h"

class HvLight;

// The light manager's own fields of a record (a light used as a parameter
// copy). In the original 32-bit layout they filled 48 bytes of the light.
struct HvLightMgrLinks {
    static constexpr uint32_t kStoredBytes = 48;

    HvLight* chainNext = nullptr; // hash chain, also the free list
    HvLight* enabledPrev = nullptr;
    HvLight* enabledNext = nullptr;
    HvLight* source = nullptr; // the light this record copies
    uint8_t hasSlot = 0;
    uint32_t slot = 0; // Direct3D light index while hasSlot
};

// A mesh as the light sees it: its software vertices, whether lighting skips
// it, and the lights that reach it. The model code implements it.
class HvLitMesh {
public:
    virtual ~HvLitMesh() = default;
    // The mesh's skip flag is set, or its render object refuses vertex lighting.
    virtual bool SkipsLighting() const = 0;
    virtual int32_t VertexCount() const = 0;
    virtual HvSoftVertexShared* Vertices() = 0;
    virtual HvArray<HvLight*>& Lights() = 0;
};

// A model as the light sees it: its frame and its meshes in order.
class HvLitModel {
public:
    virtual ~HvLitModel() = default;
    virtual const HvTransformNode& Frame() const = 0;
    virtual int32_t MeshCount() const = 0;
    virtual HvLitMesh* MeshAt(int32_t index) = 0; // null past the end
};

// How ReadPlaced finds a model by name (the render device's model cache).
class HvLitModelFinder {
public:
    virtual ~HvLitModelFinder() = default;
    virtual HvLitModel* Find(const HvString& name) = 0; // null when unknown
};

class HvLight : public HvTransformNode {
public:
    HvLight();
    HvLight(const HvLight&) = delete;
    HvLight& operator=(const HvLight&) = delete;
    ~HvLight() override;

    bool IsLight() const override { return true; }
    // The transform node's update, then worldDirection and updateCount + 1.
    void UpdateTransform() override;

    bool Read(std::istream& in) override;
    bool Write(std::ostream& out) const override;
    // False, the light unchanged, on a short or damaged record.
    virtual bool ReadPlaced(std::istream& in, HvLitModelFinder* models);

    // Answers true: the light has an intensity at points.
    virtual bool HasIntensity() const { return true; }
    virtual float IntensityAt(const HvVector3& point) const;
    // Adds (or, with add false, removes) the light's contribution to the
    // vertex colours of the model's meshes.
    void LightModel(HvLitModel& model, bool add) const;

    // What the hardware light manager reads of derived kinds of type 8: the
    // mode word and the sub-kind word.
    virtual int32_t KindMode() const { return 0; }
    virtual int32_t SubKind() const { return 0; }

    // The id the next light will take.
    static uint32_t NextId();

    uint32_t lightType = 3;
    uint32_t id;
    uint32_t updateCount = 0;
    uint8_t enabled = 1;
    uint8_t flag = 0;
    HvVector3 localDirection{1, 0, 0};
    HvVector3 worldDirection;
    HvLightMgrLinks managerData;
    float intensity = 1.0f;
    float ambientScale = 1.0f;
    float diffuseScale = 1.0f;
    float scale4 = 1.0f; // scales the specular colour
    HvColor ambientColor{1, 1, 1, 1};
    HvColor diffuseColor{1, 1, 1, 1};
    HvColor specularColor{1, 1, 1, 1};
    float constantAttenuation = 1.0f;
    float linearAttenuation = 1.0f;
    float quadraticAttenuation = 1.0f;
    float range = 1000.0f;
    float coneAngle = 45.0f; // degrees
    float coneSinSq = 1.0f;
    float coneCosSq = 0.0f;
    uint32_t reserved[5] = {};
    uint8_t reservedByte = 0;
    uint32_t reservedWord = 0;

protected:
    // A parameter copy kept by the light manager: takes no id and tells no
    // manager when it dies.
    struct RecordTag {};
    explicit HvLight(RecordTag);
    friend class HvLightMgr;

    struct LightFields {
        HvString name;
        uint32_t lightType = 0;
        HvVector3 localDirection;
        float cone[3] = {};
        float attenuation[3] = {};
        float range = 0.0f;
        HvColor colors[3];
        uint8_t enabled = 0;
    };
    static bool ReadLightFields(std::istream& in, LightFields& out);
    void CommitLightFields(LightFields& fields);
    void WriteLightFields(std::ostream& out) const;

    // The placed-light record up to its mesh list, for derived kinds that
    // read their own fields after it.
    struct PlacedFields {
        float transform[12] = {};
        uint32_t lightType = 0;
        HvColor colors[3];
        float intensity = 0.0f;
        float range = 0.0f;
        struct Target {
            HvString model;
            uint32_t mesh = 0;
        };
        HvArray<Target> targets{1};
    };
    static bool ReadPlacedFields(std::istream& in, PlacedFields& out);
    void CommitPlacedFields(PlacedFields& fields, HvLitModelFinder* models);

private:
    bool record_ = false;
};

// The falloff of a light type at squared distance d2 (d its square root);
// 0 when the type lights nothing or a divisor is 0.
float HvLightFalloff(uint32_t lightType, float d, float d2, float k1, float k2);
