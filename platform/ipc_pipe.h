// The chat client's local sockets: discord-ipc-0 .. discord-ipc-9 in the user's runtime
// folder. Every read and write also watches an IpcCancel, so another thread can end a call
// that would otherwise block on a client that stopped answering.
#pragma once
#include <cstddef>
#include <string>

namespace plat {

// A wake-up another thread can raise; once raised, every ipc call watching it fails at once
// until it is lowered again.
struct IpcCancel {
    int fd = -1;  // eventfd; -1 when it could not be made (calls then cannot be cancelled)
    IpcCancel();
    ~IpcCancel();
    IpcCancel(const IpcCancel&) = delete;
    IpcCancel& operator=(const IpcCancel&) = delete;
    void raise();
    void lower();
};

struct IpcPipe {
    int fd = -1;  // -1 while not connected
    bool isOpen() const { return fd >= 0; }
    void close();
};

// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp (an empty variable counts as unset).
std::string ipcFolder();
// Connects to the first of discord-ipc-0 .. 9 in ipcFolder() that accepts and belongs to this
// user; false when none does. The fallback folders are shared with every user, so a socket
// that another user made there is passed over before a byte is sent to it.
bool ipcConnect(IpcPipe& pipe);
// Writes all n bytes in one call; false on any error, a short write or a cancel.
bool ipcWrite(IpcPipe& pipe, const IpcCancel& cancel, const void* data, size_t n);
// Reads exactly n bytes, repeating partial reads; false on an error, the peer closing or a cancel.
bool ipcRead(IpcPipe& pipe, const IpcCancel& cancel, void* data, size_t n);

// This process's id, which the chat client pairs with the activity.
int processId();

}  // namespace plat
