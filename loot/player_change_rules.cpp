#include "loot/player_change_rules.h"

namespace Ostrel::Client::Loot {

bool IsLoggedIn(const Api::LoginSession& session) {
    return session.state == Api::LoginSessionStates::SUCCEEDED && session.accountId != 0 &&
           session.summonerId != 0;
}

LoginSessionSteps StepsForLoginSession(const LoginSessionChange& change) {
    LoginSessionSteps steps;
    if (change.deleted) {
        steps.stopObservers = change.observedSummonerId != 0;
        return steps;
    }
    steps.loggedIn = IsLoggedIn(change.session);
    const uint64_t summonerId = change.session.summonerId;
    // Not signed in, or the same login again.
    if (!steps.loggedIn || (change.wasLoggedIn && summonerId == change.observedSummonerId)) {
        return steps;
    }
    // The observers of a login that ended without a Delete are still in place.
    steps.stopObservers = change.observedSummonerId != 0;
    steps.resetPlayer = change.heldSummonerId != 0 && change.heldSummonerId != summonerId;
    steps.startObservers = true;
    return steps;
}

bool IsHeldPlayersMessage(uint64_t messageAccountId, uint64_t heldAccountId) {
    return messageAccountId == 0 || heldAccountId == 0 || messageAccountId == heldAccountId;
}

}  // namespace Ostrel::Client::Loot
