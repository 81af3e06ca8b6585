// The bytes of every message the client sends: one JSON object, "type" first, the members in
// a fixed order, no blanks, every string through jsonQuote. The builders only make the text;
// the callers decide when and on which connection it goes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes {"type":"<type>" and then members in call order; done() closes the object.
struct MessageWriter {
    std::string text;
    // room: bytes to reserve up front. A message that carries a secret reserves all it needs,
    // so the text never moves and leaves no unwiped copy behind.
    explicit MessageWriter(const char* type, size_t room = 96);
    MessageWriter& str(const char* name, std::string_view value);     // quoted by jsonQuote
    MessageWriter& num(const char* name, int64_t value);              // plain decimal
    MessageWriter& raw(const char* name, std::string_view json);      // a JSON value as given
    MessageWriter& code(const char* name, std::string_view ascii);    // between quotes, unescaped
    std::string done();
};

inline constexpr int kRidePosCount = 13;

// Account (first messages of a lobby connection) and session.
std::string msgRegister(std::string_view name, std::string_view password, std::string_view confirm);
std::string msgLogin(std::string_view name, std::string_view password);
std::string msgResume(std::string_view name, std::string_view token);
std::string msgLogout(std::string_view token);
std::string msgClaim(std::string_view event);
std::string msgSave(std::string_view kitArray, std::string_view progressText);
// Region and pings: the code is one of the fixed region codes; pingsObject is the JSON object
// text of code to whole milliseconds.
std::string msgRegion(std::string_view regionCode);
std::string msgPings(std::string_view pingsObject);
std::string msgPing(int64_t sent);
std::string msgKeepalive();  // a ping whose "sent" is 1, never a time

// The online race.
std::string msgLoaded(std::string_view raceId);
std::string msgShove(std::string_view raceId, std::string_view riderName, int side);
// Each value is written with "%.3f"; the caller has clamped them.
std::string msgRide(std::string_view raceId, const float (&pos)[kRidePosCount]);
std::string msgLeave();

// Friends, garage, matchmaking, tournaments and leaderboards.
std::string msgAdd(std::string_view name);
std::string msgRemove(std::string_view name);
std::string msgAccept(std::string_view name);
std::string msgInvite(std::string_view name);
std::string msgJoin(std::string_view host);
std::string msgDecline(std::string_view name);
std::string msgKick(std::string_view name);
std::string msgCreate();
std::string msgStart();
std::string msgReady();
std::string msgCancel();
std::string msgEvents();
std::string msgLaps(int laps);
std::string msgEnter(std::string_view tournamentId);  // "" returns the garage to a casual race
std::string msgBoard(std::string_view tournamentId);
std::string msgFind(std::string_view tournamentId);

