/*
 * Builds the remote and local names of a game's files and fetches them through Transfer. The game
 * keys pass GameFolderName and icon names pass PlainFileName before they enter a path.
 * DownloadSkin goes furthest: it fetches the archive, removes the old skin folder and has the
 * component unpack the new one. The component gets Windows paths, while the std::filesystem calls
 * need the host form from core::ToHostPath.
 */
#include "Mirrendel/LobbyDownloads.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "Mirrendel/LobbySkin.h"
#include "core/PathMapper.h"

namespace mirrendel {

namespace {
struct Bstr {
    explicit Bstr(const std::string& text) : b(com::AllocBstrFromAnsi(text.c_str())) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};

// An icon's file name from the catalogue: one plain name, no folder.
bool PlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..") return false;
    // Separators and ':' could lead to another folder or drive, so "a/b.ico" is refused. The cast
    // matters where char is signed: bytes above 0x7F would be negative and count as control
    // characters.
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}
} // namespace

// The key is checked once here, so the other methods can put gameKey_ straight into a path; a
// refused key becomes "InvalidGame". No reference is taken on config, which must outlive this
// object.
LobbyDownloads::LobbyDownloads(ICoExtendedConfig* config, std::string address, std::string root, std::string gameKey,
                               std::vector<ChildGame> children, bool noSkinDownload, Popup popup)
    : config_(config), address_(std::move(address)), root_(std::move(root)), gameKey_(GameFolderName(gameKey)),
      children_(std::move(children)), noSkinDownload_(noSkinDownload), popup_(std::move(popup))
{
}

HRESULT LobbyDownloads::Transfer(const std::string& remote, const std::string& local)
{
    // The one place that checks for a missing component; DownloadSkin uses config_ directly only
    // after a transfer has succeeded.
    if (!config_) return E_POINTER;
    Bstr r(remote), l(local);
    return config_->DownloadWebFile(r.b, l.b, TRUE);
}

HRESULT LobbyDownloads::DownloadIcon(const std::string& fileName)
{
    if (!PlainFileName(fileName)) return E_INVALIDARG;
    return Transfer(address_ + "icons/1.0/" + fileName, root_ + "Core\\icons\\" + fileName);
}

HRESULT LobbyDownloads::DownloadGameData()
{
    // This result is not returned: the return value speaks of the child games alone. A child that
    // fails does not stop the ones after it.
    Transfer(address_ + "xml/1.0/" + gameKey_ + ".xml", root_ + "Core\\xml\\" + gameKey_ + ".xml");
    HRESULT last = E_FAIL;
    for (const ChildGame& child : children_) {
        if (child.executable.empty()) continue;
        const std::string key = GameFolderName(child.key);
        last = Transfer(address_ + "xml/1.0/" + key + ".xml", root_ + "Core\\xml\\" + key + ".xml");
    }
    return last;
}

std::string LobbyDownloads::SkinFolder() const { return root_ + "Plugins\\skins\\" + gameKey_ + "\\"; }

std::string LobbyDownloads::SkinArchive() const { return root_ + "Plugins\\skins\\" + gameKey_ + ".zip"; }

HRESULT LobbyDownloads::DownloadSkin()
{
    // 1 equals S_FALSE, so the caller's SUCCEEDED test holds although nothing was fetched. The
    // popup has not been shown yet and needs no closing.
    if (noSkinDownload_) return 1;
    if (popup_.show) popup_.show();
    const HRESULT hr = Transfer(address_ + "skins/1.0/" + gameKey_ + ".zip", SkinArchive());
    if (SUCCEEDED(hr)) {
        const std::string folder = core::ToHostPath(SkinFolder());
        std::error_code ec;
        // symlink_status looks at the link itself, so a skin folder that is a link does not count
        // as existing.
        const bool folderExists = std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec));
        // S_OK means a new archive, which is always unpacked. S_FALSE means the local one is
        // current, and it is unpacked only when the folder is missing.
        if (hr == S_OK || (hr == S_FALSE && !folderExists)) {
            if (!gameKey_.empty()) {
                // The old skin goes first, so that files the new archive no longer has do not
                // linger. Emptying skips a folder that is a link; the remove below then takes away
                // the link itself.
                DeleteFolderContents(folder, true);
                std::filesystem::remove(folder, ec);
                core::NoteFolderChanged(folder);
            }
            Bstr archive(SkinArchive()), target(SkinFolder());
            config_->UnzipFile(archive.b, target.b);
        }
    }
    // Reached after a failed transfer too, so a popup that was shown does not stay open.
    if (popup_.close) popup_.close();
    return hr;
}

void LobbyDownloads::DeleteFolderContents(const std::string& hostFolder, bool recursive)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder that is itself a link is not entered.
    if (!fs::is_directory(fs::symlink_status(hostFolder, ec))) return;
    std::vector<fs::path> entries; // listed first: removing while listing may skip some
    for (fs::directory_iterator it(hostFolder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const fs::path& entry : entries) {
        // Each entry has its own error code: one that can't be deleted does not keep the rest from
        // being tried.
        std::error_code e;
        const fs::file_status st = fs::symlink_status(entry, e);
        if (fs::is_directory(st)) {
            if (!recursive) continue;
            DeleteFolderContents(entry.string(), true);
            fs::remove(entry, e);
        } else {
            // Links are left out because fs::permissions follows them and would change the target,
            // which may lie outside this folder.
            if (!fs::is_symlink(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none)
                fs::permissions(entry, fs::perms::owner_write, fs::perm_options::add, e);
            fs::remove(entry, e); // a link goes as a link
        }
    }
    core::NoteFolderChanged(hostFolder);
}

} // namespace mirrendel
