/*
 * Builds the client's JSON messages as text. A msg function creates a MessageWriter, which opens
 * the object with its type, chains one call per member, and ends with done, which closes the
 * object and gives the text away. The writer does not check names or nesting, so the chain in each
 * function is what fixes the member order. Where roomFor is used, the buffer is sized from the
 * quoted values before anything is written.
 */
#include "online/client_messages.h"

#include <cstdio>

#include "online/json_quote.h"

MessageWriter::MessageWriter(const char* type, size_t room) {
    text.reserve(room);
    text += "{\"type\":";
    appendJsonQuoted(text, type);
}

MessageWriter& MessageWriter::str(const char* name, std::string_view value) {
    text += ',';
    appendJsonQuoted(text, name);
    text += ':';
    appendJsonQuoted(text, value);
    return *this;
}

// The temporary from to_string lives until the whole call has finished, so the view that raw
// receives stays valid while it is appended.
MessageWriter& MessageWriter::num(const char* name, int64_t value) { return raw(name, std::to_string(value)); }

// The value goes in unchecked: json must be one complete JSON value, or the whole message becomes
// unreadable.
MessageWriter& MessageWriter::raw(const char* name, std::string_view json) {
    text += ',';
    appendJsonQuoted(text, name);
    text += ':';
    text += json;
    return *this;
}

// For fixed codes only: a quote, backslash or control character in ascii would break the string,
// since nothing is escaped here.
MessageWriter& MessageWriter::code(const char* name, std::string_view ascii) {
    text += ',';
    appendJsonQuoted(text, name);
    text += ":\"";
    text += ascii;
    text += '"';
    return *this;
}

// Ends the writer's use, as its text has been moved out. Because text is a member, a plain return
// would copy it and leave a second copy of the message in the writer.
std::string MessageWriter::done() {
    text += '}';
    return std::move(text);
}

namespace {
// Room for a message whose strings are these: the envelope, the member names and each value
// at its quoted length.
size_t roomFor(std::initializer_list<std::string_view> values) {
    // The 80 bytes cover the braces, the type and spare room; the 16 per value cover its comma,
    // name, quotes and colon. For register the fixed parts take about 50 bytes, well inside 80 + 3
    // * 16 = 128. A longer member name or type must still fit this allowance.
    size_t n = 80;
    for (std::string_view v : values) n += jsonQuotedSize(v) + 16;
    return n;
}
}  // namespace

std::string msgRegister(std::string_view name, std::string_view password, std::string_view confirm) {
    return MessageWriter("register", roomFor({name, password, confirm}))
        .str("name", name)
        .str("password", password)
        .str("confirm", confirm)
        .done();
}
std::string msgLogin(std::string_view name, std::string_view password) {
    return MessageWriter("login", roomFor({name, password})).str("name", name).str("password", password).done();
}
std::string msgResume(std::string_view name, std::string_view token) {
    return MessageWriter("resume", roomFor({name, token})).str("name", name).str("token", token).done();
}
std::string msgLogout(std::string_view token) {
    return MessageWriter("logout", roomFor({token})).str("token", token).done();
}
std::string msgClaim(std::string_view event) { return MessageWriter("claim").str("event", event).done(); }
// The kit array goes in raw, so only its plain size is added to the room. The progress text is
// sent as a quoted string even if it is itself JSON, so its room is counted with the escapes.
std::string msgSave(std::string_view kitArray, std::string_view progressText) {
    return MessageWriter("save", roomFor({progressText}) + kitArray.size())
        .raw("kit", kitArray)
        .str("native", progressText)
        .done();
}
std::string msgRegion(std::string_view regionCode) { return MessageWriter("region").code("region", regionCode).done(); }
std::string msgPings(std::string_view pingsObject) { return MessageWriter("pings").raw("pings", pingsObject).done(); }
std::string msgPing(int64_t sent) { return MessageWriter("ping").num("sent", sent).done(); }
// Goes through msgPing, so it has the same form as a timed ping and only the value 1 tells them
// apart.
std::string msgKeepalive() { return msgPing(1); }

std::string msgLoaded(std::string_view raceId) { return MessageWriter("loaded").str("race", raceId).done(); }
std::string msgShove(std::string_view raceId, std::string_view riderName, int side) {
    return MessageWriter("shove").str("race", raceId).str("name", riderName).num("side", side).done();
}
// The list is finished first so that its length can be added to the reserved room; the 48 covers
// the fixed text around it.
std::string msgRide(std::string_view raceId, const float (&pos)[kRidePosCount]) {
    std::string list = "[";
    // The largest finite float takes 39 digits before the point, so with sign, point, three
    // decimals and the ending zero it needs 45 bytes. Infinity or NaN would print as words JSON
    // does not have, so the values must be finite.
    char number[48];
    for (int i = 0; i < kRidePosCount; ++i) {
        std::snprintf(number, sizeof number, "%.3f", double(pos[i]));
        if (i) list += ',';
        list += number;
    }
    list += ']';
    return MessageWriter("ride", 48 + raceId.size() + list.size()).str("race", raceId).raw("pos", list).done();
}
std::string msgLeave() { return MessageWriter("leave").done(); }

std::string msgAdd(std::string_view name) { return MessageWriter("add").str("name", name).done(); }
std::string msgRemove(std::string_view name) { return MessageWriter("remove").str("name", name).done(); }
std::string msgAccept(std::string_view name) { return MessageWriter("accept").str("name", name).done(); }
std::string msgInvite(std::string_view name) { return MessageWriter("invite").str("name", name).done(); }
// The host travels under the member "name", like the rider in the neighbouring messages.
std::string msgJoin(std::string_view host) { return MessageWriter("join").str("name", host).done(); }
std::string msgDecline(std::string_view name) { return MessageWriter("decline").str("name", name).done(); }
std::string msgKick(std::string_view name) { return MessageWriter("kick").str("name", name).done(); }
std::string msgCreate() { return MessageWriter("create").done(); }
std::string msgStart() { return MessageWriter("start").done(); }
std::string msgReady() { return MessageWriter("ready").done(); }
std::string msgCancel() { return MessageWriter("cancel").done(); }
std::string msgEvents() { return MessageWriter("events").done(); }
std::string msgLaps(int laps) { return MessageWriter("laps").num("laps", laps).done(); }
std::string msgEnter(std::string_view tournamentId) { return MessageWriter("enter").str("id", tournamentId).done(); }
std::string msgBoard(std::string_view tournamentId) { return MessageWriter("board").str("id", tournamentId).done(); }
// Here the tournament's id goes under "event", while enter and board use "id".
std::string msgFind(std::string_view tournamentId) { return MessageWriter("find").str("event", tournamentId).done(); }
