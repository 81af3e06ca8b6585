// Questions asked of the built track. trackAt, trackPoint and trackPointRace answer in the
// track's shared sample and point records, overwritten by every call: copy what you need
// before the next query. Main thread only.
#pragma once

#include "app/math.h"
#include "race/track.h"

struct LoopInfo {
    const TrackLoop* loop = nullptr;
    float into = 0;       // race distance past the loop's start, negative on the approach
    bool inside = false;  // on the loop itself
};

// s moved by whole laps of length L into [0, L). Exact for s >= 0 (adding L first would
// round away the low bits of every positive distance).
float wrapDistance(float s, float L);

// Centre-line position, heading and curvature at centre-line distance s (wrapped).
const TrackSample& trackAt(float s);
// The world (x, z) of lateral offset d at centre-line distance s.
const GroundPoint& trackPoint(float s, float d);
// The same at race distance r.
const GroundPoint& trackPointRace(float r, float d);

float centreToRace(float c);  // c is not wrapped
float raceToCentre(float r);  // r is wrapped by the lap length

bool loopAt(float r, LoopInfo& info);  // info untouched when no loop zone holds r
float loopAngle(float into);           // theta with 14 theta + 5.5 sin theta = into
float loopLateral(float r, float d, float w);
float jumpHeight(float r);
float surfaceBump(float s, float d);

// The thin-ice shortcut is never enabled and no layout makes gaps: these give their
// "off" answers.
float shortcutProgress(float c);
float shortcutInnerEdge(float c);
float shortcutOuterEdge(float c);
bool onShortcutIce(float r, float d);
float shortcutWidthScale(float r, float d);
bool gapAt(float r, float& into);
bool inGap(float x, float z);
// Fills the renderer's eight ravine slots (centre and direction; along and lateral
// extents); returns how many are in use.
int gapBoxes(Vec4 boxes[8], Vec4 extents[8]);
