#pragma once

// What a change of the login session does to the player the plugin holds. The state of one
// summoner never reaches another:
//
//   a logout (the session deleted)     stops the observed summoner's collection observers, and
//                                      nothing more: whatever is held keeps its last content;
//   the state leaving SUCCEEDED        changes nothing; the observers stay until the next login;
//   a login of the same summoner       starts the observers again and keeps what is held;
//   a login of another summoner        (after a logout, after a state change, or as a summonerId
//                                      that changes while the session stays SUCCEEDED) also
//                                      starts the held player afresh, once.
//
// Before any login nobody's state is held: the first login takes over what was loaded.
//
// A loot grant message names its account: one of another account than the held player's was
// sent to a player who has gone, and it comes again in that account's next login data packet.

#include <cstdint>

#include "loot/loot_api_types.h"

namespace Ostrel::Client::Loot {

struct LoginSessionChange {
    bool deleted = false;       // the event is a Delete
    Api::LoginSession session;  // the session it carries (a Delete's is the default)
    bool wasLoggedIn = false;   // as the last event left it
    // Whose collections are observed (0: none), and whose loot, ownership, grants and
    // notifications are held (0: nobody's yet).
    uint64_t observedSummonerId = 0;
    uint64_t heldSummonerId = 0;
};

struct LoginSessionSteps {
    bool loggedIn = false;        // SUCCEEDED with both ids
    bool stopObservers = false;   // of the observed summoner
    bool resetPlayer = false;     // the held player's state goes, before the observers start
    bool startObservers = false;  // a login: the session's summoner is observed and held
};

[[nodiscard]] bool IsLoggedIn(const Api::LoginSession& session);

[[nodiscard]] LoginSessionSteps StepsForLoginSession(const LoginSessionChange& change);

// Whether a grant message of the account belongs to the held player's account (0: not known,
// before any login or for a message without one).
[[nodiscard]] bool IsHeldPlayersMessage(uint64_t messageAccountId, uint64_t heldAccountId);

}  // namespace Ostrel::Client::Loot
