// Accounts against the loopback service: sign up, sign in, the saved session resumed with its
// token, sign out; the form's checks; the retries of a resume; names the service sends that
// must not become file names; and what the sign-in keeps or wipes.
#include <gtest/gtest.h>

#include "app/settings_file.h"
#include "online/client_messages.h"
#include "online/server_values.h"
#include "online/server_messages.h"
#include "platform/files.h"
#include "tests/online/online_fixture.h"

namespace {
std::string fileText(const std::string& path) {
    std::string bytes;
    plat::readFile(path, bytes);
    return bytes;
}
}  // namespace

TEST_F(OnlineTest, SignUpSignInResumeAndSignOut) {
    ASSERT_TRUE(signUp("Nova"));
    EXPECT_EQ(session.onlineName, "Nova");
    EXPECT_FALSE(accountForm.shown);
    EXPECT_EQ(accountForm.riderName, "Nova");
    EXPECT_TRUE(accountForm.password.empty());
    EXPECT_TRUE(accountForm.confirm.empty());
    EXPECT_EQ(race.player->name, "Nova");
    EXPECT_EQ(Paths::profileSettingsFile, folder + "/online_nova.txt");
    EXPECT_TRUE(plat::fileExists(folder + "/online_nova"));
    EXPECT_TRUE(plat::fileExists(folder + "/online_nova.txt"));
    // The progress goes up within the first second.
    ASSERT_TRUE(pumpUntil([&] { return !service->receivedOf("save").empty(); }, 3));

    // The session file holds the token, but never in the clear.
    std::string token = session.token;
    ASSERT_FALSE(token.empty());
    std::string dat = fileText(onlineDatPath());
    EXPECT_FALSE(dat.empty());
    EXPECT_EQ(dat.find(token), std::string::npos);
    EXPECT_EQ(dat.find("Nova"), std::string::npos);

    // A new start: the saved session signs in with its token, no password asked.
    resetOnlineClient();
    resumeSession();
    EXPECT_TRUE(session.resuming);
    EXPECT_EQ(accountForm.message, "Signing in as Nova...");
    ASSERT_TRUE(pumpUntil([] { return session.signedIn; }));
    EXPECT_FALSE(session.resuming);
    EXPECT_TRUE(session.keptResume.empty());
    auto resumes = service->receivedOf("resume");
    ASSERT_EQ(resumes.size(), 1u);
    EXPECT_EQ(resumes[0].text, msgResume("Nova", token));

    signOut();
    EXPECT_FALSE(session.signedIn);
    EXPECT_TRUE(session.token.empty());
    EXPECT_FALSE(plat::fileExists(onlineDatPath()));
    ASSERT_TRUE(pumpUntil([&] { return !service->receivedOf("logout").empty(); }, 3));
    EXPECT_TRUE(service->call([&] { return service->accounts["Nova"].token.empty(); }));

    // Signing in by hand: a wrong password is the service's message, the right one works.
    submit("Nova", "wrong-one", false);
    ASSERT_TRUE(pumpUntil([] { return accountForm.message == "Wrong name or password."; }));
    EXPECT_FALSE(session.signedIn);
    EXPECT_TRUE(accountForm.password.empty());
    submit("Nova", "sesame42", false);
    ASSERT_TRUE(pumpUntil([] { return session.signedIn; }));
    signOut();
    ASSERT_TRUE(pumpUntil([&] { return service->receivedOf("logout").size() == 2; }, 3));
    // Without a sign-in no logout goes out, but the file still goes.
    std::string err;
    ASSERT_TRUE(plat::writeFileAtomic(onlineDatPath(), "x", err)) << err;
    size_t logouts = service->receivedOf("logout").size();
    signOut();
    EXPECT_FALSE(plat::fileExists(onlineDatPath()));
    pumpFor(0.2);
    EXPECT_EQ(service->receivedOf("logout").size(), logouts);
}

TEST_F(OnlineTest, TheFormIsCheckedBeforeAnythingIsSent) {
    struct Case {
        std::string name, password, confirm;
        bool create;
        const char* message;
        int focus;
    } cases[] = {
        {"", "sesame42", "", false, "Use 1-16 letters, numbers, _ or - in your name.", 0},
        {std::string(17, 'a'), "sesame42", "", false, "Use 1-16 letters, numbers, _ or - in your name.", 0},
        {"No va", "sesame42", "", false, "Use 1-16 letters, numbers, _ or - in your name.", 0},
        {"../x", "sesame42", "", false, "Use 1-16 letters, numbers, _ or - in your name.", 0},
        {"Nova", "12345", "", false, "Use a password of at least 6 characters.", 1},
        {"Nova", "123456", "654321", true, "Passwords do not match.", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        accountForm = AccountForm{};
        accountForm.name = c.name;
        accountForm.password = c.password;
        accountForm.confirm = c.confirm;
        accountForm.createMode = c.create;
        submitOnlineAccount();
        EXPECT_EQ(accountForm.message, c.message);
        EXPECT_EQ(accountForm.focus, c.focus);
        if (c.create) {
            EXPECT_TRUE(accountForm.password.empty() && accountForm.confirm.empty());
        }
    }
    EXPECT_EQ(lobbySocket.state.load(), kWsIdle);
    EXPECT_EQ(service->call([&] { return service->connectionsAccepted; }), 0);
    // 16 characters and a 6-character password pass; in sign-in mode the confirm is ignored.
    submit(std::string(16, 'a'), "123456", false);
    EXPECT_EQ(accountForm.message, "Connecting...");
    ASSERT_TRUE(pumpUntil([] { return accountForm.message == "Wrong name or password."; }));
}

TEST_F(OnlineTest, SignInStartsTheConnectionAndSendsAfterHello) {
    submit("Nova", "sesame42", true);
    EXPECT_EQ(lobbySocket.state.load(), kWsConnecting);
    EXPECT_FALSE(session.pendingFirst.empty());
    ASSERT_TRUE(pumpUntil([] { return session.signedIn; }));
    EXPECT_TRUE(session.pendingFirst.empty());
    auto regs = service->receivedOf("register");
    ASSERT_EQ(regs.size(), 1u);
    EXPECT_EQ(regs[0].text, msgRegister("Nova", "sesame42", "sesame42"));
    // With the connection open a second request leaves in the same frame.
    accountForm.name = "Kite";
    accountForm.password = accountForm.confirm = "sesame42";
    accountForm.createMode = true;
    submitOnlineAccount();
    EXPECT_TRUE(session.pendingFirst.empty());
}

TEST_F(OnlineTest, AuthGrantsRewardsAndMergesTheServiceProgress) {
    service->call([&] {
        service->rewardsJson =
            R"([{"money":2500,"finish":4,"label":"Cup winner","event":"cup"},)"
            R"({"money":0,"finish":5,"label":"Taking part","event":"cup2"},)"
            R"({"money":1e300,"finish":-1,"label":"Jackpot","event":"cup3"}])";
        return 0;
    });
    ASSERT_TRUE(signUp("Nova"));
    // The huge money saturates instead of wrapping; finish 5 and -1 set nothing.
    EXPECT_EQ(race.settings.money, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(race.settings.finOwned, 3u | (1u << 4));
    EXPECT_EQ(toastText, "Tournament reward: Jackpot  $2,147,483,647");
    ASSERT_TRUE(pumpUntil([&] { return service->receivedOf("claim").size() == 3; }, 3));
    // The first session's last save must land before the service's progress is set below, or
    // it writes that progress over.
    const std::string saved = race.settings.progressText();
    ASSERT_TRUE(pumpUntil([&] { return service->call([&] { return service->accounts["Nova"].native == saved; }); }, 5));

    // The service holds progress: it wins over the local rider file at the next sign-in.
    resetOnlineClient();
    service->call([&] {
        service->rewardsJson = "[]";
        service->accounts["Nova"].native = "money 777\n";
        return 0;
    });
    submit("Nova", "sesame42", false);
    ASSERT_TRUE(pumpUntil([] { return session.signedIn; }));
    EXPECT_EQ(race.settings.money, 777);
}

TEST_F(OnlineTest, LocalProgressIsBroughtOnlineWhenTheServiceHasNone) {
    Settings local;
    local.money = 4200;
    std::string err;
    ASSERT_TRUE(local.write(folder + "/rider_Nova.txt", err)) << err;
    ASSERT_TRUE(signUp("Nova"));
    EXPECT_EQ(race.settings.money, 4200);
    EXPECT_EQ(toastText, "Brought your local progress online");
}

TEST_F(OnlineTest, AServiceNameThatCannotBeAFileNameDoesNotSignIn) {
    service->call([&] { return service->authName = "../../evil"; });
    submit("Nova", "sesame42", true);
    ASSERT_TRUE(pumpUntil([] { return accountForm.message == "The Kestrelvox server sent an unusable rider name."; }));
    EXPECT_FALSE(session.signedIn);
    EXPECT_TRUE(Paths::profileSettingsFile.empty());
    EXPECT_FALSE(plat::fileExists(onlineDatPath()));
    EXPECT_FALSE(plat::fileExists(folder + "/../../evil"));
}

TEST_F(OnlineTest, AResumeThatCannotConnectRetriesWithGrowingDelays) {
    ASSERT_TRUE(signUp("Nova"));
    resetOnlineClient();
    service->call([&] { return service->faults["/play"] = Fault::Refuse503; });
    resumeSession();
    ASSERT_TRUE(pumpUntil([] { return accountForm.message == "Can't reach the Kestrelvox server. Trying again in 2s..."; }));
    ASSERT_TRUE(pumpUntil([] { return accountForm.message == "Can't reach the Kestrelvox server. Trying again in 4s..."; }, 10));
    EXPECT_TRUE(session.resuming);
    EXPECT_FALSE(session.keptResume.empty());
    // The service comes back: the next attempt signs in.
    service->call([&] { return service->faults["/play"] = Fault::None; });
    ASSERT_TRUE(pumpUntil([] { return session.signedIn; }, 8));
}

TEST_F(OnlineTest, AFinalRefusalOfTheSavedSessionEndsTheResume) {
    ASSERT_TRUE(signUp("Nova"));
    resetOnlineClient();
    service->call([&] { return service->accounts["Nova"].token = "revoked-by-the-service"; });
    resumeSession();
    ASSERT_TRUE(pumpUntil([] { return accountForm.message == "Your session ended: sign in again."; }));
    EXPECT_FALSE(session.resuming);
    EXPECT_TRUE(session.keptResume.empty());
    EXPECT_TRUE(accountForm.name.empty());
    EXPECT_FALSE(plat::fileExists(onlineDatPath()));
    // Nothing retries after that.
    size_t resumes = service->receivedOf("resume").size();
    pumpFor(0.5);
    EXPECT_EQ(service->receivedOf("resume").size(), resumes);
}

TEST_F(OnlineTest, ASignInThatCannotConnectSaysWhyAndDoesNotRetry) {
    service->call([&] { return service->faults["/play"] = Fault::Refuse503; });
    submit("Nova", "sesame42", true);
    ASSERT_TRUE(pumpUntil([] { return !session.pendingFirst.empty() ? false : accountForm.message != "Connecting..."; }));
    EXPECT_EQ(accountForm.message, "Can't reach the Kestrelvox server: server full (503)");
    EXPECT_EQ(lobbySocket.state.load(), kWsIdle);
    int accepted = service->call([&] { return service->lobbyConnections; });
    pumpFor(0.5);
    EXPECT_EQ(service->call([&] { return service->lobbyConnections; }), accepted);
}

TEST_F(OnlineTest, GarbageFromTheServiceIsDroppedAndTheSessionGoesOn) {
    service->call([&] { return service->faults["/play"] = Fault::Garbage; });
    ASSERT_TRUE(signUp("Nova"));
    // The lobby message with absurd numbers was taken with its numbers held in range.
    EXPECT_GE(session.garageLaps, 1);
    EXPECT_LE(session.garageLaps, 99);
    EXPECT_GE(session.queueWaiting, 0);
    EXPECT_NE(toastText, "binary");
}

TEST_F(OnlineTest, ASessionSignedInElsewhereIsRevoked) {
    ASSERT_TRUE(signUp("Nova"));
    onServerMessage(R"({"type":"revoked"})");
    EXPECT_FALSE(session.signedIn);
    EXPECT_TRUE(accountForm.shown);
    EXPECT_EQ(accountForm.message, "You signed in on another PC.");
    EXPECT_EQ(lobbySocket.state.load(), kWsIdle);
    int accepted = service->call([&] { return service->lobbyConnections; });
    pumpFor(0.5);
    EXPECT_EQ(service->call([&] { return service->lobbyConnections; }), accepted);
}

TEST_F(OnlineTest, ALostLobbyReconnectsAndResumesTheSession) {
    ASSERT_TRUE(signUp("Nova"));
    lobbySocket.close();  // idle while signed in, as after a loss
    // A new connection at once, and its "hello" sends "resume".
    ASSERT_TRUE(pumpUntil([&] { return service->receivedOf("resume").size() == 1; }));
    EXPECT_TRUE(session.signedIn);
    EXPECT_EQ(lobbySocket.state.load(), kWsOpen);
}

TEST_F(OnlineTest, AnAccountSettingsFileThatCannotBeReadIsNeverSavedOver) {
    // Far larger than a settings file: refused as damaged (CI runs as root, so permissions
    // cannot make it unreadable).
    std::string path = folder + "/online_nova.txt";
    std::string huge(kMaxSettingsFileBytes + 10, '#');
    std::string err;
    ASSERT_TRUE(plat::writeFileAtomic(path, huge, err)) << err;
    ASSERT_TRUE(signUp("Nova"));
    EXPECT_TRUE(Paths::profileSettingsFile.empty());
    pumpFor(0.3);
    EXPECT_EQ(fileText(path).size(), huge.size());
}
