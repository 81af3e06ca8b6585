// What the screens show of the online client, and the few things they ask of it. The client
// links this library, so the screens cannot call it: it installs these when it starts. Until
// then nobody is signed in, nothing is being resumed or waits for a connection, no round trip
// or region ping is measured and no tournament is live.
#pragma once
#include <functional>

struct OnlineView {
    std::function<bool()> signedIn;
    std::function<float()> shownPingMs;  // negative until a round trip is measured
    // A saved sign-in is being resumed (the account screen shows "Welcome back" alone).
    std::function<bool()> resuming;
    // A sign-in message waits for the lobby connection to open; a second submit is ignored.
    std::function<bool()> signInWaiting;
    // The online form's submit: checks the account form and queues the register or login.
    std::function<void()> submitAccount;
    // USE ANOTHER ACCOUNT: stops the resume, closes the lobby connection and deletes the saved
    // sign-in; the account screen empties the form itself.
    std::function<void()> forgetSavedSignIn;
    // The lobby connection: 0 idle, 1 connecting, 2 open, 3 failed.
    std::function<int()> lobbyState;
    // Sends "logout", deletes the saved sign-in and forgets the account's online records.
    std::function<void()> signOut;
    std::function<bool()> anyTournamentLive;
    // The measured ping of region 1 to 9 in ms, 0 or less while it has none; and the region
    // the service suggested (0 none).
    std::function<float(int)> regionPingMs;
    std::function<int()> suggestedRegion;

    bool isSignedIn() const { return signedIn && signedIn(); }
    float pingMs() const { return shownPingMs ? shownPingMs() : -1.0f; }
    bool isResuming() const { return resuming && resuming(); }
    bool isSignInWaiting() const { return signInWaiting && signInWaiting(); }
    int lobby() const { return lobbyState ? lobbyState() : 0; }
    bool tournamentLive() const { return anyTournamentLive && anyTournamentLive(); }
    float regionPing(int region) const { return regionPingMs ? regionPingMs(region) : -1.0f; }
    int suggested() const { return suggestedRegion ? suggestedRegion() : 0; }
};
extern OnlineView onlineView;
