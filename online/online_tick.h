// The online client's work of one frame, and the view of it the screens are handed.
#pragma once

// Hands the screens the requests they make of the client (they cannot call it) and what they
// show of it; once, at start-up.
void installOnlineView();
// Once a frame from the frame loop; nothing unless the run is interactive. Ends by publishing
// the screens' status.
void onlineTick(float dt);
// Writes what the screens show of the client into their view (ui/online_view.h): after each
// frame's work, and after whatever the screens ask of it or the start-up's resume changes.
void publishOnlineStatus();
