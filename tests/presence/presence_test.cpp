/*
 * Drives a Presence worker against a scripted chat client over a Unix socket and checks the exact
 * messages, their pacing, the reconnects and the stop. The usual path is listen(), request(),
 * start(), then the test thread plays the client: accept, read the handshake, answer it, read the
 * activity, answer that. The worker runs beside the test thread, so the order of these steps fixes
 * what it is waiting for at each point. The fixture supplies short waits and stops the worker
 * after each test.
 */
#include "presence/presence.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "app/json.h"
#include "presence/presence_pipe.h"
#include "tests/presence/fake_chat_client.h"

using namespace std::chrono_literals;

namespace {

// The cursor carries bare start and end pointers into text, so text has to stay alive until the
// parse returns.
JVal parse(const std::string& text) {
    JsonCursor c{text.data(), text.data() + text.size()};
    return parseJson(c);
}

// The member order matters: client is built first, so XDG_RUNTIME_DIR already points at the
// temporary folder when p is built, and p is destroyed before client removes that folder.
struct PresenceTest : ::testing::Test {
    fake::ChatClient client;
    Presence p;
    void SetUp() override {
        // An empty folder means mkdtemp failed and the runtime folder was left unchanged, so going
        // on could reach a real chat client.
        ASSERT_FALSE(client.folder.empty());
        p.appId = "1234567890";
        p.siteUrl = "https://kestrelvox.example";
        // Retry and rest of 50 ms let several reconnects fit well inside the 5 s bound of one
        // accept or read.
        p.retryWait = 50ms;
        p.restWait = 50ms;
    }
    // Runs even when a failed ASSERT left the test early, so the worker is stopped while the fake
    // client's folder still exists.
    void TearDown() override { p.stop(); }

    // Accepts the next connection and answers its handshake.
    int acceptAndGreet() {
        int fd = client.accept();
        EXPECT_GE(fd, 0);
        // ASSERT macros can't be used in a function that returns a value, so failure is passed on
        // as -1 and the callers assert on the descriptor.
        if (fd < 0) return -1;
        fake::Frame hello = client.readFrame(fd);
        EXPECT_TRUE(hello.ok);
        EXPECT_EQ(hello.opcode, 0u);
        EXPECT_EQ(hello.payload, R"({"v":1,"client_id":"1234567890"})");
        client.sendFrame(fd, 1, fake::kReady);
        return fd;
    }
    // The next activity message's activity object, after checking the envelope.
    JVal nextActivity(int fd, const std::string& nonce, std::string* raw = nullptr) {
        // This reads without answering; the caller chooses whether to send an accepted reply, an
        // error or nothing.
        fake::Frame f = client.readFrame(fd);
        EXPECT_TRUE(f.ok);
        EXPECT_EQ(f.opcode, 1u);
        if (raw) *raw = f.payload;
        JVal msg = parse(f.payload);
        EXPECT_EQ(msg.get("cmd").text, "SET_ACTIVITY");
        EXPECT_EQ(msg.get("nonce").text, nonce);
        EXPECT_EQ(msg.get("args").get("pid").num(-1), getpid());
        return msg.get("args").get("activity");
    }
};

TEST_F(PresenceTest, HandshakeThenActivityMessagesWithExactMembers) {
    ASSERT_TRUE(client.listen());
    // Requested before start(), so the activity is already pending when the worker connects. The
    // empty state and the zero start time must leave "state" and "timestamps" out of the message.
    p.request({"Say \"hi\" \\ now\tok", "", 0});
    p.start();
    int fd = acceptAndGreet();
    ASSERT_GE(fd, 0);
    std::string raw;
    nextActivity(fd, "1", &raw);
    EXPECT_EQ(raw,
              R"({"cmd":"SET_ACTIVITY","args":{"pid":)" + std::to_string(getpid()) +
                  R"(,"activity":{"type":0,"details":"Say \"hi\" \\ now\u0009ok",)"
                  R"("assets":{"large_image":"logo","large_text":"Kestrelvox"},)"
                  R"("buttons":[{"label":"Get Kestrelvox","url":"https://kestrelvox.example"}]}},"nonce":"1"})");
    client.sendFrame(fd, 1, fake::accepted("1"));

    p.request({"Race \xC2\xB7 Frostbite Circuit", "Lap 1/3", 1700000000});
    JVal act = nextActivity(fd, "2");
    // With a state and a start time set, the four members of the first message become six, in this
    // fixed order.
    ASSERT_EQ(act.members.size(), 6u);
    const char* order[] = {"type", "details", "state", "timestamps", "assets", "buttons"};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(act.members[i].key, order[i]);
    EXPECT_EQ(act.get("details").text, "Race \xC2\xB7 Frostbite Circuit");
    EXPECT_EQ(act.get("state").text, "Lap 1/3");
    EXPECT_EQ(act.get("timestamps").get("start").num(0), 1700000000.0);
    client.sendFrame(fd, 1, fake::accepted("2"));

    // An unchanged request sends nothing.
    p.request({"Race \xC2\xB7 Frostbite Circuit", "Lap 1/3", 1700000000});
    // 300 ms is six times restWait, so silence here is not just the rest between messages. A
    // closed connection would also read as readable, so this shows the link stayed open too.
    EXPECT_FALSE(fake::waitReadable(fd, 300));
    close(fd);
}

TEST_F(PresenceTest, ChangesDuringTheRestGoOutAsOneMessageWithTheNewest) {
    ASSERT_TRUE(client.listen());
    // Long enough for the three quick requests below to fall inside a single rest.
    p.restWait = 400ms;
    p.request({"first", "", 0});
    p.start();
    int fd = acceptAndGreet();
    ASSERT_GE(fd, 0);
    nextActivity(fd, "1");
    client.sendFrame(fd, 1, fake::accepted("1"));
    auto sentAt = std::chrono::steady_clock::now();
    for (const char* text : {"a", "b", "c"}) p.request({text, "", 0});
    // Nonce 2 directly after nonce 1 shows that "a" and "b" did not go out as messages of their
    // own.
    JVal act = nextActivity(fd, "2");
    EXPECT_EQ(act.get("details").text, "c");
    EXPECT_GE(std::chrono::steady_clock::now() - sentAt, 400ms);
    client.sendFrame(fd, 1, fake::accepted("2"));
    close(fd);
}

TEST_F(PresenceTest, ReconnectsAndResendsAfterThePeerCloses) {
    ASSERT_TRUE(client.listen());
    p.request({"menus", "", 5});
    p.start();
    int fd = acceptAndGreet();
    ASSERT_GE(fd, 0);
    nextActivity(fd, "1");
    client.sendFrame(fd, 1, fake::accepted("1"));
    close(fd);

    // The next change finds the connection gone: the worker reconnects and sends it there.
    p.request({"racing", "", 5});
    fd = acceptAndGreet();
    ASSERT_GE(fd, 0);
    // Read by hand instead of through nextActivity(), because the exact nonce is not fixed here:
    // it only has to be above the 1 already used.
    fake::Frame f = client.readFrame(fd);
    ASSERT_TRUE(f.ok);
    JVal msg = parse(f.payload);
    EXPECT_EQ(msg.get("args").get("activity").get("details").text, "racing");
    EXPECT_GT(std::stoi(msg.get("nonce").text), 1);
    close(fd);
}

TEST_F(PresenceTest, RefusedOrMalformedRepliesDisconnectAndRetry) {
    ASSERT_TRUE(client.listen());
    p.request({"menus", "", 0});
    p.start();
    auto frame = [](uint32_t opcode, const std::string& payload) {
        return fake::header(opcode, static_cast<uint32_t>(payload.size())) + payload;
    };
    // The reply holds raw bytes, header included, so a case can send a header that does not match
    // its payload or is cut short.
    struct Case {
        const char* what;
        std::string reply;
    };
    // The first two cases are bare headers announcing more than is allowed, with no payload behind
    // them. The last passes its length of 3 explicitly, because the zero bytes would otherwise end
    // the string after one character.
    const Case handshakeCases[] = {
        {"huge length", fake::header(1, 0xFFFFFFFFu)},
        {"just over the limit", fake::header(1, kPresenceMaxFrame + 1)},
        {"wrong opcode", frame(3, fake::kReady)},
        {"not ready", frame(1, "{}")},
        {"refused", frame(1, R"({"cmd":"DISPATCH","evt":"ERROR","data":{"code":4000}})")},
        {"not JSON", frame(1, "\"READY\"}{")},
        {"short header", std::string("\x01\x00\x00", 3)},
    };
    // Each accept also proves the retry: from the second case on, the connection exists because
    // the worker dropped the previous one and tried again.
    for (const Case& c : handshakeCases) {
        SCOPED_TRACE(c.what);
        int fd = client.accept();
        ASSERT_GE(fd, 0);
        fake::Frame hello = client.readFrame(fd);
        ASSERT_TRUE(hello.ok);
        EXPECT_EQ(hello.opcode, 0u);
        client.sendRaw(fd, c.reply);
        // Only the 3-byte reply is shorter than the 8-byte header. Closing just the sending half
        // gives the worker an end of stream inside the header, while the test can still read and
        // see the worker close.
        if (c.reply.size() < 8) shutdown(fd, SHUT_WR);
        EXPECT_TRUE(fake::ChatClient::closedByPeer(fd));
        close(fd);
    }

    // An error answer to the activity: reconnect, then the same activity again.
    int fd = acceptAndGreet();
    ASSERT_GE(fd, 0);
    // Still nonce 1: the seven failed handshakes used up no message numbers.
    nextActivity(fd, "1");
    client.sendFrame(fd, 1, R"({"cmd":"SET_ACTIVITY","evt":"ERROR","data":{"code":4000},"nonce":"1"})");
    EXPECT_TRUE(fake::ChatClient::closedByPeer(fd));
    close(fd);
    fd = acceptAndGreet();
    ASSERT_GE(fd, 0);
    // The same activity is sent again, but under a new nonce.
    JVal act = nextActivity(fd, "2");
    EXPECT_EQ(act.get("details").text, "menus");
    close(fd);
}

TEST_F(PresenceTest, StopReturnsPromptlyWhileWaitingForAReplyOrRetrying) {
    // No chat client: the worker retries quietly and stops at once.
    p.retryWait = 15s;
    p.request({"menus", "", 0});
    p.start();
    // Gives the worker time to fail its first connection and enter the 15 s retry wait.
    std::this_thread::sleep_for(50ms);
    auto t0 = std::chrono::steady_clock::now();
    p.stop();
    // The 2 s bound is far below the 15 s wait, so stop() has to interrupt that wait rather than
    // sit it out.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);

    // A client that takes the handshake and never answers.
    ASSERT_TRUE(client.listen());
    p.start();
    int fd = client.accept();
    ASSERT_GE(fd, 0);
    // Once the handshake is read and left unanswered, the worker has only a reply to wait for,
    // which is the state stop() must break.
    EXPECT_TRUE(client.readFrame(fd).ok);
    t0 = std::chrono::steady_clock::now();
    p.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    EXPECT_TRUE(fake::ChatClient::closedByPeer(fd));
    close(fd);

    // Started again afterwards, it works as before.
    p.start();
    fd = acceptAndGreet();
    ASSERT_GE(fd, 0);
    // The request made at the top is still pending after two stops, and as no activity has gone
    // out yet, it is numbered 1.
    nextActivity(fd, "1");
    close(fd);
}

// A build without an application id has nothing to say to the chat client: not even the
// socket is opened.
TEST_F(PresenceTest, WithoutAnApplicationIdNothingIsSent) {
    // The client listens, so a missing connection can't be explained by a missing socket.
    ASSERT_TRUE(client.listen());
    p.appId.clear();
    p.request({"menus", "", 0});
    p.start();
    int fd = client.accept(300);
    EXPECT_LT(fd, 0);
    if (fd >= 0) close(fd);
}

// Anyone may make the sockets in a shared folder such as /tmp: one made by another user is
// passed over before a byte is sent, and the chat client's own socket after it is used.
TEST_F(PresenceTest, ASocketOfAnotherUserIsNeverSpokenTo) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a socket as another user";
    // mkdtemp makes the folder accessible to its owner alone; the child needs write access to
    // create its socket there as another user.
    ASSERT_EQ(::chmod(client.folder.c_str(), 0777), 0);
    // Two pipes order the processes: ready tells the parent that the child is listening, done
    // tells the child that the worker has finished.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {  // another user's listener at discord-ipc-0; exits 0 only when nothing reached it
        ::alarm(20);
        // The groups go first, because after setuid the process no longer has the right to change
        // them. Leaving through _exit skips the test framework's and the fixture's clean-up, which
        // belong to the parent.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        int l = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, client.path.c_str(), sizeof addr.sun_path - 1);
        if (l < 0 || ::bind(l, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(l, 4) != 0) ::_exit(4);
        if (::write(ready[1], "r", 1) != 1) ::_exit(5);
        char c;
        if (::read(done[0], &c, 1) != 1) ::_exit(6);
        ::fcntl(l, F_SETFL, O_NONBLOCK);
        // The listener is non-blocking by now, so an empty queue fails at once instead of waiting
        // for the alarm.
        int fd = ::accept(l, nullptr, nullptr);
        if (fd < 0) ::_exit(0);  // nobody connected
        char buf[64];
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        ::_exit(::recv(fd, buf, sizeof buf, 0) > 0 ? 7 : 8);  // 7: spoken to, 8: connected only
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    // The game's own chat client listens at discord-ipc-1.
    fake::ChatClient own;  // made its own folder and pointed the runtime folder there: undo both
    ::rmdir(own.folder.c_str());
    own.folder = client.folder;
    own.path = client.folder + "/discord-ipc-1";
    ::setenv("XDG_RUNTIME_DIR", client.folder.c_str(), 1);
    ASSERT_TRUE(own.listen());
    p.request({"menus", "", 0});
    p.start();
    int fd = own.accept();
    ASSERT_GE(fd, 0);
    fake::Frame hello = own.readFrame(fd);
    EXPECT_TRUE(hello.ok);
    EXPECT_EQ(hello.opcode, 0u);
    // Stopped before the child is told to look, so no later connection attempt can change its
    // verdict.
    p.stop();
    close(fd);
    own.stopListening();
    own.folder.clear();  // the folder is the first client's to remove

    ASSERT_EQ(::write(done[1], "d", 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "7: the other user's socket got bytes, 8: it was connected to";
    ::unlink(client.path.c_str());
    for (int f : {ready[0], ready[1], done[0], done[1]}) ::close(f);
}

}  // namespace
