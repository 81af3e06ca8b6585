// What the keys, the pad and the mouse do in one frame beyond the held controls: the photo
// camera, the one-frame race actions, the general keys, and the screen drawn for the game's
// state (with the finish card's skip). The frame loop calls them in this order.
#pragma once

// Replay exit, photo camera, shove, camera change, item, pole whack, pause or the online
// race menu, photo mode.
void oneFrameActions(float dt);
// Mute, the performance overlay and the pad's quick race from the menus.
void generalKeys();
// The screens for this frame; photoNow: a photo is taken this frame (no photo overlay).
void drawScreens(bool photoNow);
