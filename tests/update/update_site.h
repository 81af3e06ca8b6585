// A download site on loopback HTTPS for the update's tests: serves its files by path, whole
// or by byte range, one connection at a time, with a certificate the client is told to
// trust. It can misbehave as a broken site does: ignore ranges, cut the connection part-way
// through the program file, or trickle it.
#pragma once
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/test_ca.h"
#include "update/download_site.h"
#include "update/updater.h"

struct UpdateSite {
    struct Request {
        std::string path, range;
    };

    // Set before the first request.
    std::map<std::string, std::vector<uint8_t>> files;
    bool ignoreRanges = false;       // answers a ranged request with the whole file and 200
    uint32_t cutAfter = UINT32_MAX;  // program-file body bytes sent before the connection drops
    uint32_t bytesPerSecond = 0;     // program-file pace; 0 as fast as it goes

    UpdateSite() {
        namespace asio = boost::asio;
        SSL_CTX_use_certificate(tls.native_handle(), testCa().serverCert);
        SSL_CTX_use_PrivateKey(tls.native_handle(), testCa().serverKey);
        acceptor.open(asio::ip::tcp::v4());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor.listen();
        port = acceptor.local_endpoint().port();
    }
    ~UpdateSite() {
        stopping = true;
        if (thread.joinable()) {
            // A connection of our own wakes the blocking accept.
            boost::system::error_code ec;
            boost::asio::ip::tcp::socket wake(ioc);
            wake.connect({boost::asio::ip::make_address("127.0.0.1"), port}, ec);
            thread.join();
        }
    }
    UpdateSite(const UpdateSite&) = delete;
    UpdateSite& operator=(const UpdateSite&) = delete;

    void start() {
        thread = std::thread([this] { serve(); });
    }

    // Aims an Updater at this site.
    void aim(Updater& u) const {
        u.host = "localhost";
        u.port = port;
        u.caFile = testCa().caFile;
    }

    std::vector<Request> requests() {
        std::lock_guard<std::mutex> lock(m);
        return seen;
    }

    uint16_t port = 0;

private:
    boost::asio::io_context ioc;
    boost::asio::ssl::context tls{boost::asio::ssl::context::tls_server};
    boost::asio::ip::tcp::acceptor acceptor{ioc};
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::mutex m;
    std::vector<Request> seen;

    void serve() {
        while (!stopping) {
            boost::asio::ip::tcp::socket socket(ioc);
            boost::system::error_code ec;
            acceptor.accept(socket, ec);
            if (stopping || ec) return;
            answer(socket);
            socket.close(ec);
        }
    }

    void answer(boost::asio::ip::tcp::socket& socket) {
        namespace http = boost::beast::http;
        boost::system::error_code ec;
        boost::asio::ssl::stream<boost::asio::ip::tcp::socket&> stream(socket, tls);
        stream.handshake(boost::asio::ssl::stream_base::server, ec);
        if (ec) return;
        boost::beast::flat_buffer buffer;
        http::request<http::empty_body> req;
        http::read(stream, buffer, req, ec);
        if (ec) return;
        std::string path(req.target());
        std::string range(req[http::field::range]);
        {
            std::lock_guard<std::mutex> lock(m);
            seen.push_back({path, range});
        }
        auto file = files.find(path);
        if (file == files.end()) {
            write(stream, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            stream.shutdown(ec);
            return;
        }
        const std::vector<uint8_t>& bytes = file->second;
        uint64_t first = 0, last = bytes.empty() ? 0 : bytes.size() - 1;
        bool partial = !range.empty() && !ignoreRanges &&
                       std::sscanf(range.c_str(), "bytes=%" SCNu64 "-%" SCNu64, &first, &last) == 2 && first <= last &&
                       last < bytes.size();
        if (!partial) first = 0, last = bytes.empty() ? 0 : bytes.size() - 1;
        uint64_t length = bytes.empty() ? 0 : last - first + 1;
        std::string head = partial ? "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) +
                                         "-" + std::to_string(last) + "/" + std::to_string(bytes.size()) + "\r\n"
                                   : std::string("HTTP/1.1 200 OK\r\n");
        head += "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
        if (!write(stream, head)) return;
        bool program = path == kProgramPath;
        uint64_t sent = 0;
        const uint64_t chunk = program && bytesPerSecond ? std::max<uint64_t>(bytesPerSecond / 50, 1) : 65536;
        while (sent < length && !stopping) {
            uint64_t n = std::min(chunk, length - sent);
            if (program && cutAfter != UINT32_MAX) {
                // Counted over the whole file, so a ranged request is cut at the same byte.
                uint64_t room = cutAfter > first + sent ? cutAfter - (first + sent) : 0;
                if (room == 0) return;  // no TLS close: the peer sees a broken connection
                n = std::min(n, room);
            }
            boost::asio::write(stream, boost::asio::buffer(bytes.data() + first + sent, n), ec);
            if (ec) return;
            sent += n;
            if (program && bytesPerSecond)
                std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000 / bytesPerSecond));
        }
        stream.shutdown(ec);
    }

    template <class Stream>
    static bool write(Stream& stream, const std::string& text) {
        boost::system::error_code ec;
        boost::asio::write(stream, boost::asio::buffer(text), ec);
        return !ec;
    }
};
