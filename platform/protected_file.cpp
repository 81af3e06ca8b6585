/*
 * Seals bytes into a blob and opens them again with AES-256-GCM. protectBytes and unprotectBytes
 * both fetch the key through loadOrMakeKey, but only the first lets it create one; both then run
 * gcm, which does either direction. The key is read from disk on each call and wiped when its Key
 * goes out of scope. Outputs are cleared at the start and hold data only on success, so a caller
 * never sees half a blob or unverified text.
 */
#include "platform/protected_file.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/password_hash.h"

namespace plat {
namespace {
constexpr size_t kKeyBytes = 32, kNonceBytes = 12, kTagBytes = 16;
constexpr char kMagic[4] = {'K', 'V', 'P', '1'};

// The destructor wipes the key on every way out of a function, early error returns included.
struct Key {
    uint8_t bytes[kKeyBytes] = {};
    ~Key() { wipeBytes(bytes, sizeof bytes); }
};

// Missing is kept apart from Refused because only a missing file may lead to a new key; a refused
// one stays untouched and the call fails.
enum class KeyRead { Ok, Missing, Refused };

KeyRead readKey(const std::string& path, Key& key, std::string& err) {
    // O_NONBLOCK keeps the open from hanging if the path names a FIFO, which the S_ISREG test then
    // rejects.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return KeyRead::Missing;
        err = "cannot open the key file " + path + ": " + std::strerror(errno);
        return KeyRead::Refused;
    }
    struct stat st {};
    // Checked on the open descriptor, so the file examined is the file read. Mode 0600 passes;
    // 0640 fails, since 0640 & 077 leaves 040.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & 077) == 0 && st.st_size == static_cast<off_t>(kKeyBytes);
    size_t got = 0;
    while (ok && got < kKeyBytes) {
        ssize_t n = ::read(fd, key.bytes + got, kKeyBytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!ok || got != kKeyBytes) {
        err = "the key file " + path + " is not this user's own 32-byte key";
        return KeyRead::Refused;
    }
    return KeyRead::Ok;
}

bool loadOrMakeKey(const std::string& path, Key& key, bool make, std::string& err) {
    KeyRead r = readKey(path, key, err);
    if (r == KeyRead::Ok) return true;
    if (r == KeyRead::Refused) return false;
    if (!make) {
        err = "no key file " + path;
        return false;
    }
    Key fresh;
    if (!randomBytes(fresh.bytes, kKeyBytes)) {
        err = "no random bytes for a new key";
        return false;
    }
    NewFile w = writeNewFile(path, std::string_view(reinterpret_cast<const char*>(fresh.bytes), kKeyBytes), err);
    if (w != NewFile::Written && w != NewFile::AlreadyExists) return false;
    // Another process may have made one first: whichever key is on disk is the key.
    return readKey(path, key, err) == KeyRead::Ok;
}

// One AES-256-GCM pass; for decryption the tag is checked at the end.
bool gcm(bool encrypt, const Key& key, const uint8_t* nonce, std::string_view description, const uint8_t* in,
         size_t n, uint8_t* out, uint8_t* tag) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return false;
    int len = 0;
    // The cipher is chosen first without key or nonce, so that the nonce length is set before the
    // nonce is taken in. The -1 in the second init keeps the direction, and the update with no
    // output buffer authenticates the description without encrypting it.
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(kNonceBytes), nullptr) == 1 &&
              EVP_CipherInit_ex(ctx, nullptr, nullptr, key.bytes, nonce, -1) == 1 &&
              EVP_CipherUpdate(ctx, nullptr, &len, reinterpret_cast<const uint8_t*>(description.data()),
                               int(description.size())) == 1 &&
              (n == 0 || EVP_CipherUpdate(ctx, out, &len, in, int(n)) == 1);
    // The expected tag must be in place before the final call, which compares it; when encrypting,
    // the tag exists only after that call.
    if (ok && !encrypt) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(kTagBytes), tag) == 1;
    uint8_t last[16];
    if (ok) ok = EVP_CipherFinal_ex(ctx, last, &len) == 1;
    if (ok && encrypt) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(kTagBytes), tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}
}  // namespace

bool protectBytes(const std::string& keyFile, std::string_view plain, std::string_view description,
                  std::string& blob, std::string& err) {
    blob.clear();
    // The limit of 1073741824 bytes also keeps the plain size within the int that gcm casts it to.
    if (plain.size() > (size_t(1) << 30)) {
        err = "too much to protect";
        return false;
    }
    Key key;
    if (!loadOrMakeKey(keyFile, key, true, err)) return false;
    // For 5 plain bytes this is 4 + 12 + 5 + 16 = 37 bytes: the cipher text starts at 16 and the
    // tag at 21.
    std::string out(sizeof kMagic + kNonceBytes + plain.size() + kTagBytes, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    std::memcpy(p, kMagic, sizeof kMagic);
    uint8_t* nonce = p + sizeof kMagic;
    // Each blob needs a new nonce: repeating one under the same key breaks GCM's secrecy and its
    // authentication.
    if (!randomBytes(nonce, kNonceBytes)) {
        err = "no random bytes for the nonce";
        return false;
    }
    uint8_t* body = nonce + kNonceBytes;
    if (!gcm(true, key, nonce, description, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), body,
             body + plain.size())) {
        err = "encryption failed";
        return false;
    }
    blob = std::move(out);
    return true;
}

bool unprotectBytes(const std::string& keyFile, std::string_view blob, std::string_view description,
                    std::string& plain, std::string& err) {
    plain.clear();
    // 32 bytes in all, so a blob of exactly that size holds empty plain text. The size test comes
    // first and keeps the memcmp in range.
    size_t overhead = sizeof kMagic + kNonceBytes + kTagBytes;
    if (blob.size() < overhead || std::memcmp(blob.data(), kMagic, sizeof kMagic) != 0) {
        err = "not a protected blob";
        return false;
    }
    Key key;
    // No key is made here, because a new random key could not open a blob that already exists.
    if (!loadOrMakeKey(keyFile, key, false, err)) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(blob.data());
    const uint8_t* nonce = p + sizeof kMagic;
    const uint8_t* body = nonce + kNonceBytes;
    size_t n = blob.size() - overhead;
    uint8_t tag[kTagBytes];
    std::memcpy(tag, body + n, kTagBytes);
    plain.assign(n, '\0');  // decrypted in place: no other copy of the plain text is made
    if (!gcm(false, key, nonce, description, body, n, reinterpret_cast<uint8_t*>(plain.data()), tag)) {
        // GCM writes its output before the tag has been checked, so plain may hold unverified text
        // at this point.
        wipeText(plain);
        err = "the blob does not open with this user's key";
        return false;
    }
    return true;
}
}  // namespace plat
