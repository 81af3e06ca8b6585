/*
 * Opens a verified TLS connection in fixed steps: name lookup, TCP connect, a CONNECT tunnel when
 * a proxy is set, then the handshake. openLink runs them in that order and stops at the first
 * failure, which is described in a LinkError. Network steps run on the calling thread through
 * Waiter::run, which gives up by closing the socket. A name lookup cannot be broken off that way,
 * so it gets a detached thread that shares a Lookup with its caller and may outlive the call.
 */
#include "platform/net_link.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace plat::net {
namespace http = boost::beast::http;

// Atomic so that the function can be replaced while other threads look names up; lookUp reads it
// once per call.
std::atomic<NameLookup> nameLookup{&::getaddrinfo};

// Drives the io_context on the calling thread until the operation's handler sets finished. The
// wait ends at ms or at the request's deadline, whichever comes first; a negative ms counts as 0.
bool Waiter::run(int ms, const bool& finished, const std::function<void()>& abort) {
    auto end = std::min(Clock::now() + std::chrono::milliseconds(std::max(ms, 0)), deadline);
    while (!finished && !cancelled()) {
        auto left = end - Clock::now();
        if (left <= Clock::duration::zero()) break;
        // An io_context that ran out of work stays stopped, and run_for would return at once
        // without this.
        ioc.restart();
        // Slices of at most 50 ms, because nothing wakes the loop when the cancel flag is set.
        ioc.run_for(std::min<Clock::duration>(left, std::chrono::milliseconds(50)));
    }
    if (finished) return true;
    // abort must make the pending operation end, since the run below returns only when no work is
    // left. That drain lets the handler run while the caller's locals it refers to still exist.
    abort();
    ioc.restart();
    ioc.run();
    return false;
}

namespace {

struct Proxy {
    std::string host, port;
};

// https_proxy as "[http://][user@]host[:port][/]"; the tunnel carries no credentials.
bool proxyFromEnvironment(Proxy& p) {
    const char* v = std::getenv("https_proxy");
    if (!v || !*v) v = std::getenv("HTTPS_PROXY");
    if (!v || !*v) return false;
    std::string s = v;
    if (auto scheme = s.find("://"); scheme != std::string::npos) s = s.substr(scheme + 3);
    if (auto slash = s.find('/'); slash != std::string::npos) s.resize(slash);
    if (auto at = s.rfind('@'); at != std::string::npos) s = s.substr(at + 1);
    p.port = "80";
    // An IPv6 address has colons of its own, so it comes in brackets: "[::1]:8080" gives host
    // "::1" and port "8080".
    if (!s.empty() && s[0] == '[') {
        auto close = s.find(']');
        if (close == std::string::npos) return false;
        p.host = s.substr(1, close - 1);
        if (close + 1 < s.size() && s[close + 1] == ':') p.port = s.substr(close + 2);
    } else if (auto colon = s.rfind(':'); colon != std::string::npos) {
        p.host = s.substr(0, colon);
        p.port = s.substr(colon + 1);
    } else {
        p.host = s;
    }
    return !p.host.empty() && !p.port.empty();
}

bool fail(LinkError& e, LinkStage stage, std::string text, const error_code& ec = {}, bool timedOut = false) {
    e.stage = stage;
    e.ec = ec;
    e.timedOut = timedOut;
    e.text = ec ? text + ": " + ec.message() : std::move(text);
    return false;
}

// What the lookup thread and its caller share; whoever finishes last frees it.
struct Lookup {
    std::mutex m;
    std::condition_variable cv;
    // done, rc and endpoints are set together under m, so a caller that sees done there can read
    // the other two.
    bool done = false;
    bool abandoned = false;  // the caller gave up; the thread counts itself out when it ends
    int rc = 0;
    std::vector<tcp::endpoint> endpoints;
};

// Lookup threads whose callers gave up and that still wait for the system's resolver, which
// may hold each for as long as it likes. Past the limit no lookup starts, so a resolver that
// never answers costs a bounded number of threads instead of one per attempt.
std::atomic<int> abandonedLookups{0};

bool openTunnel(ssl::stream<tcp::socket>& stream, beast::flat_buffer& buffer, const LinkSpec& spec, Waiter& w,
                LinkError& e) {
    std::string target = spec.host + ":" + std::to_string(spec.port);
    std::string hello = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\nUser-Agent: " + spec.userAgent +
                        "\r\n\r\n";
    auto abort = [&] { closeLink(stream); };
    error_code ec;
    // next_layer is the bare TCP socket: the proxy is spoken to in plain HTTP, before TLS starts
    // inside the tunnel.
    if (!w.await(spec.sendMs, ec, [&](auto h) { asio::async_write(stream.next_layer(), asio::buffer(hello), h); },
                 abort))
        return fail(e, LinkStage::Tunnel, "proxy did not take the request", {}, !w.cancelled());
    if (ec) return fail(e, LinkStage::Tunnel, "proxy did not take the request", ec);
    http::response_parser<http::empty_body> answer;
    answer.skip(true);  // a CONNECT answer has no body
    if (!w.await(spec.connectMs, ec,
                 [&](auto h) { http::async_read_header(stream.next_layer(), buffer, answer, h); }, abort))
        return fail(e, LinkStage::Tunnel, "proxy did not answer", {}, !w.cancelled());
    if (ec) return fail(e, LinkStage::Tunnel, "proxy did not answer", ec);
    if (answer.get().result_int() != 200) return fail(e, LinkStage::Tunnel, "proxy refused the tunnel");
    // The same buffer later receives the HTTPS answer, so bytes read past the proxy's header are
    // dropped here instead of being parsed as part of it.
    buffer.consume(buffer.size());
    return true;
}

bool handshake(ssl::stream<tcp::socket>& stream, const LinkSpec& spec, Waiter& w, LinkError& e) {
    error_code ec;
    stream.set_verify_mode(ssl::verify_peer, ec);
    // verify_peer checks only the certificate chain; without this callback a valid certificate for
    // any other host would pass. Both this and the server name below use the target host, even
    // when the connection goes through a proxy.
    if (!ec) stream.set_verify_callback(ssl::host_name_verification(spec.host), ec);
    if (ec || !SSL_set_tlsext_host_name(stream.native_handle(), spec.host.c_str()))
        return fail(e, LinkStage::Handshake, "cannot set up certificate checks", ec);
    if (!w.await(spec.connectMs, ec, [&](auto h) { stream.async_handshake(ssl::stream_base::client, h); },
                 [&] { closeLink(stream); }))
        return fail(e, LinkStage::Handshake, "TLS handshake timed out", {}, !w.cancelled());
    if (ec) return fail(e, LinkStage::Handshake, "TLS handshake failed", ec);
    return true;
}
}  // namespace

ssl::context makeTlsContext(const std::string& caFile, error_code& ec) {
    // The settings are complete before a stream is made from them: a connection copies some
    // of them (the lowest protocol version) when it is created.
    ssl::context tls{ssl::context::tls_client};
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    if (caFile.empty())
        tls.set_default_verify_paths(ec);
    else
        tls.load_verify_file(caFile, ec);
    // Skipped after a failed load, since this call would overwrite the error that openLink has to
    // report.
    if (!ec) tls.set_verify_mode(ssl::verify_peer, ec);
    return tls;
}

int lookupsLeftWaiting() { return abandonedLookups.load(); }

bool lookUp(const std::string& host, const std::string& port, int ms, Waiter& w, std::vector<tcp::endpoint>& out,
            LinkError& e) {
    if (abandonedLookups.load() >= kLookupsLeftWaitingMax)
        return fail(e, LinkStage::Resolve, "no answer in time", {}, true);
    // Shared ownership, because the thread may still write its result after this call has
    // returned. For the same reason the thread captures host and port by value.
    auto job = std::make_shared<Lookup>();
    NameLookup lookup = nameLookup.load();
    try {
        std::thread([job, lookup, host, port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_ADDRCONFIG;
            addrinfo* list = nullptr;
            int rc = lookup(host.c_str(), port.c_str(), &hints, &list);
            std::vector<tcp::endpoint> found;
            for (addrinfo* a = list; rc == 0 && a; a = a->ai_next) {
                if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
                    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
                    // Asio takes IPv4 addresses and ports in host byte order, while the resolver
                    // returns them in network order.
                    found.emplace_back(asio::ip::address_v4(ntohl(in->sin_addr.s_addr)), ntohs(in->sin_port));
                } else if (a->ai_family == AF_INET6 && a->ai_addrlen >= sizeof(sockaddr_in6)) {
                    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
                    asio::ip::address_v6::bytes_type bytes;
                    std::memcpy(bytes.data(), &in6->sin6_addr, bytes.size());
                    found.emplace_back(asio::ip::address_v6(bytes, in6->sin6_scope_id), ntohs(in6->sin6_port));
                }
            }
            if (list) ::freeaddrinfo(list);
            // Locked only once the resolver has returned, so a slow lookup never keeps the caller
            // from checking its time limit.
            std::lock_guard<std::mutex> lock(job->m);
            job->rc = rc;
            job->endpoints = std::move(found);
            job->done = true;
            // Takes back the count its caller added. Both sides work under m, so either the caller
            // sees done or the thread sees abandoned, and the count goes up and down once for each
            // abandoned lookup.
            if (job->abandoned) abandonedLookups -= 1;
            job->cv.notify_all();
        }).detach();
    } catch (const std::system_error& ex) {
        return fail(e, LinkStage::Resolve, std::string("cannot start the name lookup: ") + ex.what());
    }
    auto end = std::min(Clock::now() + std::chrono::milliseconds(std::max(ms, 0)), w.deadline);
    std::unique_lock<std::mutex> lock(job->m);
    // The thread's notify ends the wait early; the 50 ms steps are there for the cancel flag,
    // which does not signal cv.
    while (!job->done && !w.cancelled() && Clock::now() < end)
        job->cv.wait_until(lock, std::min(end, Clock::now() + std::chrono::milliseconds(50)));
    // Decided by done alone, so a result that arrives just as time runs out is still used.
    if (!job->done) {
        job->abandoned = true;
        abandonedLookups += 1;
        return fail(e, LinkStage::Resolve, w.cancelled() ? "cancelled" : "name resolution timed out", {},
                    !w.cancelled());
    }
    if (job->rc != 0) return fail(e, LinkStage::Resolve, "cannot resolve " + host + ": " + gai_strerror(job->rc));
    if (job->endpoints.empty()) return fail(e, LinkStage::Resolve, "cannot resolve " + host + ": no address");
    out = std::move(job->endpoints);
    return true;
}

bool openLink(ssl::stream<tcp::socket>& stream, beast::flat_buffer& buffer, const LinkSpec& spec,
              const error_code& tlsError, Waiter& w, LinkError& e) {
    if (tlsError) return fail(e, LinkStage::Setup, "cannot load the trusted certificates", tlsError);
    Proxy proxy;
    bool tunnel = proxyFromEnvironment(proxy);
    // With a proxy only the proxy's name is looked up here; the target's name goes to the proxy in
    // the CONNECT request.
    std::string host = tunnel ? proxy.host : spec.host;
    std::string port = tunnel ? proxy.port : std::to_string(spec.port);

    std::vector<tcp::endpoint> endpoints;
    if (!lookUp(host, port, spec.resolveMs, w, endpoints, e)) return false;
    error_code ec;
    // The endpoints are tried in turn until one connects, and connectMs covers all the attempts
    // together.
    if (!w.await(spec.connectMs, ec, [&](auto h) { asio::async_connect(stream.lowest_layer(), endpoints, h); },
                 [&] { closeLink(stream); }))
        return fail(e, LinkStage::Connect, w.cancelled() ? "cancelled" : "connection timed out", {}, !w.cancelled());
    if (ec) return fail(e, LinkStage::Connect, "cannot connect to " + host, ec);
    if (tunnel && !openTunnel(stream, buffer, spec, w, e)) return false;
    return handshake(stream, spec, w, e);
}

// Closing makes pending operations on the socket complete with an error, which Waiter::run relies
// on when it gives up. No TLS shutdown is exchanged, and an error from the close is dropped.
void closeLink(ssl::stream<tcp::socket>& stream) {
    error_code ignored;
    stream.lowest_layer().close(ignored);
}
}  // namespace plat::net
