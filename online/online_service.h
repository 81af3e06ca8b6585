// Where the online service is: its host name is a build setting (the KV_ONLINE_HOST cache
// entry), which the environment variable of the same name overrides as "host" or
// "host:port" (the online test runs and the tests' loopback service use it). The port is 443
// unless the override names one. A build without a host and no override reaches no service.
#pragma once
#include <cstdint>
#include <string>

#ifndef KV_ONLINE_HOST
#define KV_ONLINE_HOST ""
#endif

struct ServiceAddress {
    std::string host;  // empty: no service
    uint16_t port = 443;
};

// Read afresh on each call; call it on the main thread only (the environment is not
// thread-safe to read while a test changes it).
ServiceAddress onlineService();
// "host" or "host:port" (port 1 to 65535); false for anything else, such as an empty host or
// a bad port.
bool parseServiceAddress(const std::string& text, ServiceAddress& out);

inline constexpr const char* kOnlineUserAgent = "Kestrelvox";
