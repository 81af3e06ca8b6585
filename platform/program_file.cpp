/*
 * Inspects and renames program files through plain system calls. readProgramNote opens a file,
 * checks its ELF header, loads the program header table and hands PT_NOTE segments to findNote,
 * bounding the sizes it finds before it allocates. moveReplacing and addName change a name and
 * then flush its folder through syncFolderOf. Where a hard link cannot be made, addName maps the
 * source and lets writeNewFile make the copy. A descriptor from openRegularFile has to go back
 * through closeFile, even after a failure.
 */
#include "platform/program_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace plat {
namespace {
// These two limits bound what a file's own headers can make readProgramNote allocate: 1024 program
// headers of 56 bytes come to 57344 bytes.
constexpr uint64_t kMaxNoteSegment = 65536;
constexpr uint16_t kMaxProgramHeaders = 1024;

// pread may deliver fewer bytes than asked, so the loop continues where it stopped; meeting the
// end of the file first is a failure. The descriptor's own position does not move.
bool readAt(int fd, void* to, size_t n, uint64_t offset) {
    auto* p = static_cast<uint8_t*>(to);
    while (n > 0) {
        ssize_t got = ::pread(fd, p, n, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
        offset += uint64_t(got);
    }
    return true;
}

// "/opt/game" gives "/opt", "/game" gives "/" and a bare "game" gives ".", so the result can be
// opened as a folder.
std::string folderPart(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The description and the next note start at the segment's alignment (4, or 8 in segments
// aligned to 8), counted from the start of the note.
bool findNote(const std::vector<uint8_t>& seg, uint64_t align, const char* owner, uint32_t type,
              std::string& description) {
    const uint64_t pad = align == 8 ? 8 : 4;
    auto up = [pad](uint64_t v) { return (v + pad - 1) / pad * pad; };
    const size_t ownerSize = std::strlen(owner) + 1;
    uint64_t at = 0;
    while (at + 12 <= seg.size()) {
        uint32_t head[3];
        std::memcpy(head, seg.data() + at, 12);
        uint64_t nameAt = at + 12;
        // With 4-byte alignment an 11-byte owner ends at 12 + 11 = 23, so the description starts
        // at 24; 11 bytes of it end at 35 and the next note starts at 36. The sums are 64-bit, so
        // the file's 32-bit sizes cannot wrap them.
        uint64_t descAt = at + up(12 + uint64_t(head[0]));
        uint64_t next = at + up(up(12 + uint64_t(head[0])) + head[1]);
        // The first test keeps the subtraction from wrapping. The name ends at or before descAt,
        // so this also keeps the memcmp below inside the segment.
        if (descAt > seg.size() || head[1] > seg.size() - descAt) return false;
        if (head[2] == type && head[0] == ownerSize && std::memcmp(seg.data() + nameAt, owner, ownerSize) == 0) {
            description.assign(reinterpret_cast<const char*>(seg.data() + descAt), head[1]);
            return true;
        }
        at = next;
    }
    return false;
}
}  // namespace

bool openRegularFile(const std::string& path, int& fd, uint64_t& size) {
    size = 0;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = uint64_t(st.st_size);
    return true;
}

void closeFile(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool withMappedFile(int fd, uint64_t size, const std::function<bool(const uint8_t* data, uint64_t size)>& use) {
    // mmap refuses a length of zero, so an empty file needs its own path.
    if (size == 0) return use(nullptr, 0);
    void* view = ::mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED) return false;
    bool answer = use(static_cast<const uint8_t*>(view), size);
    ::munmap(view, size_t(size));
    return answer;
}

bool readProgramNote(const std::string& path, const char* owner, uint32_t type, std::string& description) {
    description.clear();
    int fd = -1;
    uint64_t size = 0;
    bool found = false;
    Elf64_Ehdr eh{};
    if (openRegularFile(path, fd, size) && readAt(fd, &eh, sizeof eh, 0) &&
        std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 && eh.e_ident[EI_CLASS] == ELFCLASS64 &&
        eh.e_ident[EI_DATA] == (std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB) &&
        eh.e_phentsize == sizeof(Elf64_Phdr) && eh.e_phnum <= kMaxProgramHeaders) {
        std::vector<Elf64_Phdr> ph(eh.e_phnum);
        if (readAt(fd, ph.data(), ph.size() * sizeof(Elf64_Phdr), eh.e_phoff)) {
            for (const Elf64_Phdr& p : ph) {
                if (p.p_type != PT_NOTE) continue;
                // The offset is tested before size - p_offset, which could otherwise wrap. A
                // segment that fails ends the whole search, even if another follows.
                if (p.p_filesz == 0 || p.p_filesz > kMaxNoteSegment || p.p_offset > size ||
                    p.p_filesz > size - p.p_offset)
                    break;
                std::vector<uint8_t> seg(p.p_filesz);
                if (!readAt(fd, seg.data(), seg.size(), p.p_offset)) break;
                if (findNote(seg, p.p_align, owner, type, description)) {
                    found = true;
                    break;
                }
            }
        }
    }
    // Needed on failure too: openRegularFile leaves fd open when the path turns out not to be a
    // regular file.
    closeFile(fd);
    return found;
}

int permissionBits(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool syncFolderOf(const std::string& path) {
    int fd = ::open(folderPart(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool moveReplacing(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // The rename has already happened, so the answer stays true whatever the flush returns.
    syncFolderOf(to);
    return true;
}

bool addName(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        syncFolderOf(to);
        return true;
    }
    // A name already taken ends the call; only other link errors lead to the copy.
    if (errno == EEXIST) return false;
    // No hard link here (a file system without them, or a file of another owner): a whole
    // copy with the same permissions, which appears only when complete.
    int in = -1;
    uint64_t size = 0;
    int mode = permissionBits(from);
    // mode is -1 when the permissions could not be read, so it is tested before the cast to
    // unsigned.
    bool ok = openRegularFile(from, in, size) && mode >= 0 &&
              withMappedFile(in, size, [&](const uint8_t* d, uint64_t n) {
                  std::string err;
                  std::string_view bytes(reinterpret_cast<const char*>(d), size_t(n));
                  return writeNewFile(to, bytes, err, unsigned(mode)) == NewFile::Written;
              });
    closeFile(in);
    return ok;
}
}  // namespace plat
