/*
 * Carries an account from the form or the saved file to a signed-in session and back out.
 * submitOnlineAccount and resumeSession each build a request and give it to sendFirst, which sends
 * it at once or leaves it in session.pendingFirst until the server's hello. The answer arrives in
 * onAuth, which stores name and token, writes online.dat and, on a first sign-in, changes the game
 * over to the account's settings. session and accountForm are the state shared with the message
 * dispatch and the screens.
 */
#include "online/sign_in.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "app/assets.h"
#include "app/paths.h"
#include "app/settings_file.h"
#include "app/startup_log.h"
#include "online/art_cache.h"
#include "online/client_messages.h"
#include "online/online_session.h"
#include "online/online_tick.h"
#include "online/regions.h"
#include "online/server_values.h"
#include "online/tournaments.h"
#include "online/ws_client.h"
#include "platform/files.h"
#include "platform/password_hash.h"
#include "platform/protected_file.h"
#include "race/menu_screen.h"
#include "race/race.h"
#include "ui/local_profiles.h"
#include "ui/settings_commit.h"
#include "ui/text_format.h"
#include "ui/ui_shared.h"

namespace {
constexpr size_t kProtectedFileMax = 65536;

// Returns void so that the form checks can report and leave in one return statement. Field 0 is
// the name, 1 the password.
void focusWith(const char* message, int32_t field) {
    accountForm.message = message;
    accountForm.focus = field;
}

// Writes the name, a line feed and the token, the layout resumeSession splits. A failure is not
// reported: the player stays signed in, only without a newly saved session.
void writeSessionFile() {
    std::string plain;
    // Reserving the full length keeps the appends from reallocating, which would leave a piece of
    // the token in freed memory that wipeText cannot reach.
    plain.reserve(session.onlineName.size() + 1 + session.token.size());
    plain += session.onlineName;
    plain += '\n';
    plain += session.token;
    std::string blob, err;
    if (plat::protectBytes(sessionKeyPath(), plain, kSessionDescription, blob, err))
        plat::writeFileAtomic(onlineDatPath(), blob, err);
    plat::wipeText(plain);
}

// Money from the service added to the settings without passing the 32-bit range.
void addMoney(int32_t amount) {
    int32_t& money = race.settings.money;
    money = amount > std::numeric_limits<int32_t>::max() - money ? std::numeric_limits<int32_t>::max() : money + amount;
}

void grantRewards(const JVal& rewards) {
    for (const JVal& r : rewards.items) {
        const JVal& moneyValue = r.get("money");
        int32_t money = intIn(moneyValue, 0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        if (money > 0) addMoney(money);
        const JVal& finishValue = r.get("finish");
        if (finishValue.type == JNumber) {
            // Out-of-range numbers saturate at -1 or 5, both outside the owned range, so 7 becomes
            // 5 and sets no bit. Finish 2 sets bit 2, value 4.
            int32_t finish = intIn(finishValue, -1, -1, 5);
            if (finish >= 0 && finish <= 4) race.settings.finOwned |= 1u << finish;
        }
        std::string toast = "Tournament reward: " + shownText(r.get("label")) + "  ";
        if (moneyValue.type == JNumber && money != 0) toast += moneyText(money);
        setToast(toast);
        // Each entry is claimed by its event id, even when it held neither money nor a finish.
        lobbySocket.send(msgClaim(textOf(r.get("event"))));
    }
}

// The account's own settings file and ghost folder, its settings and its progress.
void switchToAccount(const JVal& message) {
    // Names that differ only in case share one file and folder: "Ace_7" gives online_ace_7.txt and
    // the ghost folder online_ace_7.
    std::string lower = lowerCase(session.onlineName);
    std::string base = Paths::profilesFolder + "/online_" + lower;
    Paths::profileSettingsFile = base + ".txt";
    race.ghostFolder = base;
    std::string err;
    if (!plat::makeFolder(base, err)) startupLog(err.c_str());

    // Starting from defaults keeps the former rider's progress out of the account. The loads that
    // follow are layered, each over the result of the one before, so their order matters.
    race.settings = Settings{};
    race.settings.applyPreset(2);
    if (race.settings.loadFrom(Paths::profileSettingsFile) == plat::FileRead::Refused) {
        // Saving now would put defaults over the account's progress: nothing is saved this run.
        startupLog(("online: cannot read " + Paths::profileSettingsFile + "; the account's settings are not saved")
                       .c_str());
        Paths::profileSettingsFile.clear();
    }
    loadDeviceSettings(race.settings, Paths::deviceSettingsFile);

    // Progress sent by the service is preferred. Only without it is the local rider profile of the
    // same name tried, spelled as the account spells it and not in lower case.
    const JVal& native = message.get("native");
    if (native.type == JString && !native.text.empty()) {
        race.settings.read(native.text);
    } else if (race.settings.load(Paths::profilesFolder + "/rider_" + session.onlineName + ".txt")) {
        setToast("Brought your local progress online");
    }
}
}  // namespace

std::string onlineDatPath() { return Paths::profilesFolder + "/online.dat"; }
std::string sessionKeyPath() { return Paths::profilesFolder + "/session.key"; }

std::string lowerCase(std::string text) {
    // The cast to unsigned char is required: tolower is undefined for the negative values a plain
    // char can have.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool readProtectedFile(const std::string& path, std::string& plain) {
    std::string blob, err;
    // The limit passed is 65535 bytes, one below the constant. An empty file counts as unreadable
    // and is never handed to unprotectBytes.
    if (!plat::readFile(path, blob, kProtectedFileMax - 1) || blob.empty()) return false;
    return plat::unprotectBytes(sessionKeyPath(), blob, kSessionDescription, plain, err);
}

void submitOnlineAccount() {
    AccountForm& f = accountForm;
    // The name is checked first, then the password's length, then the repeat, and the first
    // failure is the one shown. Nothing is sent until all pass.
    if (f.name.empty() || f.name.size() > kAccountNameMax || badNameChar(f.name) >= 0)
        return focusWith("Use 1-16 letters, numbers, _ or - in your name.", 0);
    if (f.password.size() < kAccountPasswordMin) return focusWith("Use a password of at least 6 characters.", 1);
    if (f.createMode && f.password != f.confirm) {
        // Both entries are cleared, as it is unknown which one was mistyped; the focus goes back
        // to the first.
        f.wipePasswords();
        return focusWith("Passwords do not match.", 1);
    }
    std::string request = f.createMode ? msgRegister(f.name, f.password, f.confirm) : msgLogin(f.name, f.password);
    f.message = "Connecting...";
    sendFirst(request);
    plat::wipeText(request);
    publishOnlineStatus();
}

// The message must not be session.pendingFirst itself, which is wiped before it is copied. A
// request still waiting is replaced, so at most one is ever pending.
void sendFirst(const std::string& message) {
    plat::wipeText(session.pendingFirst);
    session.pendingFirst.reserve(message.size());
    session.pendingFirst.assign(message);
    if (lobbySocket.state.load() == kWsOpen) {
        lobbySocket.send(session.pendingFirst);
        plat::wipeText(session.pendingFirst);
        return;
    }
    // Returns without waiting for the connection; onHello sends the pending request once the
    // server has greeted.
    lobbySocket.connect("/play");
}

void resumeSession() {
    std::string text;
    if (!readProtectedFile(onlineDatPath(), text)) return;
    size_t feed = text.find('\n');
    // Without a line feed there is no name and token to split, so no resume starts and the form
    // stays as it was.
    if (feed == std::string::npos) {
        plat::wipeText(text);
        return;
    }
    // Both views point into text, so everything taken from them must be copied before text is
    // wiped below.
    std::string_view name(text.data(), feed), token(text.data() + feed + 1, text.size() - feed - 1);
    session.resuming = true;
    session.retryCount = 0;
    accountForm.name.assign(name);
    accountForm.message = "Signing in as " + accountForm.name + "...";
    plat::wipeText(session.keptResume);
    // Kept apart from pendingFirst, which is wiped as soon as it is sent. This copy lasts until
    // onAuth, a final refusal or forgetSavedSignIn wipes it.
    session.keptResume = msgResume(name, token);
    plat::wipeText(text);
    sendFirst(session.keptResume);
    publishOnlineStatus();
}

void onAuth(const JVal& message) {
    std::string name = textOf(message.get("name"));
    // Checked before anything in session changes, so a refused name leaves the present session and
    // online.dat untouched. It also keeps a line feed out of the name, on which the file's layout
    // depends.
    if (!usableRiderName(name)) {
        // The name becomes part of file names: a name that could leave the profiles folder,
        // or is no rider name at all, does not sign in.
        startupLog("online: refused an account name that is not a rider name");
        accountForm.message = "The Kestrelvox server sent an unusable rider name.";
        return;
    }
    plat::wipeText(session.token);
    session.onlineName = name;
    session.token = textOf(message.get("token"));
    // Read before the flag is set, to tell a resume after a lost connection from a new sign-in.
    bool wasSignedIn = session.signedIn;
    session.signedIn = true;
    session.resuming = false;
    session.retryCount = 0;
    plat::wipeText(session.keptResume);
    writeSessionFile();
    parseTournaments(message.get("events"));
    sendRegion();
    sendPingReport();
    // A reconnect stops here with a fresh token and tournament list. Going on would reload the
    // settings and reset the race under a player who is already playing.
    if (wasSignedIn) return;

    accountForm.riderName = session.onlineName;
    accountForm.name = session.onlineName;
    accountForm.shown = false;
    accountForm.wipePasswords();
    accountForm.message.clear();
    // Must come before the rewards: it replaces race.settings, so money or finishes added earlier
    // would be lost. commitSettings follows once both are in.
    switchToAccount(message);
    grantRewards(message.get("rewards"));
    if (race.player) race.player->name = session.onlineName;
    race.applyPlayerKit();
    race.reset();
    commitSettings();
    menuScreen = kMenuMain;
    session.lastSavedProgress.clear();
    session.nextSaveMs = 0;
}

// Wiping pendingFirst matters as much as deleting the file, because a hello on a later connection
// would otherwise still send the old request.
void forgetSavedSignIn() {
    session.resuming = false;
    plat::wipeText(session.keptResume);
    plat::wipeText(session.pendingFirst);
    lobbySocket.close();
    plat::removeFile(onlineDatPath());
    publishOnlineStatus();
}

void signOut() {
    // The logout request needs the token, so it goes out before the token is wiped below.
    if (session.signedIn) lobbySocket.send(msgLogout(session.token));
    plat::removeFile(onlineDatPath());
    plat::wipeText(session.token);
    session.signedIn = false;
    session.onlineName.clear();
    session.friends.clear();
    session.invites.clear();
    session.garageMembers.clear();
    tournamentList.clear();
    // Called after the list is emptied, so no tournament is left whose art would have to be kept.
    artCache.keepOnly(tournamentList);
    session.boardRows.clear();
    // The details screen shows a standing only when boardId matches its tournament, so clearing
    // the id also hides the last player's rank.
    session.boardId.clear();
    publishOnlineStatus();
}
