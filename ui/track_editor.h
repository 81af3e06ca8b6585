// The track editor's map: a square canvas showing 3200 m by 3200 m of the track plane, x to
// the right and z downwards, with (0, 0) in its middle.
#pragma once
#include "race/track_spline.h"

struct EditorCanvas {
    float x = 0, y = 0, side = 0;  // top-left corner and side in client pixels

    float screenX(float metresX) const;
    float screenY(float metresZ) const;
};
// The canvas for the current client size.
EditorCanvas editorCanvas();
// The mouse as a point of the track plane, clamped to the map's edges.
GroundPoint editorMouse();
// Before the editor opens: a layout of fewer than 4 points becomes the Frostbite Circuit's, and
// when the stored track could not be read the toast says why the editor shows something else.
void prepareTrackEditor();
