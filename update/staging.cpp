#include "update/staging.h"

#include <string_view>

#include "app/paths.h"
#include "platform/files.h"
#include "platform/password_hash.h"
#include "platform/program_file.h"
#include "update/updater.h"

std::string guidText(const uint8_t b[16]) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s = "{";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
        s += hex[b[i] >> 4];
        s += hex[b[i] & 15];
    }
    return s + "}";
}

bool newGuid(std::string& guid) {
    uint8_t b[16];
    if (!plat::randomBytes(b, sizeof b)) return false;
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);  // version 4: random
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);  // the standard variant
    guid = guidText(b);
    return true;
}

bool Updater::stage(const std::vector<uint8_t>& bytes) {
    std::string folder = folderOf(programPath), guid;
    if (programPath.empty() || folder.empty() || !newGuid(guid)) return false;
    // The new build runs with the permissions the player gave the old one, and always for
    // its owner.
    int bits = plat::permissionBits(programPath);
    unsigned mode = (bits < 0 ? 0755u : unsigned(bits)) | 0700u;
    std::string path = folder + kStagedPrefix + guid;
    std::string err;
    // Written whole under a temporary name and then moved in only where nothing has this
    // name, so the staged path never holds part of a file.
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (plat::writeNewFile(path, view, err, mode, &stagedHold) != plat::NewFile::Written) return false;
    stagedPath = path;
    if (cancel.load()) {
        plat::removeFile(stagedPath);
        stagedPath.clear();
        plat::closeFile(stagedHold);
        return false;
    }
    return true;
}
