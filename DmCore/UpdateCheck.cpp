// CClientApp::CheckForUpdate: keeps the patcher current, asks it whether an
// update is pending and, when one is and the user agrees, starts it.
//
// Downloaded code is run only under a publisher's signature. The settings
// name the publisher's Ed25519 key (machine-wide "PatcherPublicKey", 64
// hexadecimal digits, beside "PatcherExe"); the archive "TqPatcher.zip" comes
// with a detached signature "TqPatcher.zip.sig" (64 bytes) from the same web
// folder. Before each run of the patcher the local archive must verify; an
// archive that does not is deleted with its signature and nothing runs. With
// no key set the check runs no patcher at all and says so in the log.
// The patcher gets an argument vector: "-peek" for the question, the client's
// own arguments for the update, each as it came, never a command line with
// its quotes stripped.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "Cenrick/ICoAppInfo.h"
#include "ClientApp.h"
#include "DialogStatusWait.h"
#include "Limner/Limner.h"
#include "patch/Signature.h"
#include "core/DebugOutput.h"
#include "core/PathMapper.h"
#include "registry/Registry.h"
#include "shell/Process.h"
#include "ui/Controls.h"

namespace {

constexpr DWORD kServerKinds = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;
constexpr UINT kInformation = 0x40; // MB_ICONINFORMATION
constexpr UINT kForeground = 0x00010000; // MB_SETFOREGROUND

using Bstr = com::AnsiBstr;

std::string Take(BSTR text)
{
    std::string s = com::AnsiFromBstr(text);
    SysFreeString(text);
    return s;
}

template <class T> struct Released {
    T* p = nullptr;
    ~Released()
    {
        if (p) p->Release();
    }
};

using registry::ReadString;

void Log(const std::string& text) { OutputDebugStringA(("Vantor update check: " + text + "\n").c_str()); }

} // namespace

void CClientApp::SetArguments(std::vector<std::string> arguments)
{
    arguments_ = std::move(arguments);
    argumentsGiven_ = true;
}

std::vector<std::string> CClientApp::Arguments() const
{
    if (argumentsGiven_) return arguments_;
    // A command line begins with the program itself.
    std::vector<std::string> all = shell::SplitArguments(commandLine_);
    if (!all.empty()) all.erase(all.begin());
    return all;
}

bool CClientApp::CanWriteInstallFolder() const
{
    const std::string folder =
        m_strProgramFolder.IsEmpty() ? std::string(".") : core::ToHostPath(m_strProgramFolder.Str());
    return ::access(folder.c_str(), W_OK) == 0;
}

void CClientApp::CheckForUpdate()
{
    // 1. The configuration component.
    Released<ICoAppInfo> app;
    Released<ICoExtendedConfig> config;
    if (FAILED(CoCreateInstance(CLSID_CoAppInfo, nullptr, kServerKinds, IID_ICoAppInfo,
                                reinterpret_cast<void**>(&app.p))) ||
        !app.p)
        return;
    if (FAILED(CoCreateInstance(CLSID_CoExtendedConfig, nullptr, kServerKinds, IID_ICoExtendedConfig,
                                reinterpret_cast<void**>(&config.p))) ||
        !config.p)
        return;
    BSTR profileText = nullptr;
    app.p->GetAppUserProfilePath(&profileText);
    const std::string core = Take(profileText) + "Core\\";

    // 2. The patch address.
    BSTR url = nullptr;
    Bstr file((core + "Tq.ini").c_str()), section("Maintenance"), name("PatchURL");
    if (FAILED(config.p->GetConfigStringEx(file.b, section.b, name.b, &url))) {
        SysFreeString(url);
        return;
    }
    const std::string patchUrl = Take(url);

    // 3. The patcher's registration and the publisher's key.
    std::string patcherExe, patcherDir, keyText;
    HKEY machine = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPatcherKey, 0, KEY_READ, &machine) != ERROR_SUCCESS) return;
    const bool registered =
        ReadString(machine, "PatcherExe", patcherExe) && ReadString(machine, "PatcherDir", patcherDir);
    const bool haveKey = ReadString(machine, "PatcherPublicKey", keyText);
    RegCloseKey(machine);
    if (!registered) return;
    const std::optional<patch::PublisherKey> key = haveKey ? patch::ParsePublisherKey(keyText) : std::nullopt;
    if (!key) {
        Log(haveKey ? "the publisher key \"PatcherPublicKey\" is not 64 hexadecimal digits: no patcher is run"
                    : "no publisher key \"PatcherPublicKey\" is set: no downloaded patcher is run");
        return;
    }

    // 4. A new patcher archive, with its signature, while the wait window shows.
    const std::string remote = patchUrl + "TqPatcher.zip", local = core + "TqPatcher.zip";
    const std::string remoteSignature = remote + ".sig", localSignature = local + ".sig";
    const std::string hostArchive = core::ToHostPath(local), hostSignature = core::ToHostPath(localSignature);
    Bstr remoteB(remote.c_str()), localB(local.c_str());
    if (FAILED(config.p->CompareWebAndLocalFileDate(remoteB.b, localB.b))) {
        auto* wait = new CDialogStatusTqThread();
        wait->SetCaptionText("Obranet Auto Patcher");
        wait->SetUpperText("Please wait.");
        wait->SetBottomText("Updating patcher...");
        if (!wait->Start()) {
            delete wait;
            wait = nullptr;
        }
        if (m_onWaitWindow && wait) m_onWaitWindow(wait->DialogWindow());
        const HRESULT got = config.p->DownloadWebFile(remoteB.b, localB.b, TRUE);
        HRESULT signature = S_OK;
        if (got == S_OK) {
            Bstr rs(remoteSignature.c_str()), ls(localSignature.c_str());
            signature = config.p->DownloadWebFile(rs.b, ls.b, FALSE);
        }
        if (wait) wait->Stop();
        if (FAILED(got)) return;
        if (got == S_OK) {
            if (FAILED(signature) || !patch::VerifySignedFile(hostArchive, hostSignature, *key)) {
                std::remove(hostArchive.c_str());
                std::remove(hostSignature.c_str());
                Log("the patcher archive " + remote + " is not signed by the publisher: deleted, no patcher is run");
                return;
            }
            Bstr folder(core.c_str());
            config.p->UnzipFile(localB.b, folder.b);
        }
    }
    // The patcher in place runs only while the archive it came from verifies.
    if (!patch::VerifySignedFile(hostArchive, hostSignature, *key)) {
        Log("the local patcher archive does not verify against the publisher key: no patcher is run");
        return;
    }
    // Unpacked files carry no execute permission: the verified patcher gets it.
    const std::string patcher = core::ToHostPath(core + patcherExe);
    ::chmod(patcher.c_str(), 0755);

    // 5. A stale answer is never taken for a pending update.
    HKEY user = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kPatcherKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &user,
                        nullptr) != ERROR_SUCCESS)
        return;
    DWORD value = 0;
    RegSetValueExA(user, "CurrentUpdate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);

    // 6. The question to the patcher.
    const shell::ProcessResult peek = shell::RunProgram(patcher, {"-peek"}, true);
    if (!peek.started) Log("the patcher " + patcher + " did not start: " + peek.error);

    // 7. Its answer.
    DWORD size = sizeof value, type = 0;
    value = 0;
    const LONG read = RegQueryValueExA(user, "CurrentUpdate", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(user);
    if (read != ERROR_SUCCESS || type != REG_DWORD || value != kUpdatePending) return;

    // 8. An update is pending. Updating means replacing the installed files,
    // so what counts is whether this user can write the install folder.
    VoTranslator* translator = GetTranslator(nullptr);
    const CString caption = translator->Lookup("General.AppName");
    if (!CanWriteInstallFolder()) {
        MessageBoxA(nullptr, translator->Lookup("AutoUpdate.General.AdminRightsForUpdate"), caption,
                    MB_ICONEXCLAMATION | kForeground);
        m_pfnEndProgram(0);
        return;
    }
    if (MessageBoxA(nullptr, translator->Lookup("AutoUpdate.General.WishUpdate"), caption,
                    MB_YESNO | MB_ICONEXCLAMATION | kForeground) == IDYES) {
        const shell::ProcessResult run = shell::RunProgram(patcher, Arguments(), false);
        if (!run.started) Log("the patcher " + patcher + " did not start: " + run.error);
        return;
    }
    MessageBoxA(nullptr, translator->Lookup("AutoUpdate.General.UpdateNotSuccess"), caption,
                kInformation | kForeground);
    m_pfnEndProgram(0);
}
