/*
 * Checks that the custom track's control points survive the way to a text file and back, and what
 * remains of them when the file is missing or damaged. The points live in the global customPoints:
 * saving writes them as number pairs, and loading parses the file and replaces them. Tests that
 * change the global therefore hold a guard, and those that save or load work in a temporary
 * folder. A missing file counts as a good load with no points, whereas damage makes the load
 * return false with a reason.
 */
#include "race/track_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "platform/files.h"
#include "tests/platform/damaged_file.h"

namespace {

// Makes a folder of its own for a test and removes it at the end. The path is empty when the
// folder could not be made. The track file goes first on the way out, because rmdir refuses a
// folder that still has something in it.
struct TempFolder {
    std::string path;
    TempFolder() {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/kv_track_file_XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        path = made ? made : "";
    }
    ~TempFolder() {
        plat::removeFile(customTrackPath(path));
        ::rmdir(path.c_str());
    }
};

// Copies the global points when created and puts them back when the scope ends. That also happens
// when a failed ASSERT leaves the test early, so later tests never see this one's points.
struct CustomPointsGuard {
    std::vector<GroundPoint> saved = customPoints;
    ~CustomPointsGuard() { customPoints = saved; }
};

// Returns just the pairs and drops the verdict on whether the text was read whole, so damaged text
// gives the pairs before the damage.
std::vector<GroundPoint> parsed(std::string_view text) {
    std::vector<GroundPoint> out;
    parseCustomTrack(text, out);
    return out;
}

}  // namespace

TEST(TrackFile, NumberForm) {
    // Each pair ends in CR LF, the last one included.
    EXPECT_EQ(customTrackText({{420, -40}}), "420 -40\r\n");
    EXPECT_EQ(customTrackText({{0, 0}, {-0.5f, 12.25f}}), "0 0\r\n-0.5 12.25\r\n");
    // Six significant digits; exponents only from 1e6 up and below 1e-4.
    EXPECT_EQ(customTrackText({{123.456789f, 1.0f / 3.0f}}), "123.457 0.333333\r\n");
    // The value 1e6 needs a seventh digit and so turns to exponent form, while 999999 in the next
    // check still fits in six.
    EXPECT_EQ(customTrackText({{1e6f, 0.0001f}}), "1e+06 0.0001\r\n");
    EXPECT_EQ(customTrackText({{999999, 0.00001f}}), "999999 1e-05\r\n");
    EXPECT_EQ(customTrackText({}), "");
}

TEST(TrackFile, SaveAndLoadTheDefaultCircuit) {
    CustomPointsGuard guard;
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    customPoints = defaultCircuitPoints();
    std::string err;
    ASSERT_TRUE(saveCustomTrack(folder.path, err)) << err;

    std::string bytes;
    // The file name is spelled out here instead of asking customTrackPath, so the name on disk is
    // checked as well.
    ASSERT_TRUE(plat::readFile(folder.path + "/custom_track.txt", bytes));
    EXPECT_EQ(bytes,
              "0 0\r\n420 -40\r\n760 80\r\n880 380\r\n700 640\r\n420 600\r\n260 820\r\n-80 860\r\n"
              "-380 700\r\n-420 420\r\n-260 240\r\n-480 40\r\n-300 -160\r\n");

    // Replaces the saved points with something else. Without this, a load that did nothing would
    // still pass the comparison below.
    customPoints = {{1, 2}};
    std::string why;
    EXPECT_TRUE(loadCustomTrack(folder.path, why)) << why;
    ASSERT_EQ(customPoints.size(), 13u);
    for (size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(customPoints[i].x, defaultCircuitPoints()[i].x);
        EXPECT_EQ(customPoints[i].z, defaultCircuitPoints()[i].z);
    }

    // Digits beyond the sixth are lost on the way through the file.
    customPoints = {{123.456789f, -0.000123456f}};
    ASSERT_TRUE(saveCustomTrack(folder.path, err)) << err;
    EXPECT_TRUE(loadCustomTrack(folder.path, why)) << why;
    ASSERT_EQ(customPoints.size(), 1u);
    EXPECT_EQ(customPoints[0].x, 123.457f);
    // Leading zeros are not significant digits: 123456 is exactly six, so this value comes back
    // unchanged while the x beside it was rounded.
    EXPECT_EQ(customPoints[0].z, -0.000123456f);
}

TEST(TrackFile, MissingFileAndFailedSave) {
    CustomPointsGuard guard;
    TempFolder folder;
    customPoints = {{1, 2}, {3, 4}};
    std::string why;
    EXPECT_TRUE(loadCustomTrack(folder.path, why));  // no file is no damage
    // The two old points must go even though the load succeeded, or a track from earlier would
    // pass for the one in this folder.
    EXPECT_TRUE(customPoints.empty());

    // A folder that does not exist: the save says so instead of claiming success.
    std::string err;
    customPoints = defaultCircuitPoints();
    EXPECT_FALSE(saveCustomTrack(folder.path + "/missing", err));
    EXPECT_FALSE(err.empty());
}

// A custom track file no reader can trust leaves no points, at once, and stays as it was.
TEST(TrackFile, DamagedFilesLeaveNoPointsAndAreLeftAlone) {
    CustomPointsGuard guard;
    damaged::Folder dir;
    ASSERT_FALSE(dir.path.empty());
    std::string path = customTrackPath(dir.path);
    for (damaged::Form form : damaged::kForms) {
        // The cast comes before the shift because 1 << 34 does not fit in a 32-bit int.
        ASSERT_TRUE(damaged::make(form, path, size_t(1) << 34, customTrackText(defaultCircuitPoints())))
            << damaged::formName(form);
        std::string before = damaged::contents(path);
        // The load runs through inChild so that a read that blocks or crashes shows up as an empty
        // outcome for this form. The point count and the verdict come back as text.
        auto outcome = damaged::inChild(
            [&] {
                // One point is set beforehand, so the "0" in the expected outcome proves that the
                // load cleared it.
                customPoints = {{1, 2}};
                std::string why;
                bool whole = loadCustomTrack(dir.path, why);
                return std::to_string(customPoints.size()) + (whole ? " whole" : " not whole");
            },
            form == damaged::Form::Unreadable);
        ASSERT_TRUE(outcome) << damaged::formName(form) << ": the read blocked or crashed";
        EXPECT_EQ(*outcome, "0 not whole") << damaged::formName(form);
        EXPECT_EQ(damaged::contents(path), before) << damaged::formName(form);
        damaged::remove(path);
    }
}

TEST(TrackFile, SaveReplacesTheWholeFile) {
    CustomPointsGuard guard;
    TempFolder folder;
    std::string err;
    customPoints = defaultCircuitPoints();
    ASSERT_TRUE(saveCustomTrack(folder.path, err));
    // The second text is much shorter than the first, so anything left over from the old file
    // would show after "5 6".
    customPoints = {{5, 6}};
    ASSERT_TRUE(saveCustomTrack(folder.path, err));
    std::string bytes;
    ASSERT_TRUE(plat::readFile(customTrackPath(folder.path), bytes));
    EXPECT_EQ(bytes, "5 6\r\n");
}

// The pairs before the damage are kept, and the reader says whether it read the text whole and,
// when not, on which line it stopped.
TEST(TrackFile, DamagedFormsKeepThePairsBeforeTheDamage) {
    struct Case {
        const char* name;
        std::string_view text;
        size_t points;
        size_t stopLine;  // 0: read whole
    };
    // Line breaks are plain blanks to the parser: "1\n2 3\n\n4" gives the pairs (1, 2) and (3, 4).
    // A number glued to a word spoils its whole pair, so "1 2 3x 4" keeps only (1, 2). The binary
    // case states its length of 9, since a zero byte would otherwise end the text after three
    // characters.
    const Case cases[] = {
        {"empty", "", 0, 0},
        {"blanks only", " \r\n\t\n", 0, 0},
        {"third line a number and a word", "0 0\r\n420 -40\r\n12 abc\r\n760 80\r\n", 2, 3},
        {"trailing lone number", "1 2\r\n3 4\r\n5", 2, 3},
        {"values split over lines", "1\n2 3\n\n4", 2, 0},
        {"no line ends", "1 2 3 4 5 6", 3, 0},
        {"unix line ends", "1 2\n3 4\n", 2, 0},
        {"word glued to a number", "1 2 3x 4", 1, 1},
        {"not a number", "1 2 nan 4", 1, 1},
        {"infinity", "1 2\n3 4\ninf 4 5 6", 2, 3},
        {"out of range", "1 2 1e39 4", 1, 1},
        {"comma decimal", "1,5 2", 0, 1},
        {"binary bytes", std::string_view("1 2\0\xff 3 4", 9), 1, 1},
        {"explicit plus", "+1 2 -3 +4", 2, 0},
        {"exponent form", "1e+06 -2.5E-3\r\n", 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<GroundPoint> out;
        size_t line = 0;
        bool whole = parseCustomTrack(c.text, out, &line);
        EXPECT_EQ(out.size(), c.points) << c.name;
        EXPECT_EQ(whole, c.stopLine == 0) << c.name;
        // The line number is compared only when the parser stopped early.
        if (!whole) {
            EXPECT_EQ(line, c.stopLine) << c.name;
        }
    }
    std::vector<GroundPoint> pts = parsed("0 0\r\n420 -40\r\n12 abc\r\n");
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1].x, 420);
    EXPECT_EQ(pts[1].z, -40);
    pts = parsed("1e+06 -2.5E-3");
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].x, 1e6f);
    EXPECT_EQ(pts[0].z, -2.5e-3f);
}

TEST(TrackFile, LoadsADamagedFile) {
    CustomPointsGuard guard;
    TempFolder folder;
    std::string err;
    ASSERT_TRUE(plat::writeFileAtomic(customTrackPath(folder.path), "0 0\r\n420 -40\r\n12 word\r\n760 80\r\n", err));
    std::string why;
    EXPECT_FALSE(loadCustomTrack(folder.path, why));
    EXPECT_EQ(why, "line 3 is not a pair of numbers");
    ASSERT_EQ(customPoints.size(), 2u);
    EXPECT_EQ(customPoints[1].x, 420);
}
