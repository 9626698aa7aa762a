// The standard-runtime generator of the module the library is compiled into (the scenes
// plugin): one KvrRandom state a thread. The particle noise reseeds it and draws its tables
// from it, and each new particle draws its noise phase, so later users in the module continue
// the same sequence, as with the C runtime's srand/rand of one module.
#pragma once

#include "kvr_rand.h"

KvrRandom& KvrModuleRandom();
