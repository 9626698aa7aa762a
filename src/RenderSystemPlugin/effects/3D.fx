#include "effect definition"
