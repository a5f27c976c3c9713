// Zip archives built entry by entry for tests (libzip), hostile ones
// included: any stored name, Unix mode bits in the external attributes.
#pragma once

#include <zip.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

struct ZipEntry {
    std::string name;
    std::string data;
    unsigned mode = 0; // Unix mode with its type bits (0100644, 0120777, ...), 0 for none
};

inline void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("cannot create " + path);
    for (const auto& e : entries) {
        zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
        zip_int64_t i = e.name.back() == '/' && e.data.empty() ? zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_RAW)
                                                                : zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_RAW);
        if (e.name.back() == '/' && e.data.empty()) zip_source_free(src);
        if (i < 0) throw std::runtime_error("cannot add " + e.name);
        if (e.mode) zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, e.mode << 16);
    }
    if (zip_close(z) != 0) throw std::runtime_error("cannot write " + path);
}

} // namespace testsupport
