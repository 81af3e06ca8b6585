/*
 * Builds the chat client's messages and moves them through the pipe as frames. The handshake and
 * activity texts go out through pipeWriteFrame; each reply comes back through pipeReadFrame, and
 * replyEvent picks out its event name. No state is kept between calls.
 */
#include "presence/presence_pipe.h"

#include "app/json.h"
#include "online/json_quote.h"

namespace {
// Writes the low byte first whatever the machine's byte order: 258 becomes 02 01 00 00.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Each byte is widened before its shift; as an int, a top byte of 0x80 or more would not fit.
uint32_t getU32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
}  // namespace

bool pipeWriteFrame(plat::IpcPipe& pipe, const plat::IpcCancel& cancel, int opcode,
                    const std::string& payload) {
    std::string frame;
    frame.reserve(8 + payload.size());
    putU32(frame, static_cast<uint32_t>(opcode));
    putU32(frame, static_cast<uint32_t>(payload.size()));
    frame += payload;
    return plat::ipcWrite(pipe, cancel, frame.data(), frame.size());
}

bool pipeReadFrame(plat::IpcPipe& pipe, const plat::IpcCancel& cancel, std::string& payload) {
    unsigned char header[8];
    if (!plat::ipcRead(pipe, cancel, header, sizeof header)) return false;
    uint32_t opcode = getU32(header);
    uint32_t length = getU32(header + 4);
    // The payload stays unread here, so the next read would start in the middle of a frame.
    // Callers close the pipe on false.
    if (length > kPresenceMaxFrame) return false;
    payload.assign(length, '\0');
    if (length > 0 && !plat::ipcRead(pipe, cancel, payload.data(), length)) return false;
    return opcode == 1;
}

std::string handshakeJson(const std::string& appId) {
    return "{\"v\":1,\"client_id\":" + jsonQuote(appId) + "}";
}

// Empty lines and a zero start are left out altogether, not sent as empty values.
std::string activityMessage(const Activity& a, int pid, int32_t nonce, const std::string& siteUrl) {
    std::string act = "{\"type\":0";
    if (!a.details.empty()) act += ",\"details\":" + jsonQuote(a.details);
    if (!a.state.empty()) act += ",\"state\":" + jsonQuote(a.state);
    if (a.start != 0) act += ",\"timestamps\":{\"start\":" + std::to_string(a.start) + "}";
    act += ",\"assets\":{\"large_image\":\"logo\",\"large_text\":\"Kestrelvox\"}";
    act += ",\"buttons\":[{\"label\":\"Get Kestrelvox\",\"url\":" + jsonQuote(siteUrl) + "}]}";
    return "{\"cmd\":\"SET_ACTIVITY\",\"args\":{\"pid\":" + std::to_string(pid) + ",\"activity\":" + act +
           "},\"nonce\":\"" + std::to_string(nonce) + "\"}";
}

// A missing or non-string "evt" gives an empty string, which setActivity takes as accepted and
// connect as a failed handshake.
std::string replyEvent(const std::string& payload) {
    JsonCursor cursor{payload.data(), payload.data() + payload.size()};
    JVal reply = parseJson(cursor);
    const JVal& evt = reply.get("evt");
    return evt.type == JString ? evt.text : std::string();
}
