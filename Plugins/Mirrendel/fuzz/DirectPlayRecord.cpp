// DirectPlay records and lobby messages as peers and applications send them:
// a record is stored only when it is whole (416 bytes, its address within
// 256 bytes and its elements within that, the name NUL-terminated) and then
// reads back with its pointer fields zero; a connection from an application's
// descriptor and an address's host are read within their bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Mirrendel/DirectPlayLauncher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static mirrendel::DirectPlayLauncher launcher;
    static const bool named = launcher.SetPlayerName("erin") == 0;
    if (!named) __builtin_trap();
    GUID app{};
    const int rc = launcher.StoreRecord(1, "Night Raid", data, static_cast<DWORD>(size), &app);
    if (rc == 0) {
        if (size != mirrendel::kDirectPlayRecordSize) __builtin_trap();
        std::vector<uint8_t> back(mirrendel::kDirectPlayRecordSize);
        DWORD n = static_cast<DWORD>(back.size());
        if (launcher.GetRecord(1, back.data(), &n) != 0) __builtin_trap();
        for (size_t at : {48u, 52u, 88u, 92u, 112u})
            if (back[at] | back[at + 1] | back[at + 2] | back[at + 3]) __builtin_trap();
        const uint32_t addressSize = back[120] | back[121] << 8 | back[122] << 16 | uint32_t(back[123]) << 24;
        if (addressSize > 256) __builtin_trap();
        (void)dplay::AddressHost(back.data() + 124, addressSize);
        launcher.RemoveRecord(1);
    } else if (rc != mirrendel::DirectPlayLauncher::kBadRecord) {
        __builtin_trap();
    }
    dplay::ConnectionData c;
    if (dplay::DecodeConnection(data, size, &c)) {
        const std::vector<uint8_t> again = [&] {
            DPSESSIONDESC2 d;
            d.guidInstance = c.instance;
            d.guidApplication = c.application;
            d.dwMaxPlayers = c.maxPlayers;
            d.dwCurrentPlayers = c.currentPlayers;
            d.lpszSessionNameA = c.sessionName.data();
            d.lpszPasswordA = c.password.data();
            DPNAME name;
            name.lpszShortNameA = c.shortName.data();
            name.lpszLongNameA = c.longName.data();
            DPLCONNECTION conn;
            conn.dwFlags = c.flags;
            conn.lpSessionDesc = &d;
            conn.lpPlayerName = &name;
            conn.guidSP = c.serviceProvider;
            conn.lpAddress = c.address.data();
            conn.dwAddressSize = static_cast<DWORD>(c.address.size());
            return dplay::EncodeConnection(conn);
        }();
        // Texts with a NUL inside are cut by the C strings; all else comes back.
        if (again.size() > size) __builtin_trap();
    }
    (void)dplay::AddressHost(data, size);
    return 0;
}
