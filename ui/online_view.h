// What the screens show of the online client, and the three things they ask of it. The client
// links this library, so the screens cannot call it: it keeps `status` current (at the end of
// each frame's online work, after the resume at start-up and inside each request) and installs
// the requests when it starts. Until then nobody is signed in, nothing is being resumed or
// waits for a connection, no round trip or region ping is measured, no tournament is live and
// a request does nothing.
#pragma once
#include <cstdint>

#include "app/region_names.h"

struct OnlineStatus {
    bool signedIn = false;
    // A saved sign-in is being resumed (the account screen shows "Welcome back" alone).
    bool resuming = false;
    // A sign-in message waits for the lobby connection to open; a second submit is ignored.
    bool signInWaiting = false;
    bool tournamentLive = false;  // a tournament of the list is live
    int32_t lobby = 0;            // the lobby connection: 0 idle, 1 connecting, 2 open, 3 failed
    float pingMs = -1;            // negative until a round trip is measured
    // The measured ping of each region in ms, 0 or less while it has none (never "Automatic").
    float regionPingMs[kRegionCount] = {};
    int32_t suggestedRegion = 0;  // the region the service suggested, 0 none

    // Region 1 to 9's ping, -1 for any other.
    float regionPing(int region) const { return region > 0 && region < kRegionCount ? regionPingMs[region] : -1.0f; }
};

struct OnlineRequests {
    // The online form's submit: checks the account form and queues the register or login.
    void (*submitAccount)() = nullptr;
    // USE ANOTHER ACCOUNT: stops the resume, closes the lobby connection and deletes the saved
    // sign-in; the account screen empties the form itself.
    void (*forgetSavedSignIn)() = nullptr;
    // Sends "logout", deletes the saved sign-in and forgets the account's online records.
    void (*signOut)() = nullptr;
};

struct OnlineView {
    OnlineStatus status;
    OnlineRequests requests;
};
extern OnlineView onlineView;
