/*
 * Reads a product's update settings from the registry, refuses the run with a separate result for
 * the first one that is absent or malformed, and hands the rest to patch::RunUpdate. The open key
 * lives for the whole call because the version writer passed to RunUpdate stores each reached
 * version through it.
 */
#include "patch/DadeVAZuzud.h"

#include "inet/Download.h"
#include "patch/PatchManifest.h"
#include "patch/Updater.h"

namespace {

class Key {
public:
    Key(HKEY root, const char* path)
    {
        // Falling back to read access lets the settings load where writing is denied; Write then
        // fails, which ends the run with kPatchRegistry.
        if (RegOpenKeyExA(root, path ? path : "", 0, KEY_READ | KEY_SET_VALUE, &key_) != ERROR_SUCCESS &&
            RegOpenKeyExA(root, path ? path : "", 0, KEY_READ, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~Key()
    {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    bool Read(const char* name, std::string& out) const { return key_ && registry::ReadString(key_, name, out); }
    bool Write(const char* name, const std::string& value) const
    {
        // REG_SZ data counts its terminating zero, so "1.2" is stored as 4 bytes.
        return key_ && RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                      static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    }

private:
    HKEY key_ = nullptr;
};

} // namespace

extern "C" int DadeVAZuzud32(HKEY root, const char* keyPath, DWORD, PATCH_CALLBACK callback, void* context)
{
    const Key key(root, keyPath);
    patch::UpdateSettings settings;
    // An address of a scheme the web layer does not speak is no address.
    if (!key.Read("UpdateURL", settings.updateUrl) || !inet::IsSupportedAddress(settings.updateUrl))
        return kPatchNoUpdateUrl;
    if (!key.Read("CurrentVersion", settings.currentVersion) || !patch::IsValidVersion(settings.currentVersion))
        return kPatchNoCurrentVersion;
    std::string keyText;
    const auto publisher = key.Read("PublicKey", keyText) ? patch::ParsePublisherKey(keyText) : std::nullopt;
    if (!publisher) return kPatchNotTrusted;
    settings.key = *publisher;
    const auto fetcher = patch::MakeWebFetcher();
    return patch::RunUpdate(settings, *fetcher, callback, context,
                            [&](const std::string& version) { return key.Write("CurrentVersion", version); });
}
