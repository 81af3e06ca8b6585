// Any bytes into the online client's message dispatch: no crash, no undefined behaviour, and
// the state stays whole. The first byte picks where the client stands (signed in, resuming,
// in an online race by either route); the rest is split at line feeds into messages, each
// followed by a frame of the online race.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/paths.h"
#include "app/run_state.h"
#include "online/online_race.h"
#include "online/online_session.h"
#include "online/server_messages.h"
#include "online/ws_client.h"
#include "race/race.h"
#include "race/track.h"
#include "tests/race/race_harness.h"
#include "ui/ui_shared.h"

namespace {
harness::Harness* bench = nullptr;

const char* const kPrepare =
    R"({"type":"prepare","race":"r1","laps":2,"grid":[{"name":"Nova","pos":[10,-3]},)"
    R"({"name":"Rook","kit":[3,"1e90ff","ffffff","151216","1e90ff","ffd700",2],"pos":[20,3]},{"name":"Kite"}]})";
const char* const kPrepareServer =
    R"({"type":"prepare","race":"r2","grid":[{"name":"Nova"},{"name":"Rook"}],"server":{"region":"weur","ticket":"t"}})";

void require(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/kv_fuzz_online_XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    Paths::profilesFolder = tmpl;
    unsetenv("KV_ONLINE_HOST");  // no service: every connection fails at once
    bench = new harness::Harness;
    RaceSetup setup;
    setup.laps = 1;
    bench->start(setup);
    interactiveRun = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    leaveOnlineRace(nullptr);
    lobbySocket.close();
    raceSocket.close();
    session = OnlineSession{};
    accountForm = AccountForm{};
    Paths::profileSettingsFile.clear();
    race.phase = kPhaseMenus;
    uint8_t flags = size ? data[0] : 0;
    session.onlineName = "Nova";
    session.signedIn = flags & 1;
    session.resuming = flags & 2;
    if (flags & 4) {
        onServerMessage((flags & 8) ? kPrepareServer : kPrepare);
        require(onlineRace.active);
        if (flags & 16) onServerMessage(R"({"type":"go","at":1,"now":0})");
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = size ? 1 : 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        onServerMessage(text.substr(at, end - at));
        syncOnlineRace(1.0f / 60);
        if (onlineRace.active) {
            require(race.onlineRace);
            require(onlineRace.ownIndex >= 0 && size_t(onlineRace.ownIndex) < onlineRace.grid.size());
            for (const GridEntry& e : onlineRace.grid) require(e.snapshots.size() <= kSnapshotMax);
            race.update(1.0f / 60);
        }
        at = end + 1;
    }
    require(session.garageLaps >= 1 && session.queueWaiting >= 0);
    return 0;
}
