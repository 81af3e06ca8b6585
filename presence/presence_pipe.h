// The chat client's framing and messages: each frame is a little-endian u32 opcode and u32
// payload length, then UTF-8 JSON. Opcode 0 is the handshake, 1 every other message.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ipc_pipe.h"
#include "presence/activity.h"

// The longest reply payload read; anything longer is refused before any allocation.
inline constexpr uint32_t kPresenceMaxFrame = 65536;

// True only when the whole frame went out in one write.
bool pipeWriteFrame(plat::IpcPipe& pipe, const plat::IpcCancel& cancel, int opcode,
                    const std::string& payload);
// True only when a whole frame with opcode 1 and at most kPresenceMaxFrame bytes was read.
bool pipeReadFrame(plat::IpcPipe& pipe, const plat::IpcCancel& cancel, std::string& payload);

// {"v":1,"client_id":"<id>"}
std::string handshakeJson(const std::string& appId);
// The SET_ACTIVITY message for the activity, the process id and the nonce.
std::string activityMessage(const Activity& a, int pid, int32_t nonce, const std::string& siteUrl);
// The "evt" member of a reply object ("READY", "ERROR", ...), or empty.
std::string replyEvent(const std::string& payload);
