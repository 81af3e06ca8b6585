/*
 * Runs a small game server for tests on a loopback port: TLS, plain HTTPS pictures, and websockets
 * for a lobby and a race. An accepted socket becomes a FixtureConn, which does the handshakes and
 * hands its messages to onText; that handler updates accounts, garages and the current race, and
 * queues JSON replies. A 50 ms tick starts due matches and moves the race along from loading to
 * frames to results. These handlers run on the one thread that runs ioc and share its state
 * without locks, so work from a test thread has to be posted there.
 */
#include "tests/online/fixture_service.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "app/json.h"
#include "online/json_quote.h"
#include "tests/platform/test_ca.h"

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {
// Milliseconds since the epoch by the system clock. Deadlines kept inside the service (matchAt,
// downUntilMs) use this value, while times sent to a client come from serverNow, which adds the
// skew. Comparing one kind with the other would be off by clockSkewMs.
double wallMs() {
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string q(const std::string& s) { return jsonQuote(s); }

JVal parse(const std::string& text) {
    // The cursor is a begin and end pointer into text, so text must stay alive until parseJson
    // returns.
    JsonCursor c{text.data(), text.data() + text.size()};
    return parseJson(c);
}

std::string str(const JVal& m, const char* key) {
    const JVal& v = m.get(key);
    // A value of another type reads as an empty string. A message whose type is a number therefore
    // matches none of the handlers in onText, instead of failing.
    return v.type == JString ? v.text : std::string();
}

std::string posJson(const std::array<double, 13>& p) {
    std::string out = "[";
    char n[40];
    for (size_t i = 0; i < p.size(); ++i) {
        // Fixed three decimals, with a comma before every value but the first: 3.2 followed by 0
        // gives "[3.200,0.000".
        std::snprintf(n, sizeof n, "%s%.3f", i ? "," : "", p[i]);
        out += n;
    }
    return out + "]";
}
}  // namespace

// One client connection: TLS, the upgrade request, then messages both ways. Writes go out one
// at a time from a queue; text, binary and raw bytes keep their order.
struct FixtureConn : std::enable_shared_from_this<FixtureConn> {
    // Raw bytes skip the websocket framing, and Piece is a frame that leaves its message
    // unfinished until a LastPiece. Drop is queued like data, so the connection is cut only after
    // everything queued before it has been written.
    enum class Kind { Text, Binary, Raw, Drop, Piece, LastPiece };
    struct Out {
        Kind kind;
        std::string data;
        int times = 1;  // written this many times in a row, one message at a time
    };
    // A plain reference: the service must outlive its connections' handlers, which the destructor
    // ensures by joining the thread.
    FixtureService& svc;
    websocket::stream<ssl::stream<tcp::socket>> ws;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    std::string path;
    std::string account;  // signed in on this connection
    std::deque<Out> queue;
    // open turns true once the websocket upgrade succeeds, and closed turns true once and stays
    // so. writing means a write is in flight, whose completion will take the next item from the
    // queue.
    bool writing = false, open = false, closed = false, reading = true;

    FixtureConn(FixtureService& s, tcp::socket socket, ssl::context& tls) : svc(s), ws(std::move(socket), tls) {}

    void start() {
        // A connection that is never answered is held open and silent.
        auto self = shared_from_this();
        // Each handler captures self, so the connection stays alive while an operation is pending
        // even after the service has removed it from conns.
        ws.next_layer().async_handshake(ssl::stream_base::server, [self](error_code ec) {
            if (ec) return self->gone();
            // The request is read as ordinary HTTP first, because its path decides between a
            // fault, a picture and a websocket upgrade.
            http::async_read(self->ws.next_layer(), self->buffer, self->request, [self](error_code e, size_t) {
                if (e) return self->gone();
                self->path = std::string(self->request.target());
                self->upgrade();
            });
        });
    }

    void upgrade() {
        auto self = shared_from_this();
        Fault f = svc.faultFor(path);
        // Returning starts no further operation, so nothing is sent; the entry in conns is what
        // keeps the socket open.
        if (f == Fault::NoAnswer) return;
        if (f == Fault::Refuse503) {
            // The response is shared with the completion handler because async_write only refers
            // to it; a local object would be destroyed before the bytes were sent.
            auto answer = std::make_shared<http::response<http::string_body>>(http::status::service_unavailable, 11);
            answer->set(http::field::content_length, "0");
            http::async_write(ws.next_layer(), *answer, [self, answer](error_code, size_t) { self->gone(); });
            return;
        }
        // Tested after the faults, so a fault whose prefix covers /art/ also applies to pictures.
        if (path.rfind("/art/", 0) == 0) return answerArt();
        // Allows incoming messages up to 64 << 20 = 67,108,864 bytes.
        ws.read_message_max(64 << 20);
        // The upgrade request has already been taken off the stream, so it is passed in; the
        // overload without it would wait for a second request.
        ws.async_accept(request, [self](error_code ec) {
            if (ec) return self->gone();
            self->open = true;
            self->svc.onOpen(self);
            self->readNext();
        });
    }

    // A plain HTTPS GET of a tournament picture; a path the service has no picture for is 404.
    void answerArt() {
        auto self = shared_from_this();
        svc.artRequests.push_back(path);
        auto it = svc.art.find(path);
        // An entry may carry its own status, so a test can make a known picture fail. The body is
        // sent only with 200.
        int status = it == svc.art.end() ? 404 : it->second.status;
        auto answer = std::make_shared<http::response<http::string_body>>(http::status(status), 11);
        if (it != svc.art.end() && status == 200) answer->body() = it->second.body;
        // Sets Content-Length from the body, so it must come after the body is assigned.
        answer->prepare_payload();
        http::async_write(ws.next_layer(), *answer, [self, answer](error_code, size_t) { self->gone(); });
    }

    void readNext() {
        // Checked only before a new read begins. A read already pending when stopReading is called
        // still completes and its message is handled.
        if (!reading) return;
        auto self = shared_from_this();
        ws.async_read(buffer, [self](error_code ec, size_t) {
            // Records the code of the client's close frame; a connection that merely breaks leaves
            // the previous value in place.
            if (ec == websocket::error::closed) self->svc.lastCloseCode = int(self->ws.reason().code);
            if (ec) return self->gone();
            std::string text = beast::buffers_to_string(self->buffer.data());
            self->buffer.consume(self->buffer.size());
            // Binary messages are read and discarded; only text reaches the service.
            if (self->ws.got_text()) self->svc.onText(self, text);
            // onText can lead to a drop, which closes the connection at once when nothing is being
            // written, so closed is tested again before reading on.
            if (!self->closed) self->readNext();
        });
    }

    void push(Kind k, std::string data) {
        // Data for a connection that is not yet upgraded, or is already gone, is discarded
        // silently rather than kept for later.
        if (closed || !open) return;
        queue.push_back({k, std::move(data)});
        // With a write in flight, its completion handler picks the new item up. Starting a second
        // one here would overlap two writes on the stream, which Beast does not allow.
        if (!writing) writeNext();
    }
    void text(const std::string& t) { push(Kind::Text, t); }

    void writeNext() {
        if (queue.empty() || closed) {
            writing = false;
            return;
        }
        writing = true;
        auto self = shared_from_this();
        // The item moves into shared ownership so that its bytes stay valid until the write
        // completes; the queue may change meanwhile.
        auto out = std::make_shared<Out>(std::move(queue.front()));
        queue.pop_front();
        auto done = [self, out](error_code ec, size_t) {
            if (ec) return self->gone();
            ++self->svc.writesDone;
            // A repeated item goes back to the front, so its copies stay together ahead of later
            // items. With times = 3 the count falls to 2, 1 and 0: two returns to the queue, three
            // writes in all.
            if (--out->times > 0) self->queue.push_front(std::move(*out));
            self->writeNext();
        };
        switch (out->kind) {
        case Kind::Text:
            ws.text(true);
            ws.async_write(asio::buffer(out->data), done);
            break;
        case Kind::Binary:
            ws.binary(true);
            ws.async_write(asio::buffer(out->data), done);
            break;
        case Kind::Piece:
        case Kind::LastPiece:
            ws.text(true);
            // Writes a single frame, marked final only for LastPiece, so the client receives one
            // message in several fragments.
            ws.async_write_some(out->kind == Kind::LastPiece, asio::buffer(out->data), done);
            break;
        // Written to the TLS stream below the websocket layer, so the bytes arrive without a frame
        // header. The queue keeps them from landing inside another frame.
        case Kind::Raw: asio::async_write(ws.next_layer(), asio::buffer(out->data), done); break;
        // No write is started, so done does not run and writesDone stays as it was; gone clears
        // the writing flag instead.
        case Kind::Drop: drop(); break;
        }
    }

    // Abrupt: no close frame, no TLS close.
    void drop() {
        error_code ignored;
        beast::get_lowest_layer(ws).close(ignored);
        gone();
    }

    void gone() {
        // A failed read and a failed write can both end up here, as can drop. The flag makes the
        // cleanup and onClosed happen once.
        if (closed) return;
        closed = true;
        writing = false;
        queue.clear();
        error_code ignored;
        beast::get_lowest_layer(ws).close(ignored);
        svc.onClosed(shared_from_this());
    }
};

FixtureService::FixtureService() {
    SSL_CTX_use_certificate(tls.native_handle(), testCa().serverCert);
    SSL_CTX_use_PrivateKey(tls.native_handle(), testCa().serverKey);
    // Port 0 lets the system choose a free port, so several test processes can run side by side.
    // The chosen number is read back after the bind.
    tcp::endpoint at(asio::ip::make_address("127.0.0.1"), 0);
    acceptor.open(at.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(at);
    acceptor.listen();
    portNumber = acceptor.local_endpoint().port();
    testCa().trustThroughEnvironment();
    std::string where = "localhost:" + std::to_string(portNumber);
    // The port is known only now, so the client finds the service through this variable. A client
    // that reads it before the constructor has run would miss it.
    setenv("KV_ONLINE_HOST", where.c_str(), 1);
    // The first accept and the first timer wait are started before the thread, since ioc.run()
    // returns as soon as it has no work.
    accept();
    tick();
    // Started last, so the setup above runs without another thread touching the members.
    thread = std::thread([this] { ioc.run(); });
}

FixtureService::~FixtureService() {
    call([this] {
        error_code ignored;
        acceptor.close(ignored);
        ticker.cancel();
        for (auto& c : conns) {
            // Marking the connection closed first makes any later gone() return at once, so it
            // does not call back into the service during shutdown.
            c->closed = true;
            beast::get_lowest_layer(c->ws).close(ignored);
        }
        conns.clear();
        return 0;
    });
    // Stopping and joining come after the sockets are closed, and the join ensures no handler is
    // still running when the members are destroyed.
    ioc.stop();
    thread.join();
    unsetenv("KV_ONLINE_HOST");
}

void FixtureService::post(std::function<void()> f) { asio::post(ioc, std::move(f)); }

void FixtureService::accept() {
    acceptor.async_accept([this](error_code ec, tcp::socket socket) {
        // Closing the acceptor completes the pending accept with an error, which ends the chain,
        // as any other accept error does.
        if (ec) return;
        ++connectionsAccepted;
        auto c = std::make_shared<FixtureConn>(*this, std::move(socket), tls);
        // Stored before start, so that the connection is in conns by the time its handlers look
        // for it or remove it.
        conns.push_back(c);
        c->start();
        accept();
    });
}

Fault FixtureService::faultFor(const std::string& path) const {
    // The first entry whose prefix matches wins. A prefix suits race paths, which carry a query:
    // "/race" matches "/race?id=race-3".
    for (const auto& [prefix, f] : faults)
        if (path.rfind(prefix, 0) == 0) return f;
    return Fault::None;
}

double FixtureService::serverNow() const { return wallMs() + clockSkewMs; }

// The ticket as a client must write it into the request target: every byte that is not
// unreserved as %XX (the client's own encoder is what is being tested, so this is spelled
// out by hand for the one ticket the service issues).
std::string FixtureService::encodedTicket() const {
    std::string t = race ? race->ticket : std::string();
    std::string out;
    for (char c : t) {
        // Covers just the reserved characters in the tickets startRace makes: "t/3&x=1" becomes
        // "t%2F3%26x%3D1". A ticket of another form would need more cases here.
        if (c == '/') out += "%2F";
        else if (c == '&') out += "%26";
        else if (c == '=') out += "%3D";
        else out += c;
    }
    return out;
}

std::vector<FixtureService::Received> FixtureService::receivedOf(const std::string& type) {
    // Goes through call because received is filled by the network thread, and returns copies so
    // the caller holds no reference into the growing list.
    return call([&] {
        std::vector<Received> out;
        for (const Received& r : received)
            if (r.type == type) out.push_back(r);
        return out;
    });
}

std::shared_ptr<FixtureConn> FixtureService::lobbyOf(const std::string& name) {
    // Searched from the newest connection back, so after a reconnect the messages go to the new
    // one even if the old one has not been noticed as closed.
    for (auto it = conns.rbegin(); it != conns.rend(); ++it)
        if ((*it)->account == name && (*it)->path == "/play" && !(*it)->closed) return *it;
    return nullptr;
}

std::shared_ptr<FixtureConn> FixtureService::raceConnOf(const std::string& name) {
    if (!race) return nullptr;
    // Without a separate race server, race messages travel over the lobby connection.
    if (!race->server) return lobbyOf(name);
    for (auto it = conns.rbegin(); it != conns.rend(); ++it)
        if ((*it)->account == name && (*it)->path.rfind("/race", 0) == 0 && !(*it)->closed) return *it;
    return nullptr;
}

void FixtureService::sendText(const std::shared_ptr<FixtureConn>& c, const std::string& text) { c->text(text); }
void FixtureService::sendTextTimes(const std::shared_ptr<FixtureConn>& c, const std::string& text, int times) {
    // The same conditions as in push, repeated because this item carries a count. The text is
    // stored once however many times it is sent.
    if (times <= 0 || c->closed || !c->open) return;
    c->queue.push_back({FixtureConn::Kind::Text, text, times});
    if (!c->writing) c->writeNext();
}
void FixtureService::sendBinary(const std::shared_ptr<FixtureConn>& c, const std::string& bytes) {
    c->push(FixtureConn::Kind::Binary, bytes);
}
void FixtureService::sendPieces(const std::shared_ptr<FixtureConn>& c, const std::vector<std::string>& pieces) {
    // The last piece ends the message, so a single piece is a whole message and an empty list
    // sends nothing.
    for (size_t i = 0; i < pieces.size(); ++i)
        c->push(i + 1 == pieces.size() ? FixtureConn::Kind::LastPiece : FixtureConn::Kind::Piece, pieces[i]);
}
void FixtureService::sendRaw(const std::shared_ptr<FixtureConn>& c, const std::string& bytes) {
    c->push(FixtureConn::Kind::Raw, bytes);
}
void FixtureService::drop(const std::shared_ptr<FixtureConn>& c) { c->push(FixtureConn::Kind::Drop, ""); }
void FixtureService::stopReading(const std::shared_ptr<FixtureConn>& c) { c->reading = false; }
// Also true for a closed connection, whose queue has been cleared; it does not prove that the data
// was delivered.
bool FixtureService::drained(const std::shared_ptr<FixtureConn>& c) { return !c->writing && c->queue.empty(); }

void FixtureService::onOpen(const std::shared_ptr<FixtureConn>& c) {
    for (const auto& [prefix, script] : scripts)
        if (c->path.rfind(prefix, 0) == 0) {
            // Set before the script runs. onText recognises this account name and only records the
            // messages, so the normal protocol stays out of a scripted exchange.
            c->account = "script";
            script(*this, c);
            return;
        }
    if (c->path == "/play") {
        ++lobbyConnections;
        c->text("{\"type\":\"hello\",\"now\":" + std::to_string(int64_t(serverNow())) + "}");
        // Sent after a valid hello: broken and cut-off JSON, a binary message, a missing or
        // unknown type, a non-object, and a lobby with huge numbers and a string where a time
        // belongs. The connection stays open, so a test can check that the client goes on working.
        if (faultFor(c->path) == Fault::Garbage) {
            c->text("this is not json");
            c->text("{\"type\":\"notice\",\"message\":");  // cut short
            c->push(FixtureConn::Kind::Binary, "{\"type\":\"notice\",\"message\":\"binary\"}");
            c->text("{\"message\":\"no type\"}");
            c->text("[1,2,3]");
            c->text("{\"type\":\"mystery\"}");
            c->text("{\"type\":\"lobby\",\"laps\":1e308,\"queue\":{\"waiting\":-5e300,\"since\":\"soon\"}}");
        }
        return;
    }
    if (c->path.rfind("/race", 0) == 0) {
        // The ticket names the rider; a wrong race or ticket is turned away.
        if (!race || c->path != "/race?id=" + race->id + "&ticket=" + encodedTicket()) {
            // For race-3 with ticket "t/3&x=1" the one path accepted is
            // "/race?id=race-3&ticket=t%2F3%26x%3D1". Anything else is cut off without a close
            // frame.
            c->push(FixtureConn::Kind::Drop, "");
            return;
        }
        for (const FixtureRider& r : race->riders)
            if (r.human) c->account = r.name;
        c->text("{\"type\":\"rhello\",\"now\":" + std::to_string(int64_t(serverNow())) + "}");
    }
}

void FixtureService::onClosed(const std::shared_ptr<FixtureConn>& c) {
    conns.erase(std::remove(conns.begin(), conns.end(), c), conns.end());
}

void FixtureService::auth(const std::shared_ptr<FixtureConn>& c, const std::string& name, bool fresh) {
    // With authName set, the reply carries that name whatever the client asked for, and account
    // stays empty, so the connection does not count as signed in.
    if (!authName.empty()) {
        c->text("{\"type\":\"auth\",\"name\":" + q(authName) + ",\"token\":\"t\"}");
        return;
    }
    Account& a = accounts[name];
    // Registering and logging in issue a new token, which ends resumption with the old one;
    // resuming keeps it. The number comes from the counter that also names races, so signing in
    // moves race ids on: with racesRun at 4, ann gets "tok-ann-1005".
    if (fresh || a.token.empty()) a.token = "tok-" + name + "-" + std::to_string(++racesRun + 1000);
    c->account = name;
    // eventsJson and rewardsJson are inserted as they are, so they must already be valid JSON,
    // whereas names and tokens go through q.
    c->text("{\"type\":\"auth\",\"name\":" + q(name) + ",\"token\":" + q(a.token) + ",\"events\":" + eventsJson +
            ",\"native\":" + q(a.native) + ",\"rewards\":" + rewardsJson + "}");
    sendLobby(name);
}

void FixtureService::sendLobby(const std::string& name) {
    auto c = lobbyOf(name);
    if (!c) return;
    std::string friends = "[";
    for (const auto& [who, status] : friendsOf[name])
        friends += (friends.size() > 1 ? "," : "") + std::string("{\"name\":") + q(who) + ",\"status\":" + q(status) + "}";
    friends += "]";
    std::string inv = "[";
    for (const std::string& h : invites[name]) inv += (inv.size() > 1 ? "," : "") + q(h);
    inv += "]";
    // Stays null when the player is in no garage, and the lobby message then carries empty
    // defaults for the same fields.
    const Garage* g = nullptr;
    for (const auto& [host, garage] : garages)
        if (std::find(garage.members.begin(), garage.members.end(), name) != garage.members.end()) g = &garage;
    std::string text = "{\"type\":\"lobby\",\"friends\":" + friends + ",\"invites\":" + inv;
    if (g) {
        std::string members = "[";
        for (const std::string& m : g->members) {
            // Kits are stored as JSON text and inserted unquoted, so a missing one must become
            // "[]" to keep the message valid. The count test avoids creating an account for a
            // member who has none.
            std::string kit = m == botName ? botKit : accounts.count(m) && !accounts[m].kit.empty() ? accounts[m].kit : "[]";
            members += (members.size() > 1 ? "," : "") + std::string("{\"name\":") + q(m) +
                       ",\"ready\":" + (g->ready.count(m) ? "true" : "false") + ",\"kit\":" + kit + "}";
        }
        members += "]";
        text += ",\"host\":" + q(g->host) + ",\"members\":" + members + ",\"laps\":" + std::to_string(g->laps) +
                ",\"event\":" + q(g->event) + ",\"busy\":" + (g->busy ? "true" : "false");
        // The queue field is present only during a search, so its absence tells the client that no
        // search is running.
        if (g->searching)
            text += ",\"queue\":{\"event\":" + q(g->event) + ",\"since\":" + std::to_string(int64_t(g->since)) +
                    ",\"waiting\":1}";
    } else {
        text += ",\"host\":\"\",\"members\":[],\"laps\":1,\"event\":\"\",\"busy\":false";
    }
    c->text(text + "}");
}

void FixtureService::sendLobbyAll() {
    for (auto& c : conns)
        if (c->path == "/play" && !c->account.empty()) sendLobby(c->account);
}

void FixtureService::hostAndInvite(const std::string& host, const std::string& invited) {
    // The strings are captured by value because the work runs later on the network thread, after
    // the caller's arguments may be gone. The host needs no connection; startRace then treats it
    // as a rider driven by the service.
    post([this, host, invited] {
        Garage& g = garages[host];
        g.host = host;
        g.members = {host};
        invites[invited].push_back(host);
        friendsOf[invited].push_back({host, "online"});
        sendLobby(invited);
    });
}

void FixtureService::botShovesPlayer(int side) {
    post([this, side] {
        if (!race) return;
        for (const FixtureRider& r : race->riders)
            if (r.human)
                sendToRacers("{\"type\":\"hit\",\"by\":" + q(botName) + ",\"name\":" + q(r.name) +
                             ",\"side\":" + std::to_string(side) + "}");
        // The shove counts towards the bot's hits, which appear in the frames and are added to its
        // points in an event.
        if (FixtureRider* bot = raceRider(botName)) bot->hits += 1;
    });
}

// A rider is in one garage at a time; a garage its host leaves is gone.
void FixtureService::leaveGarages(const std::string& name) {
    garages.erase(name);
    for (auto& [host, g] : garages) g.members.erase(std::remove(g.members.begin(), g.members.end(), name), g.members.end());
}

// The pointer refers into the current race, so a non-null result also proves that race is set.
// Handlers rely on this when they read race->id after testing the rider. It must not be kept
// across a new race.
FixtureRider* FixtureService::raceRider(const std::string& name) {
    if (!race) return nullptr;
    for (FixtureRider& r : race->riders)
        if (r.name == name) return &r;
    return nullptr;
}

void FixtureService::onText(const std::shared_ptr<FixtureConn>& c, const std::string& text) {
    if (c->account == "script") {
        scriptReceived.push_back(text);
        return;
    }
    JVal m = parse(text);
    std::string type = str(m, "type");
    received.push_back({c->path, type, text});
    // A reference to the connection's own string, so it stays valid while leaveGarages erases
    // garages and their member names.
    const std::string& me = c->account;
    if (type == "ping") {
        c->text("{\"type\":\"pong\",\"sent\":" + std::to_string(int64_t(m.get("sent").num(0))) + "}");
    } else if (type == "register") {
        std::string name = str(m, "name");
        if (accounts.count(name)) {
            c->text("{\"type\":\"authError\",\"message\":\"That name is taken.\"}");
            return;
        }
        accounts[name].password = str(m, "password");
        if (friendBot) friendsOf[name].push_back({botName, "request"});
        auth(c, name, true);
    } else if (type == "login") {
        std::string name = str(m, "name");
        auto it = accounts.find(name);
        if (it == accounts.end() || it->second.password != str(m, "password")) {
            c->text("{\"type\":\"authError\",\"message\":\"Wrong name or password.\"}");
            return;
        }
        auth(c, name, true);
    } else if (type == "resume") {
        std::string name = str(m, "name");
        auto it = accounts.find(name);
        // A logout leaves the stored token empty. Without the test for that, a resume with an
        // empty token would match it.
        if (it == accounts.end() || it->second.token.empty() || it->second.token != str(m, "token")) {
            c->text("{\"type\":\"authError\",\"message\":\"Your session ended: sign in again.\"}");
            return;
        }
        auth(c, name, false);
    } else if (me.empty()) {
        // The order of the branches matters: ping and the sign-in messages come before this line,
        // and those below may assume a signed-in name.
        return;  // nothing else before a sign-in
    } else if (type == "logout") {
        if (accounts[me].token == str(m, "token")) accounts[me].token.clear();
    } else if (type == "save") {
        accounts[me].native = str(m, "native");
        // Copies the kit as raw text so it can be sent back unchanged. In "kit":[1,2],"native":"z"
        // the copy starts 6 characters after k, just past the colon, and ends with the bracket at
        // e, giving [1,2]. It needs native to follow the kit directly; otherwise the previous kit
        // is kept.
        size_t k = text.find("\"kit\":"), e = text.find("],\"native\"");
        if (k != std::string::npos && e != std::string::npos) accounts[me].kit = text.substr(k + 6, e + 1 - (k + 6));
    } else if (type == "create") {
        leaveGarages(me);
        Garage& g = garages[me];
        g = Garage{};
        g.host = me;
        g.members = {me};
        sendLobby(me);
    } else if (type == "join") {
        std::string host = str(m, "name");
        // Tested before leaving the current garage, so a join to a garage that no longer exists
        // changes nothing.
        if (!garages.count(host)) return;
        leaveGarages(me);
        garages[host].members.push_back(me);
        auto& mine = invites[me];
        mine.erase(std::remove(mine.begin(), mine.end(), host), mine.end());
        sendLobbyAll();
    } else if (type == "accept") {
        for (auto& [who, status] : friendsOf[me])
            if (who == str(m, "name") && status == "request") status = "online";
        sendLobby(me);
    } else if (type == "invite") {
        // The bot is the one guest that can be invited, and it joins ready at once. Other
        // invitations just get a fresh lobby message in reply.
        if (friendBot && str(m, "name") == botName && garages.count(me)) {
            Garage& g = garages[me];
            g.members.push_back(botName);
            g.ready.insert(botName);
        }
        sendLobby(me);
    } else if (type == "ready") {
        for (auto& [host, g] : garages)
            if (std::find(g.members.begin(), g.members.end(), me) != g.members.end()) g.ready.insert(me);
        sendLobbyAll();
    } else if (type == "laps") {
        // Clamped to 1 to 9, so 0 becomes 1 and 12 becomes 9.
        if (garages.count(me)) garages[me].laps = std::clamp(int(m.get("laps").num(1)), 1, 9);
        sendLobby(me);
    } else if (type == "enter") {
        if (garages.count(me)) garages[me].event = str(m, "id");
        sendLobby(me);
    } else if (type == "find") {
        if (!garages.count(me)) return;
        Garage& g = garages[me];
        g.searching = true;
        g.event = str(m, "event");
        // since is shown to the client and so uses the skewed clock; matchAt is compared with
        // wallMs in tick and so does not.
        g.since = serverNow();
        g.matchAt = wallMs() + matchDelayMs;
        sendLobby(me);
    } else if (type == "cancel") {
        if (garages.count(me)) garages[me].searching = false;
        sendLobby(me);
    } else if (type == "start") {
        if (garages.count(me)) startRace(garages[me]);
    } else if (type == "events") {
        c->text("{\"type\":\"events\",\"events\":" + eventsJson + "}");
    } else if (type == "board" && !boardRows.empty()) {
        c->text("{\"type\":\"board\",\"id\":" + q(str(m, "id")) + ",\"rows\":" + boardRows +
                (boardMe.empty() ? "" : ",\"me\":" + boardMe) + "}");
    } else if (type == "board") {
        c->text("{\"type\":\"board\",\"id\":" + q(str(m, "id")) + ",\"rows\":[{\"rank\":1,\"name\":" + q(me) +
                ",\"points\":10,\"matches\":1,\"wins\":1,\"podiums\":1,\"hits\":1,\"average\":1,\"best\":61000,"
                "\"friend\":false}],\"me\":{\"rank\":1,\"name\":" +
                q(me) + ",\"points\":10}}");
    } else if (type == "loaded") {
        // The race id must match, so a late message about an earlier race cannot mark the rider as
        // loaded in this one.
        if (FixtureRider* r = raceRider(me); r && str(m, "race") == race->id) r->loaded = true;
    } else if (type == "ride") {
        FixtureRider* r = raceRider(me);
        const JVal& pos = m.get("pos");
        // A position that does not have exactly 13 numbers is ignored as a whole, leaving the last
        // one in place.
        if (!r || str(m, "race") != race->id || pos.items.size() != 13) return;
        for (size_t i = 0; i < 13; ++i) r->pos[i] = pos.at(int64_t(i)).num(0);
        double goal = double(race->laps) * lapLength;
        // Tested on the position just received. With 2 laps of 500 the goal is 1000, and the first
        // position at or past it after the race is going sets the time, counted from goAt. The
        // finished flag keeps later positions from changing it.
        if (!r->finished && race->going && r->pos[0] >= goal) {
            r->finished = true;
            r->finishMs = serverNow() - race->goAt;
            sendToRacers("{\"type\":\"finish\",\"name\":" + q(me) + ",\"ms\":" + std::to_string(int64_t(r->finishMs)) +
                         "}");
        }
    } else if (type == "shove") {
        std::string target = str(m, "name");
        // Any negative side becomes -1; zero, a positive number or no number becomes 1.
        int side = m.get("side").num(1) < 0 ? -1 : 1;
        FixtureRider* t = raceRider(target);
        FixtureRider* r = raceRider(me);
        if (!t || !r || str(m, "race") != race->id) return;
        r->hits += 1;
        // For 1200 ms raceTick reports a service-driven target as down through pos[7].
        t->downUntilMs = wallMs() + 1200;
        sendToRacers("{\"type\":\"hit\",\"by\":" + q(me) + ",\"name\":" + q(target) + ",\"side\":" + std::to_string(side) +
                     "}");
    } else if (type == "leave") {
        if (FixtureRider* r = raceRider(me)) {
            r->left = true;
            // One rider leaving ends the race for everybody. left is set first, so the results
            // show it and sendToRacers skips the rider who left.
            finishRace();
        } else {
            leaveGarages(me);  // outside a race: the garage
            sendLobbyAll();
        }
    }
}

void FixtureService::startRace(Garage& g) {
    g.searching = false;
    g.busy = true;
    auto r = std::make_shared<FixtureRaceState>();
    r->id = "race-" + std::to_string(++racesRun);
    r->ticket = "t/" + std::to_string(racesRun) + "&x=1";  // needs encoding in the request target
    // The race length is raceLaps, not the laps chosen in the garage.
    r->laps = raceLaps;
    r->event = g.event.empty() ? raceEvent : g.event;
    r->server = raceServer;
    bool botThere = false;
    for (const std::string& m : g.members) {
        FixtureRider rider;
        rider.name = m;
        // A member without an open lobby connection is driven by the service like the bot, and
        // counts as loaded, since nobody would report it and the start would wait for ever.
        rider.human = m != botName && lobbyOf(m) != nullptr;
        rider.kit = rider.human ? (accounts[m].kit.empty() ? "[]" : accounts[m].kit) : botKit;
        // In the position array, pos[0] is the distance compared with the goal, pos[1] the
        // sideways offset, pos[2] the speed and pos[7] the down flag.
        rider.pos[0] = m == botName ? botStart : playerStart;
        rider.pos[1] = m == botName ? 3.2 : -3.2;
        rider.loaded = !rider.human;
        if (m == botName) botThere = true;
        r->riders.push_back(rider);
    }
    // A race has the bot as an opponent even if it was not invited to the garage.
    if (!botThere) {
        FixtureRider bot;
        bot.name = botName;
        bot.kit = botKit;
        bot.pos[0] = botStart;
        bot.pos[1] = 3.2;
        bot.loaded = true;
        r->riders.push_back(bot);
    }
    // Replaces any earlier race, and is set before the prepare message goes out because the ticket
    // check in onOpen and the rider lookups read it.
    race = r;
    std::string grid = "[";
    for (const FixtureRider& x : r->riders)
        grid += (grid.size() > 1 ? "," : "") + std::string("{\"name\":") + q(x.name) + ",\"kit\":" + x.kit +
                ",\"pos\":" + posJson(x.pos) + "}";
    grid += "]";
    std::string prepare = "{\"type\":\"prepare\",\"race\":" + q(r->id) + ",\"laps\":" + std::to_string(r->laps) +
                          ",\"event\":" + q(r->event) + ",\"grid\":" + grid;
    // Only this field sends the client to a separate race connection. The ticket is given
    // unencoded here; the client has to encode it in the request target.
    if (r->server) prepare += ",\"server\":{\"region\":" + q(region) + ",\"ticket\":" + q(r->ticket) + "}";
    prepare += "}";
    for (const FixtureRider& x : r->riders)
        if (x.human)
            if (auto c = lobbyOf(x.name)) c->text(prepare);
    sendLobbyAll();
}

void FixtureService::sendToRacers(const std::string& text) {
    if (!race) return;
    for (const FixtureRider& r : race->riders)
        if (r.human && !r.left)
            if (auto c = raceConnOf(r.name)) c->text(text);
}

void FixtureService::tick() {
    // Set again after each run, so the gap is 50 ms plus the time the work takes. Cancelling the
    // timer ends the chain.
    ticker.expires_after(std::chrono::milliseconds(50));
    ticker.async_wait([this](error_code ec) {
        if (ec) return;
        double now = wallMs();
        for (auto& [host, g] : garages)
            if (g.searching && now >= g.matchAt) {
                startRace(g);
                // At most one match starts per tick, since the service holds a single race;
                // another garage that is due waits for a later tick.
                break;
            }
        raceTick();
        tick();
    });
}

void FixtureService::raceTick() {
    if (!race || race->over) return;
    FixtureRaceState& r = *race;
    double now = serverNow();
    if (!r.going) {
        bool all = std::all_of(r.riders.begin(), r.riders.end(), [](const FixtureRider& x) { return x.loaded || x.left; });
        if (!all) return;
        r.going = true;
        // The start lies in the future and is sent with the current server time, so the client can
        // work out the remaining wait without sharing the clock. Frames begin in this same tick,
        // before goAt.
        r.goAt = now + goDelayMs;
        sendToRacers("{\"type\":\"go\",\"at\":" + std::to_string(int64_t(r.goAt)) + ",\"now\":" +
                     std::to_string(int64_t(now)) + "}");
    }
    const FixtureRider* human = nullptr;
    for (const FixtureRider& x : r.riders)
        if (x.human) human = &x;
    double goal = double(r.laps) * lapLength;
    for (FixtureRider& x : r.riders) {
        if (x.human || x.left) continue;
        // Zero until goAt, so the bot waits on its starting position. Distance is computed from
        // elapsed time rather than added up, so uneven ticks cause no drift: at speed 20, three
        // seconds after the start it is 60 past botStart.
        double riding = std::max(0.0, (now - r.goAt) * 0.001);
        x.pos[0] = botStart + botSpeed * riding;
        x.pos[2] = riding > 0 ? botSpeed : 0;
        if (botAlongside && human && riding > 0 && !x.finished) {
            // Ahead by what the client's view of it lags: the ride's age and the 110 ms the
            // client draws behind the server clock, so that on its screen the bot is beside it.
            x.pos[0] = human->pos[0] + human->pos[2] * 0.16;
            x.pos[1] = human->pos[1] + 2.4;
        }
        x.pos[7] = wallMs() < x.downUntilMs ? 1 : 0;
        if (!x.finished && x.pos[0] >= goal) {
            x.finished = true;
            x.finishMs = now - r.goAt;
            sendToRacers("{\"type\":\"finish\",\"name\":" + q(x.name) + ",\"ms\":" + std::to_string(int64_t(x.finishMs)) +
                         "}");
        }
    }
    std::string grid = "[";
    for (const FixtureRider& x : r.riders)
        grid += (grid.size() > 1 ? "," : "") + std::string("{\"pos\":") + posJson(x.pos) +
                ",\"left\":" + (x.left ? "true" : "false") + ",\"hits\":" + std::to_string(x.hits) + "}";
    grid += "]";
    r.framesSent += 1;
    std::string frame = "{\"type\":\"frame\",\"now\":" + std::to_string(int64_t(now)) + ",\"grid\":" + grid + "}";
    std::string path = r.server ? "/race" : "/play";
    Fault f = faultFor(path);
    // Equality makes the fault happen in a single tick. That tick returns without sending its
    // normal frame or testing for the end, and the next one goes on as usual.
    if (r.framesSent == faultAfterFrames && (f == Fault::HugeFrame || f == Fault::DropMidRace)) {
        for (const FixtureRider& x : r.riders) {
            if (!x.human) continue;
            auto c = raceConnOf(x.name);
            if (!c) continue;
            if (f == Fault::DropMidRace) {
                c->push(FixtureConn::Kind::Drop, "");
            } else {
                // A text frame that says it holds 8 MiB, and a little of it.
                std::string head = {char(0x81), char(127), 0, 0, 0, 0, 0, char(0x80), 0, 0};
                // Sent raw because the websocket layer would write a header with the true length.
                // The 0x80 has two length bytes after it, so the header claims 0x80 << 16 =
                // 8,388,608 bytes, of which 1024 follow.
                c->push(FixtureConn::Kind::Raw, head + std::string(1024, 'x'));
            }
        }
        return;
    }
    sendToRacers(frame);
    // A rider who left no longer holds up the end of the race.
    bool done = std::all_of(r.riders.begin(), r.riders.end(), [](const FixtureRider& x) { return x.finished || x.left; });
    if (done) finishRace();
}

void FixtureService::finishRace() {
    // Both raceTick and a leave message can end the race; the flag lets the results go out once
    // and stops further ticks from sending frames.
    if (!race || race->over) return;
    race->over = true;
    std::vector<FixtureRider*> order;
    for (FixtureRider& x : race->riders) order.push_back(&x);
    // Finishers come first by time, then those who did not finish. Being stable, the sort leaves
    // the latter, and equal times, in grid order.
    std::stable_sort(order.begin(), order.end(), [](const FixtureRider* a, const FixtureRider* b) {
        if (a->finished != b->finished) return a->finished;
        return a->finished && a->finishMs < b->finishMs;
    });
    static const int points[] = {10, 6, 4, 3, 2, 1, 0, 0};
    std::string rows = "[";
    for (size_t i = 0; i < order.size(); ++i) {
        const FixtureRider& x = *order[i];
        int place = int(i) + 1;
        // Points are given only in an event, with one more for each hit: second place with 2 hits
        // gets 6 + 2 = 8. Places beyond the eighth use the last table entry.
        int p = race->event.empty() ? 0 : points[std::min<size_t>(i, 7)] + x.hits;
        rows += (rows.size() > 1 ? "," : "") + std::string("{\"name\":") + q(x.name) +
                ",\"ms\":" + std::to_string(int64_t(x.finished ? x.finishMs : 0)) + ",\"hits\":" + std::to_string(x.hits) +
                ",\"points\":" + std::to_string(p) + ",\"place\":" + std::to_string(place) +
                ",\"left\":" + (x.left ? "true" : "false") + "}";
    }
    rows += "]";
    sendToRacers(std::string("{\"type\":\"results\",\"cancelled\":") + (cancelResults ? "true" : "false") +
                 ",\"rows\":" + rows + "}");
    // Clears every garage without looking for the one that raced, which fits a service with one
    // race at a time. It comes before sendLobbyAll so the lobby messages already show busy as
    // false.
    for (auto& [host, g] : garages) g.busy = false;
    sendLobbyAll();
}
