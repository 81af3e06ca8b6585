// The online client's work of one frame, and the view of it the screens are handed.
#pragma once

// Hands the screens what they show of the client (they cannot call it); once, at start-up.
void installOnlineView();
// Once a frame from the frame loop; nothing unless the run is interactive.
void onlineTick(float dt);
