#include "binding/value/pool_observer.h"

namespace Ostrel {

const PoolObserver* AcceptPoolObserver(const PoolObserver* offered) {
    if (offered == nullptr || offered->size != sizeof(PoolObserver) ||
        offered->version != kPoolObserverVersion || offered->changed == nullptr) {
        return nullptr;
    }
    return offered;
}

}  // namespace Ostrel
