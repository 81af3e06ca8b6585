// What the screens show of the online client. The client links this library, so the screens
// cannot call it: it installs these when it starts. Until then nobody is signed in, no round
// trip is measured and no tournament art is there.
#pragma once
#include <functional>
#include <string>

struct Tournament;

struct OnlineView {
    std::function<bool()> signedIn;
    std::function<float()> shownPingMs;  // negative until a round trip is measured
    // The UI image of a tournament's picture ("art" or "logo"), -1 while it is missing; the
    // first request starts its download.
    std::function<int(const Tournament&, const std::string&)> tournamentArt;

    bool isSignedIn() const { return signedIn && signedIn(); }
    float pingMs() const { return shownPingMs ? shownPingMs() : -1.0f; }
    int art(const Tournament& t, const std::string& image) const { return tournamentArt ? tournamentArt(t, image) : -1; }
};
extern OnlineView onlineView;
