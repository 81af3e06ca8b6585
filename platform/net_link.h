// The connection set-up that the HTTPS GET and the WebSocket client share: a name lookup that
// can be abandoned, the TCP connect, the https_proxy tunnel, and TLS with the certificate chain
// and the host name verified. Every wait is bounded three ways: its own time limit, the
// request's overall deadline and the cancel flag. Only the platform's network code and its
// tests include this header.
#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <netdb.h>
#include <string>
#include <vector>

namespace plat::net {
namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// The bytes around an HTTP message body wait in a buffer of at most this size: the response
// header, every chunk header with its extensions, and the trailer must fit, so a server that
// never ends one cannot make the client grow without bound.
inline constexpr size_t kWireBufferLimit = 32768;

// getaddrinfo's shape. Tests put a lookup here that never answers, as a silent DNS server would.
using NameLookup = int (*)(const char* host, const char* service, const addrinfo* hints, addrinfo** result);
extern std::atomic<NameLookup> nameLookup;

// Where to connect and how long each step may take. The trusted certificates are the TLS
// context's, made by the caller (makeTlsContext).
struct LinkSpec {
    std::string host;
    uint16_t port = 443;
    std::string userAgent;  // also sent to the proxy
    int resolveMs = 1500, connectMs = 2000, sendMs = 3000;
    const std::atomic<bool>* cancel = nullptr;
};

// Runs the io_context of one connection on the calling thread, one bounded wait at a time.
struct Waiter {
    asio::io_context& ioc;
    const std::atomic<bool>* cancel = nullptr;
    Clock::time_point deadline = Clock::time_point::max();

    bool cancelled() const { return cancel && cancel->load(); }
    bool pastDeadline() const { return Clock::now() >= deadline; }
    // Runs until finished is set, for at most ms and never past the deadline, looking at the
    // cancel flag every 50 ms. When it gives up it calls abort and drains the handlers.
    bool run(int ms, const bool& finished, const std::function<void()>& abort);
    // Starts one operation whose handler takes the error first, and waits for it as run does.
    template <class Start>
    bool await(int ms, error_code& ec, Start start, const std::function<void()>& abort) {
        bool done = false;
        start([&](error_code e, auto&&...) {
            ec = e;
            done = true;
        });
        return run(ms, done, abort);
    }
};

// The step a set-up failed at; the callers word their own messages from it.
enum class LinkStage { Setup, Resolve, Connect, Tunnel, Handshake };
struct LinkError {
    LinkStage stage = LinkStage::Setup;
    error_code ec;
    bool timedOut = false;  // a time limit or the deadline ran out (not the cancel flag)
    std::string text;       // what went wrong, for logs and error texts
};

// Trusts caFile, or the system's store when it is empty; TLS 1.2 at least; peers verified.
ssl::context makeTlsContext(const std::string& caFile, error_code& ec);

// The host's addresses. The lookup runs on a thread of its own, so a lookup that hangs is left
// behind (it finishes and frees itself later) instead of holding up a cancel or the deadline.
// While kLookupsLeftWaitingMax lookups are left behind so, a new one fails at once with "no
// answer in time" (a time-out): the threads alive at once stay bounded.
inline constexpr int kLookupsLeftWaitingMax = 8;
int lookupsLeftWaiting();
bool lookUp(const std::string& host, const std::string& port, int ms, Waiter& w, std::vector<tcp::endpoint>& out,
            LinkError& e);

// Resolves, connects (through the https_proxy tunnel when that is set) and completes the TLS
// handshake with the certificate and the host name checked. buffer receives whatever the
// proxy sent after its answer. tlsError is the error of building the context, if any.
bool openLink(ssl::stream<tcp::socket>& stream, beast::flat_buffer& buffer, const LinkSpec& spec,
              const error_code& tlsError, Waiter& w, LinkError& e);

// Closes the TCP socket under the stream; every pending operation ends with an error.
void closeLink(ssl::stream<tcp::socket>& stream);
}  // namespace plat::net
