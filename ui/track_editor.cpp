// The track editor: the Custom Track drawn as a closed loop of control points on a map. A
// click adds a point (splitting the nearest segment when it is close), a drag moves one, a
// right click deletes one; every change is checked at once and the reason shown when the loop
// cannot be raced. The loop is saved on SAVE, RACE IT and BACK, and only then.
#include "ui/track_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/input.h"
#include "app/paths.h"
#include "app/startup_log.h"
#include "gfx/gfx.h"
#include "platform/virtual_keys.h"
#include "race/race.h"
#include "race/track_file.h"
#include "race/track_select.h"
#include "race/track_validate.h"
#include "ui/screens.h"
#include "ui/ui_shared.h"
#include "ui/ui_state.h"
#include "ui/widget_draw.h"
#include "ui/widgets.h"

namespace {
// The map stops here in both directions: editorMouse clamps to it, so a point placed or dragged by
// mouse stays within 1600 m of the middle on each axis.
constexpr float kHalfExtent = 1600;  // metres from the map's middle to its edge
constexpr uint32_t kGold = 0xFFC653;
const Vec4 kRoadGrey{154 / 255.0f, 154 / 255.0f, 162 / 255.0f, 1};
const Vec4 kRoadRed{1, 96 / 255.0f, 112 / 255.0f, 0.8f};
const Vec4 kReady{125 / 255.0f, 1, 154 / 255.0f, 1};
const Vec4 kProblem{1, 96 / 255.0f, 112 / 255.0f, 1};

// Runs clockwise on screen, because z grows downwards; its first point, at the left tip, becomes
// the gold start.
const std::vector<GroundPoint> kSmallOval = {{-500, 0}, {-250, -260}, {250, -260}, {500, 0}, {250, 260}, {-250, 260}};

const char* const kHelpLines[6] = {"Click to add a point",
                                   "Drag a point to move it",
                                   "Right-click a point to delete it",
                                   "The gold point is the start line",
                                   "Loops, jumps, boost pads and items",
                                   "are placed on the straights for you"};

float distance(float ax, float ay, float bx, float by) { return std::hypot(bx - ax, by - ay); }

// The point nearest the mouse within 14u on screen; an earlier point keeps a tie.
int hoveredPoint(const EditorCanvas& c, float u) {
    int best = -1;
    float bestDistance = 14 * u;
    for (size_t i = 0; i < customPoints.size(); ++i) {
        // Measured in pixels, so the reach looks the same at every zoom. At 1920 x 1080, u is
        // about 1 and the canvas 1000 px wide, so 14 px spans about 45 m.
        float d = distance(input.mouseX, input.mouseY, c.screenX(customPoints[i].x), c.screenY(customPoints[i].z));
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

// Where a click away from every point puts the new one: after point k when segment k is the
// nearest within 40u, else after the last point.
size_t insertionIndex(const EditorCanvas& c, float u) {
    size_t n = customPoints.size(), at = n;
    float best = 40 * u;
    for (size_t k = 0; k < n; ++k) {
        // The modulo closes the loop: the last segment runs back to point 0, and a hit on it gives
        // n, the same as appending. With no points the loop is skipped and 0 is returned, which is
        // still a valid place to insert.
        const GroundPoint &a = customPoints[k], &b = customPoints[(k + 1) % n];
        float ax = c.screenX(a.x), ay = c.screenY(a.z), bx = c.screenX(b.x), by = c.screenY(b.z);
        float dx = bx - ax, dy = by - ay;
        // Projects the mouse onto the segment and clamps to its ends; the 0.001 keeps the division
        // finite when two points coincide. From (0, 0) to (100, 0) with the mouse at (30, 20), t
        // is 0.3 and d is 20, so at u = 1 the segment is in reach.
        float t = clamp(((input.mouseX - ax) * dx + (input.mouseY - ay) * dy) / (dx * dx + dy * dy + 0.001f), 0.0f, 1.0f);
        float d = distance(input.mouseX, input.mouseY, ax + t * dx, ay + t * dy);
        if (d < best) {
            best = d;
            at = k + 1;
        }
    }
    return at;
}

// Applies one frame of mouse input to customPoints. An insertion needs hovered below 0 and a
// deletion needs it at 0 or above, so the two can't share a frame and hovered is still a correct
// index at the erase.
void editPoints(const EditorCanvas& c, float u, int hovered) {
    EditorState& e = ui.editor;
    if (input.clicked && mouseIn(c.x, c.y, c.side, c.side)) {
        if (hovered >= 0) {
            e.draggedPoint = hovered;
        } else {
            size_t at = insertionIndex(c, u);
            customPoints.insert(customPoints.begin() + std::ptrdiff_t(at), editorMouse());
            // The new point is dragged at once, so one press can both place and adjust it.
            e.draggedPoint = int(at);
        }
    }
    // A drag must begin on the canvas but may leave it, as editorMouse clamps to the edge. The
    // size check is needed because the panel's presets can replace the list with a shorter one.
    if (!input.mouseDown) e.draggedPoint = -1;
    else if (e.draggedPoint >= 0 && size_t(e.draggedPoint) < customPoints.size())
        customPoints[size_t(e.draggedPoint)] = editorMouse();
    // Requiring four points means that a deletion leaves at least three.
    if (input.rightClicked && hovered >= 0 && customPoints.size() >= 4) {
        customPoints.erase(customPoints.begin() + hovered);
        // Erasing moves later points down one index: with point 5 dragged and point 2 deleted, the
        // drag must continue as 4 or it would seize a neighbour.
        if (e.draggedPoint == hovered) e.draggedPoint = -1;
        else if (e.draggedPoint > hovered) --e.draggedPoint;
    }
}

// Lists of different lengths compare unequal. Exact float comparison is enough here, since the
// question is only whether a coordinate was changed.
bool samePoints(const std::vector<GroundPoint>& a, const std::vector<GroundPoint>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const GroundPoint& p, const GroundPoint& q) { return p.x == q.x && p.z == q.z; });
}

// Runs every frame but validates only after a change, by comparing with the copy kept from the
// last check. This also catches presets, which the panel loads after this step, on the following
// frame.
void revalidate() {
    EditorState& e = ui.editor;
    if (samePoints(customPoints, e.lastValidated)) return;
    e.lastValidated = customPoints;
    e.valid = validateTrack(e.message);
    if (builtTrackId == kTrackCustom) builtTrackId = -1;  // the next race builds the new shape
}

void drawMap(const EditorCanvas& c, float W, float H) {
    uiRect(0, 0, W, H, Vec4{8 / 255.0f, 6 / 255.0f, 10 / 255.0f, 0.88f});
    uiRect(c.x, c.y, c.side, c.side, Vec4{26 / 255.0f, 42 / 255.0f, 26 / 255.0f, 0.9f});
    // Thirteen lines each way, 250 m apart from -1500 to 1500; the two through (0, 0) are
    // brighter.
    for (int i = -6; i <= 6; ++i) {
        Vec4 line{1, 1, 1, i == 0 ? 0.14f : 0.06f};
        uiRect(c.screenX(250 * float(i)), c.y, 1, c.side, line);
        uiRect(c.x, c.screenY(250 * float(i)), c.side, 1, line);
    }
}

// The road through the points; returns the loop's length in metres.
float drawRoad(const EditorCanvas& c, const std::vector<GroundPoint>& road) {
    // The factor is 9 m over the 3200 m map, so the road is drawn 18 m wide to scale. Below a side
    // of about 711 px the 2 px minimum takes over to keep it visible.
    float half = std::max(2.0f, 0.0028125f * c.side), length = 0;
    const Vec4& col = ui.editor.valid ? kRoadGrey : kRoadRed;
    // No segment is added from the last entry to the first, so both the drawing and the length
    // close only if road repeats its start.
    for (size_t i = 0; i + 1 < road.size(); ++i) {
        const GroundPoint &a = road[i], &b = road[i + 1];
        length += distance(a.x, a.z, b.x, b.z);
        float ax = c.screenX(a.x), ay = c.screenY(a.z), bx = c.screenX(b.x), by = c.screenY(b.z);
        float d = distance(ax, ay, bx, by);
        // Ends on the same pixel have no direction to divide by.
        if (!(d > 0)) continue;
        // The segment's normal, scaled to half the width: for a run from (0, 0) to (100, 0) with
        // half = 3 it is (0, 3), giving edges at y = 3 and y = -3.
        float nx = -(by - ay) / d * half, ny = (bx - ax) / d * half;
        uiQuad(ax + nx, ay + ny, bx + nx, by + ny, bx - nx, by - ny, ax - nx, ay - ny, col);
    }
    return length;
}

void drawPoints(const EditorCanvas& c, float u, int hovered, const std::vector<GroundPoint>& road) {
    for (size_t i = 0; i < customPoints.size(); ++i) {
        bool big = int(i) == hovered || int(i) == ui.editor.draggedPoint;
        float r = (big ? 10 : 7) * u;
        uiRect(c.screenX(customPoints[i].x) - r, c.screenY(customPoints[i].z) - r, 2 * r, 2 * r,
               rgba(i == 0 ? kGold : 0xFFFFFF, 1));
    }
    if (road.size() > 2)
        uiText(c.screenX(road[0].x) + 12 * u, c.screenY(road[0].z) - 40 * u, 24 * u, rgba(kGold, 1), "START", 0, 0);
}

// The stored file is written on the way out only when it was read whole: one the game could
// not read stays as it is until the player saves on purpose.
void saveOnLeaving() {
    if (!unreadTrackReason.empty()) return;
    std::string err;
    if (!saveCustomTrack(Paths::trackFolder, err)) startupLog(err.c_str());
}

// Unlike saveOnLeaving, this writes even when the stored file could not be read, and it accepts a
// loop that fails the check.
void saveTrack() {
    std::string err;
    if (!saveCustomTrack(Paths::trackFolder, err)) {
        startupLog(err.c_str());
        setToast("The track could not be saved");
        return;
    }
    setToast(ui.editor.valid ? "Track saved" : "Saved, but it needs fixing before it can be raced");
}

// The caller must have checked that the loop is valid. The track is set in the settings before
// they are copied, so the setup carries it too, and clearing builtTrackId forces a rebuild even if
// the shape is unchanged.
void raceIt() {
    saveOnLeaving();
    Settings& s = race.settings;
    s.quick.track = kTrackCustom;
    builtTrackId = -1;
    RaceSetup setup = s.quick;
    setup.laps = s.laps;
    setup.rivals = s.rivals;
    startRace(setup, -1);
}

void sidePanel(const EditorCanvas& c, float u, float W, float H, size_t points, float length) {
    float xp = c.x + c.side + 30 * u, pw = W - xp - 40 * u;
    panel(xp, 40 * u, pw, H - 80 * u, 0.9f);
    float x = xp + 30 * u;
    uiText(x, 60 * u, 56 * u, rgba(0xFFFFFF, 1), "TRACK EDITOR", 0, -0.2f);
    for (int i = 0; i < 6; ++i) uiText(x, (140 + 32 * float(i)) * u, 24 * u, rgba(kPaper, 0.75f), kHelpLines[i], 0, 0);
    char figures[64];
    std::snprintf(figures, sizeof figures, "%zu points  \x7f  %.2f km", points, double(length) / 1000);
    uiText(x, 350 * u, 28 * u, rgba(0xFFFFFF, 1), figures, 0, 0);
    const EditorState& e = ui.editor;
    uiText(x, 390 * u, 24 * u, e.valid ? kReady : kProblem, e.valid ? "Ready to race" : e.message, 0, 0);

    float bw = std::min(pw - 60 * u, 360 * u), bh = 54 * u;
    // The button call must come first: it draws as well as reports the click, so testing e.valid
    // before it would hide the button on an invalid loop. Returning after raceIt keeps BACK and
    // Escape from acting in the frame that starts the race.
    if (button(x, 450 * u, bw, bh, "RACE IT", true, false) && e.valid) {
        raceIt();
        return;
    }
    if (button(x, 516 * u, bw, bh, "SAVE", false, false)) saveTrack();
    // Presets replace the points in memory only; the file keeps the old loop until a save.
    if (button(x, 582 * u, bw, bh, "START FROM ALPINE", false, false)) customPoints = trackControlPoints(kTrackFrostbite);
    if (button(x, 648 * u, bw, bh, "START FROM CITY", false, false)) customPoints = trackControlPoints(kTrackNeonCity);
    if (button(x, 714 * u, bw, bh, "SMALL OVAL", false, false)) customPoints = kSmallOval;
    if (button(x, 810 * u, bw, bh, "BACK", false, false) || input.pressed[kKeyEscape]) {
        saveOnLeaving();
        menuScreen = kMenuMain;
    }
}
}  // namespace

// With x = 40 and side = 1000, -1600 m lands at 40, 0 at 540 and 1600 at 1040.
float EditorCanvas::screenX(float metresX) const { return x + (metresX + kHalfExtent) / (2 * kHalfExtent) * side; }
float EditorCanvas::screenY(float metresZ) const { return y + (metresZ + kHalfExtent) / (2 * kHalfExtent) * side; }

EditorCanvas editorCanvas() {
    Gfx* g = uiGfx();
    float u = uiUnit();
    float W = g ? float(g->clientW) : 0, H = g ? float(g->clientH) : 0;
    // The 640u kept free on the right holds the side panel. Without graphics the side is 0, and in
    // a very narrow window it is negative.
    return EditorCanvas{40 * u, 40 * u, std::min(W - 640 * u, H - 80 * u)};
}

void prepareTrackEditor() {
    if (customPoints.size() < 4) customPoints = trackControlPoints(kTrackFrostbite);
    if (!unreadTrackReason.empty())
        setToast("Your saved track could not be read (" + unreadTrackReason +
                 "): it is kept as it was until you press SAVE");
}

GroundPoint editorMouse() {
    EditorCanvas c = editorCanvas();
    if (!(c.side > 0)) return {};
    auto metres = [&](float pixels, float origin) {
        // The inverse of screenX and screenY: with origin 40 and side 1000, pixel 290 gives 0.25 x
        // 3200 - 1600 = -800 m.
        return clamp((pixels - origin) / c.side * (2 * kHalfExtent) - kHalfExtent, -kHalfExtent, kHalfExtent);
    };
    return GroundPoint{metres(input.mouseX, c.x), metres(input.mouseY, c.y)};
}

// The order matters: edits come before the check, so the road's colour and RACE IT reflect this
// frame's points, and the panel comes last because it may leave the screen.
void screenEditor() {
    Gfx* g = uiGfx();
    if (!g) return;
    float u = uiUnit(), W = float(g->clientW), H = float(g->clientH);
    EditorCanvas c = editorCanvas();
    drawMap(c, W, H);
    int hovered = hoveredPoint(c, u);
    editPoints(c, u, hovered);
    revalidate();
    std::vector<GroundPoint> road = previewTrack();
    float length = drawRoad(c, road);
    drawPoints(c, u, hovered, road);
    sidePanel(c, u, W, H, customPoints.size(), length);
}
