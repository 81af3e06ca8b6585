/*
 * Exercises reading a note out of an ELF file and the basic operations on program files: opening,
 * mapping, naming and replacing. The helpers build ELF images in memory, from single notes up to
 * whole files, so each case can bend one detail such as padding, owner, type or a claimed size. A
 * scratch folder per test puts the images on disk, because the functions under test take paths or
 * descriptors.
 */
#include "platform/program_file.h"

#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace {
struct Folder {
    // Test name and process id keep parallel runs apart; the constructor still clears whatever an
    // earlier process with the same id left behind.
    fs::path dir = fs::temp_directory_path() /
                   ("kv_program_file_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    "_" + std::to_string(::getpid()));
    Folder() {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
    std::string put(const std::string& name, const std::vector<uint8_t>& bytes) const {
        fs::path p = dir / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller opens the path. Writing an existing name truncates it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
};

// Adds zeros up to the next multiple of align, and nothing when the size is already one.
void pad(std::vector<uint8_t>& v, size_t align) {
    while (v.size() % align) v.push_back(0);
}

// One note: sizes, type, owner and description, each padded to align.
std::vector<uint8_t> note(const std::string& owner, const std::string& desc, uint32_t type, size_t align,
                          uint32_t claimedDesc = UINT32_MAX) {
    std::vector<uint8_t> n(12);
    // The owner size counts its terminating zero, but the padding is left out of both sizes.
    // UINT32_MAX means "state the true description size"; other values let a note lie about it.
    uint32_t head[3] = {uint32_t(owner.size() + 1), claimedDesc == UINT32_MAX ? uint32_t(desc.size()) : claimedDesc,
                        type};
    std::memcpy(n.data(), head, 12);
    n.insert(n.end(), owner.begin(), owner.end());
    n.push_back(0);
    // Padding is measured from the start of the note, header included. With an 11-byte owner field
    // and an 11-byte description, 12 + 11 = 23 pads to 24 either way, then 35 pads to 36 for align
    // 4 but to 40 for align 8.
    pad(n, align);
    n.insert(n.end(), desc.begin(), desc.end());
    pad(n, align);
    return n;
}

// A 64-bit ELF file of this machine's byte order whose note segments hold the given notes.
std::vector<uint8_t> elfWith(const std::vector<std::pair<std::vector<uint8_t>, size_t>>& segments) {
    // Room for the whole program header table is reserved first, so segment data can be appended
    // behind it while the entries are filled in place.
    std::vector<uint8_t> file(sizeof(Elf64_Ehdr) + segments.size() * sizeof(Elf64_Phdr));
    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_phoff = sizeof(Elf64_Ehdr);
    eh.e_phentsize = sizeof(Elf64_Phdr);
    eh.e_phnum = uint16_t(segments.size());
    std::memcpy(file.data(), &eh, sizeof eh);
    for (size_t i = 0; i < segments.size(); ++i) {
        pad(file, 8);
        Elf64_Phdr ph{};
        ph.p_type = PT_NOTE;
        // Taken after padding and before the data is appended, so it is where the segment begins.
        // With one segment that is 64 + 56 = 120.
        ph.p_offset = file.size();
        ph.p_filesz = segments[i].first.size();
        ph.p_align = segments[i].second;
        // The address is computed anew in each round because appending a segment may reallocate
        // the vector.
        std::memcpy(file.data() + sizeof(Elf64_Ehdr) + i * sizeof(Elf64_Phdr), &ph, sizeof ph);
        file.insert(file.end(), segments[i].first.begin(), segments[i].first.end());
    }
    return file;
}
}  // namespace

TEST(ProgramFile, NotesAreFoundInEitherPaddingAndDamageIsRefused) {
    Folder f;
    // The explicit length keeps the trailing zero in the description; without it the string would
    // end after 10 characters.
    const std::string name("Kestrelvox\0", 11);
    auto gnu = note("GNU", std::string(16, 'x'), 5, 8);
    auto ours4 = note("Kestrelvox", name, 1, 4);
    auto ours8 = note("Kestrelvox", name, 1, 8);
    auto lying = note("Kestrelvox", name, 1, 4, 4000);  // claims more than the segment holds
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool found;
    } cases[] = {
        {"after another note, 4-byte padding", elfWith({{gnu, 8}, {ours4, 4}}), true},
        {"behind an 8-aligned note in its segment", elfWith({{[&] {
                                                                 auto s = gnu;
                                                                 s.insert(s.end(), ours8.begin(), ours8.end());
                                                                 return s;
                                                             }(),
                                                             8}}),
         true},
        {"another type", elfWith({{note("Kestrelvox", name, 2, 4), 4}}), false},
        {"another owner", elfWith({{note("Kestrelvo", name, 1, 4), 4}}), false},
        {"a size past the segment", elfWith({{lying, 4}}), false},
        {"an empty segment", elfWith({{{}, 4}}), false},
        {"no notes", elfWith({}), false},
        {"cut inside the program headers", [&] {
             auto v = elfWith({{ours4, 4}});
             // Leaves 72 bytes: the file header still announces one program header, but only 8 of
             // its 56 bytes are there.
             v.resize(sizeof(Elf64_Ehdr) + 8);
             return v;
         }(),
         false},
        {"not ELF", std::vector<uint8_t>(200, 'x'), false},
    };
    for (const Case& c : cases) {
        std::string desc;
        EXPECT_EQ(plat::readProgramNote(f.put("p", c.file), "Kestrelvox", 1, desc), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(desc, name) << c.what;
        }
    }
}

TEST(ProgramFile, OpensOnlyRegularFilesAndMovesWhole) {
    Folder f;
    std::string a = f.put("a", {1, 2, 3});
    // The target is relative to the link's own folder, so the link does lead to a regular file and
    // is refused for being a link.
    fs::create_symlink("a", f.dir / "link");
    struct Case {
        fs::path path;
        bool regular;
    } cases[] = {{a, true}, {f.dir / "link", false}, {f.dir, false}, {f.dir / "missing", false}};
    for (const Case& c : cases) {
        int fd = -1;
        uint64_t size = 0;
        EXPECT_EQ(plat::openRegularFile(c.path.string(), fd, size), c.regular) << c.path;
        if (c.regular) {
            EXPECT_EQ(size, 3u);
            EXPECT_TRUE(plat::withMappedFile(fd, size, [](const uint8_t* d, uint64_t n) { return n == 3 && d[2] == 3; }));
        }
        // Runs after refused opens too, so closing must accept a descriptor that was never opened
        // and leave -1 in either case.
        plat::closeFile(fd);
        EXPECT_EQ(fd, -1);
    }

    std::string b = f.put("b", {9});
    // The second name has to exist before the move below: it keeps the original three bytes
    // reachable once the first name is replaced.
    EXPECT_TRUE(plat::addName(a, (f.dir / "a2").string()));
    EXPECT_FALSE(plat::addName(a, b));  // never over an existing name
    EXPECT_TRUE(plat::moveReplacing(b, a));
    std::ifstream in(a, std::ios::binary);
    EXPECT_EQ(in.get(), 9);
    // End of file after one byte shows that nothing of the longer old content remains.
    EXPECT_EQ(in.get(), EOF);
    EXPECT_EQ(fs::file_size(f.dir / "a2"), 3u);  // the second name kept the first file
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(plat::permissionBits((f.dir / "missing").string()), -1);
}
