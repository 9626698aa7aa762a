// The main() of our demo programs (guidemo, scenedemo): gets the engine, sets the demo's
// callbacks, initialises an 800 x 600 window with a 33 ms update period and runs it. The engine
// is set before any callback runs; the result is the process's exit status (1 when the engine
// is missing, does not start or fails).
#pragma once

#include <IEngine.h>

struct DemoCallbacks {
  void (*create)();
  void (*update)();
  void (*draw)();
  void (*destroy)();
};

int RunDemo(const char* name, const char* title, const char* logName, const DemoCallbacks& callbacks,
            IEngine** engine);
