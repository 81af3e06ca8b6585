/*
 * Turns the build setting or the environment override into a host and port, keeping the defaults
 * of ServiceAddress when neither parses.
 */
#include "online/online_service.h"

#include <charconv>
#include <cstdlib>

// Writes out only on success, which lets onlineService try a second source with the same object.
bool parseServiceAddress(const std::string& text, ServiceAddress& out) {
    std::string host = text;
    uint16_t port = 443;
    if (auto colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        const char* first = text.data() + colon + 1;
        const char* last = text.data() + text.size();
        unsigned value = 0;
        auto [end, ec] = std::from_chars(first, last, value);
        // The number must fill the rest of the text, so "host:", "host:80x" and "host:70000" are
        // refused.
        if (ec != std::errc() || end != last || first == last || value == 0 || value > 65535) return false;
        port = static_cast<uint16_t>(value);
    }
    if (host.empty()) return false;
    out.host = host;
    out.port = port;
    return true;
}

ServiceAddress onlineService() {
    ServiceAddress a;
    const char* env = std::getenv("KV_ONLINE_HOST");
    if (env && *env && parseServiceAddress(env, a)) return a;
    parseServiceAddress(KV_ONLINE_HOST, a);
    return a;
}
