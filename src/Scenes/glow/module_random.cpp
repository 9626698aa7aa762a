// Module generator: see module_random.h.
#include "module_random.h"

KvrRandom& KvrModuleRandom() {
    thread_local KvrRandom random;
    return random;
}
