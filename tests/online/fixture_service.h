// A loopback stand-in for the online service, for the online client's tests: TLS with a test
// certificate authority (trusted through SSL_CERT_FILE, as any OpenSSL program would trust
// it), WebSocket on Boost.Beast, and the service's side of the messages: accounts and
// session resume, friends, garages, the match queue with a bot rider, and whole races by
// both routes (lobby only, or a separate race server on "/race"), region pings on "/ping",
// tournament pictures as plain HTTPS GETs on "/art/". Fault cases make it refuse
// the upgrade, never answer, send garbage or a huge frame, or drop a connection mid-race.
//
// Everything runs on one server thread; tests read and change the service through call(),
// which runs a function there and waits for it.
#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct FixtureConn;

enum class Fault {
    None,
    Refuse503,    // the upgrade is answered with 503
    NoAnswer,     // the TCP connection is taken and nothing is ever said
    Garbage,      // after "hello": text that is not JSON, a binary frame, objects without a type
    HugeFrame,    // after the n-th race frame: a frame header announcing 8 MiB
    DropMidRace,  // after the n-th race frame: the connection is dropped
};

struct FixtureRider {
    std::string name;
    bool human = false;
    std::string kit;  // the kit array as JSON
    std::array<double, 13> pos{};
    bool loaded = false, finished = false, left = false;
    double finishMs = 0;
    int hits = 0;
    double downUntilMs = 0;
};

struct FixtureRaceState {
    std::string id, ticket, event;
    int laps = 1;
    bool server = false;
    std::vector<FixtureRider> riders;
    bool going = false, over = false;
    double goAt = 0;  // server time of the start
    int framesSent = 0;
};

struct FixtureService {
    // Settings of the service; change them before the client connects, or through call().
    float lapLength = 1000;   // the client's track.lapLength, so finishes can be told
    float playerStart = -7;   // race distance of the player's grid place
    float botStart = -15;
    float botSpeed = 60;      // m/s once the race is on
    bool botAlongside = true; // the bot rides 2.4 m beside the player (for shoves both ways)
    int raceLaps = 1;
    bool raceServer = false;  // "prepare" names a race server on "/race"
    std::string region = "weur";
    std::string raceEvent;       // tournament id of matched races
    std::string eventsJson = "[]";
    std::string rewardsJson = "[]";
    bool cancelResults = false;
    double goDelayMs = 600;
    double matchDelayMs = 200;
    double clockSkewMs = 0;  // the service's clock minus the real one
    std::map<std::string, Fault> faults;  // by path prefix: "/play", "/race", "/ping"
    int faultAfterFrames = 10;
    std::string authName;  // when set, "auth" names this rider whatever was asked
    std::string botName = "Rook";
    // The test run's bot: it befriends every new account (a friend request at sign-up, online
    // once accepted), joins the garage it is invited to and is ready there at once.
    bool friendBot = false;
    std::string botKit = "[3,\"1e90ff\",\"ffffff\",\"151216\",\"1e90ff\",\"ffd700\",2]";

    // Tournament pictures by request path ("/art/<id>/<image>"); any other path is 404.
    struct ArtAnswer {
        int status = 200;
        std::string body;
    };
    std::map<std::string, ArtAnswer> art;
    std::vector<std::string> artRequests;  // every picture path asked for, in order
    // The rows and "me" of every "board" reply, as JSON; empty: one row and "me" for the
    // asking rider.
    std::string boardRows, boardMe;

    // What the service saw and keeps.
    struct Received {
        std::string path, type, text;
    };
    std::vector<Received> received;
    struct Account {
        std::string password, token, native, kit;
    };
    std::map<std::string, Account> accounts;
    struct Garage {
        std::string host;
        std::vector<std::string> members;
        std::set<std::string> ready;
        int laps = 1;
        std::string event;
        bool searching = false;
        double since = 0;
        double matchAt = 0;
        bool busy = false;
    };
    std::map<std::string, Garage> garages;  // by host
    std::map<std::string, std::vector<std::string>> invites;  // by invited rider: the hosts
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> friendsOf;
    std::shared_ptr<FixtureRaceState> race;
    int racesRun = 0;
    int connectionsAccepted = 0;
    int lobbyConnections = 0;  // upgraded connections on "/play" (the region pings have their own)

    // Connections whose path starts with a key run that script when they open, instead of
    // the service; what they receive is kept in scriptReceived.
    using Script = std::function<void(FixtureService&, const std::shared_ptr<FixtureConn>&)>;
    std::map<std::string, Script> scripts;
    std::vector<std::string> scriptReceived;
    int lastCloseCode = -1;  // the close status the last closing client sent
    int writesDone = 0;      // messages and raw pieces written to clients so far
    static void sendText(const std::shared_ptr<FixtureConn>& c, const std::string& text);
    // The same text message times times, each sent when the one before it is written, so the
    // service holds one copy however many it sends.
    static void sendTextTimes(const std::shared_ptr<FixtureConn>& c, const std::string& text, int times);
    static void sendBinary(const std::shared_ptr<FixtureConn>& c, const std::string& bytes);
    // One text message in pieces, each its own frame.
    static void sendPieces(const std::shared_ptr<FixtureConn>& c, const std::vector<std::string>& pieces);
    static void sendRaw(const std::shared_ptr<FixtureConn>& c, const std::string& bytes);
    static void drop(const std::shared_ptr<FixtureConn>& c);
    // From now on the connection reads nothing, so it never answers a close either.
    static void stopReading(const std::shared_ptr<FixtureConn>& c);
    // Whether the connection's writes have all gone out.
    static bool drained(const std::shared_ptr<FixtureConn>& c);

    FixtureService();
    ~FixtureService();
    FixtureService(const FixtureService&) = delete;
    FixtureService& operator=(const FixtureService&) = delete;

    uint16_t port() const { return portNumber; }
    // Runs f on the server thread and returns its result.
    template <class F>
    auto call(F f) -> decltype(f()) {
        std::packaged_task<decltype(f())()> task(std::move(f));
        auto result = task.get_future();
        post([&task] { task(); });
        return result.get();
    }
    void post(std::function<void()> f);

    // The messages of a type the service received so far.
    std::vector<Received> receivedOf(const std::string& type);
    // The bot shoves the player: "hit" with the bot as the attacker.
    void botShovesPlayer(int side);
    // Another rider hosts a garage and invites name.
    void hostAndInvite(const std::string& host, const std::string& invited);

    // Used by the connections, on the server thread.
    void onText(const std::shared_ptr<FixtureConn>& c, const std::string& text);
    void onOpen(const std::shared_ptr<FixtureConn>& c);
    void onClosed(const std::shared_ptr<FixtureConn>& c);
    Fault faultFor(const std::string& path) const;
    double serverNow() const;
    std::string encodedTicket() const;

private:
    boost::asio::io_context ioc;
    boost::asio::ssl::context tls{boost::asio::ssl::context::tls_server};
    boost::asio::ip::tcp::acceptor acceptor{ioc};
    boost::asio::steady_timer ticker{ioc};
    uint16_t portNumber = 0;
    std::vector<std::shared_ptr<FixtureConn>> conns;
    std::thread thread;

    void accept();
    void tick();
    void sendLobby(const std::string& name);
    void sendLobbyAll();
    std::shared_ptr<FixtureConn> lobbyOf(const std::string& name);
    std::shared_ptr<FixtureConn> raceConnOf(const std::string& name);
    void auth(const std::shared_ptr<FixtureConn>& c, const std::string& name, bool fresh);
    void startRace(Garage& g);
    void raceTick();
    void sendToRacers(const std::string& text);
    void finishRace();
    FixtureRider* raceRider(const std::string& name);
    void leaveGarages(const std::string& name);
};
