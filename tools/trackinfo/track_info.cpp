// track_info: builds a track and prints its length, lap length and features.
//   track_info <id>             id 0 Frostbite Circuit, 1 Neon City, 2 the custom track
//                               (custom_track.txt in the current folder)
//   track_info --file <path>    the control points of a custom track file
// A custom layout that fails validation is reported with its message; exit code 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "race/race_tables.h"
#include "race/track_build.h"
#include "race/track_file.h"
#include "race/track_validate.h"

namespace {

// Returns 2, which tells a wrong command line apart from exit code 1 for an unreadable file or an
// invalid layout.
int usage() {
    std::fprintf(stderr, "usage: track_info <id 0..2> | track_info --file <custom track file>\n");
    return 2;
}

// Prints the global track, so buildTrackLayout has to run first.
void printLayout() {
    // A kind outside the table is printed as it is but borrows the name of entry 0, which keeps
    // the lookup in bounds.
    std::printf("track %d (%s), scenery kind %d\n", track.kind,
                trackTable[track.kind >= 0 && track.kind < kTrackCount ? track.kind : 0].name, track.sceneryKind);
    std::printf("length %.3f m, lap length %.3f m, spacing %.5f m\n", track.length, track.lapLength, track.spacing);
    std::printf("loops %zu\n", track.loops.size());
    for (const TrackLoop& l : track.loops) std::printf("  loop centre %.2f race %.2f\n", l.centre, l.race);
    std::printf("jumps %zu\n", track.jumps.size());
    for (const TrackJump& j : track.jumps)
        std::printf("  %s ramp centre %.2f race %.2f height %.2f length %.2f ring at %.2f, %.3f m up\n",
                    j.big ? "big" : "small", j.centre, j.race, j.height, j.length, j.ringRace, j.ringHeight);
    std::printf("boost pads %zu\n", track.boostPads.size());
    for (const BoostPad& p : track.boostPads)
        std::printf("  pad centre %.2f race %.2f lateral %+.1f\n", p.centre, p.race, p.lateral);
    std::printf("nitro orbs %zu\n", track.nitroOrbs.size());
    for (const NitroOrb& o : track.nitroOrbs)
        std::printf("  orb centre %.2f race %.2f lateral %+.2f\n", o.centre, o.race, o.lateral);
    // Boxes are stored three to a row and the first of the three stands for the row. Seven boxes
    // would print two rows; testing i + 2 against the size leaves out an incomplete last row.
    std::printf("item rows %zu\n", track.itemBoxes.size() / 3);
    for (size_t i = 0; i + 2 < track.itemBoxes.size(); i += 3)
        std::printf("  row centre %.2f race %.2f\n", track.itemBoxes[i].centre, track.itemBoxes[i].race);
    std::printf("shortcut section %.1f to %.1f (never enabled)\n", track.shortcut.start, track.shortcut.end);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--file") == 0) {
        std::string bytes;
        if (!plat::readFile(argv[2], bytes, kCustomTrackMaxBytes)) {
            std::fprintf(stderr, "cannot read %s\n", argv[2]);
            return 1;
        }
        // Emptied first so that no earlier points can mix with those of the file.
        customPoints.clear();
        parseCustomTrack(bytes, customPoints);
    } else if (argc == 2) {
        char* end = nullptr;
        long id = std::strtol(argv[1], &end, 10);
        // No digits at all leaves end at the start, and "1x" leaves it on the x; both are refused.
        // A number too large for long comes back as the type's limit and fails the range test.
        if (end == argv[1] || *end != '\0' || id < 0 || id > 2) return usage();
        // The built-in tracks have no control points to check, so they are built and printed
        // without the validation below.
        if (id != 2) {
            buildTrackLayout(static_cast<int>(id));
            printLayout();
            return 0;
        }
        std::string why;
        // A failed load is reported but does not end the run: the points held after it are still
        // counted and validated.
        if (!loadCustomTrack(".", why)) std::printf("custom_track.txt not read whole: %s\n", why.c_str());
    } else {
        return usage();
    }
    std::printf("%zu control points\n", customPoints.size());
    std::string message;
    // Validation comes before the build, so a refused layout is neither built nor printed.
    if (!validateTrack(message)) {
        std::printf("invalid layout: %s\n", message.c_str());
        return 1;
    }
    buildTrackLayout(2);
    printLayout();
    return 0;
}
