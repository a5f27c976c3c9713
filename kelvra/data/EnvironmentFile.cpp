/*
 * Loads a map's environment record from XML and saves it back, with the record's fields as the
 * only state between the two. Loading restores the defaults first and then overwrites them child
 * by child, so a value missing from the file keeps its default and a later value replaces an
 * earlier one. Saving builds a new document from the fields in a fixed order. Small local helpers
 * convert between text and the field types for both directions.
 */
#include "data/EnvironmentFile.h"

#include <string>

#include "core/Text.h"
#include "data/HvXMLDataFile.h"
#include "foundation/HvXMLDocument.h"
#include "foundation/HvXMLTag.h"

namespace {

constexpr const char* kEnvironmentFilePrefix = "EnvironmentFile: ";
constexpr const char* kEnvironmentFileRoot = "EnvironmentFile";

// Parses to double and then narrows, so the value is rounded twice on its way to a float.
float Float(const HvString& text) { return static_cast<float>(core::ParseDouble(text.CStr())); }

HvFileName AsIs(const HvString& text)
{
    HvFileName f;
    f.SetPath(text);
    return f;
}

// Keeps six significant digits, so 1234.567 is saved as "1234.57" and loads back as that rounded
// value.
std::string G(float v) { return core::FormatC("%g", static_cast<double>(v)); }

} // namespace

EnvironmentFile::EnvironmentFile() = default;

EnvironmentFile::~EnvironmentFile() = default;

// LoadFromFile relies on this to clear what an earlier load left behind, such as hasSkybox, which
// loading itself only ever sets to true. The values repeat the member initializers in the header,
// so a changed default has to change in both places.
void EnvironmentFile::Reset()
{
    version = 1.0f;
    name = HvFileName();
    mapFileName = HvFileName();
    hasSkybox = false;
    skyboxFileName = HvFileName();
    farPlane = 100.0f;
    fogEnabled = true;
    fogRed = fogGreen = fogBlue = 128;
    fogNear = 80.0f;
    fogFar = 100.0f;
    fogLayerRange = 90.0f;
    fogLayerHeight = 20.0f;
    maxSpot = 75.0f;
    night = false;
}

bool EnvironmentFile::LoadFromFile(int32_t fileIndex)
{
    Reset();
    HvXMLDocument doc;
    HvXMLTag* root = LoadXMLDataFile(fileIndex, kEnvironmentFilePrefix, kEnvironmentFileRoot, doc);
    // The defaults stay in place on failure, because no field has been written since Reset.
    if (!root) return false;
    for (HvXMLTag* c = root->firstChild; c; c = c->nextSibling) {
        if (c->name == "VersionNumber") {
            version = Float(c->text);
        } else if (c->name == "MapFileName") {
            mapFileName = AsIs(c->text);
        } else if (c->name == "SkyboxFileName") {
            skyboxFileName = AsIs(c->text);
            // The presence of the element is what counts: an empty one still turns the sky box on.
            hasSkybox = true;
        } else if (c->name == "FarPlane") {
            farPlane = Float(c->text);
        } else if (c->name == "MaxSpot") {
            maxSpot = Float(c->text);
        } else if (c->name == "Night") {
            night = c->text == "1";
        } else if (c->name == "Fog") {
            fogEnabled = true;
            // Attributes are matched one by one, so a Fog element with only Near="40" changes
            // fogNear and leaves the other fog values alone. Colours are stored as parsed, without
            // a clamp to 0 to 255.
            for (const HvXMLTag::Attribute& a : c->attributes) {
                if (a.key == "Near") fogNear = Float(a.value);
                else if (a.key == "Far") fogFar = Float(a.value);
                else if (a.key == "LayerRange") fogLayerRange = Float(a.value);
                else if (a.key == "LayerHeight") fogLayerHeight = Float(a.value);
                else if (a.key == "Red") fogRed = core::ParseInt(a.value.CStr());
                else if (a.key == "Green") fogGreen = core::ParseInt(a.value.CStr());
                else if (a.key == "Blue") fogBlue = core::ParseInt(a.value.CStr());
            }
        }
    }
    return true;
}

bool EnvironmentFile::SaveToFile(int32_t fileIndex)
{
    HvXMLDocument doc(kEnvironmentFileRoot);
    HvXMLTag* root = doc.GetRoot();
    root->AddChild(HvXMLTag::CreateWithText("VersionNumber", core::FormatC("%f", static_cast<double>(version)).c_str()));
    root->AddChild(HvXMLTag::CreateWithText("MapFileName", mapFileName.CStr()));
    if (hasSkybox) root->AddChild(HvXMLTag::CreateWithText("SkyboxFileName", skyboxFileName.CStr()));
    root->AddChild(HvXMLTag::CreateWithText("FarPlane", G(farPlane).c_str()));
    root->AddChild(HvXMLTag::CreateWithText("MaxSpot", G(maxSpot).c_str()));
    // Loading starts from day, so leaving the element out reads back as false.
    if (night) root->AddChild(HvXMLTag::CreateWithText("Night", "1"));
    if (fogEnabled) {
        HvXMLTag* fog = HvXMLTag::Create("Fog");
        fog->AddAttribute("Near", G(fogNear).c_str());
        fog->AddAttribute("Far", G(fogFar).c_str());
        fog->AddAttribute("Red", core::FormatInt(fogRed).c_str());
        fog->AddAttribute("Green", core::FormatInt(fogGreen).c_str());
        fog->AddAttribute("Blue", core::FormatInt(fogBlue).c_str());
        fog->AddAttribute("LayerRange", G(fogLayerRange).c_str());
        fog->AddAttribute("LayerHeight", G(fogLayerHeight).c_str());
        root->AddChild(fog);
    }
    return SaveXMLDataFile(fileIndex, kEnvironmentFilePrefix, doc);
}
