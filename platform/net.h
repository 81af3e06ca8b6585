// HTTPS GETs, of an exact number of bytes or of a whole body within a limit, over OpenSSL
// with the certificate chain and the host name verified, through the https_proxy tunnel when
// that is set. Redirects are never followed: only the expected status counts. A hostile or
// broken server cannot hold a request for ever or make it grow: every wait has its limit,
// the whole request has a deadline, and the header, chunk headers and trailer have a size
// limit.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace plat {
struct HttpsGet {
    std::string host;
    uint16_t port = 443;
    std::string path;
    std::string userAgent;
    std::string range;     // Range header value; set: the answer must be 206, else 200
    uint32_t length = 0;   // the body must be exactly this long
    int resolveMs = 1500, connectMs = 2000, sendMs = 3000, receiveMs = 15000;
    // The whole request, from the name lookup to the last byte; 0: the set-up limits, one
    // receive limit and the time the body takes at 4 KB/s.
    int deadlineMs = 0;
    std::string caFile;    // trusted certificates; empty: the system's store
    const std::atomic<bool>* cancel = nullptr;      // checked between reads
    std::function<void(uint32_t bytes)> onRead;     // each read's byte count as it arrives
};

// Receives the body into dest[0, length). True only for the expected status and a body of
// exactly length bytes; err says what went wrong otherwise.
bool httpsGetExact(const HttpsGet& req, uint8_t* dest, std::string& err);

// Receives the whole body of the expected status, at most limit bytes, into body (length is
// not used). False, with body empty and err saying why, for another status, a longer body or a
// failure on the way. Give the request a deadline: the default one counts length only.
bool httpsGetBody(const HttpsGet& req, size_t limit, std::string& body, std::string& err);

// The deadline the request gets when deadlineMs is 0.
int64_t defaultDeadlineMs(const HttpsGet& req);
}  // namespace plat
