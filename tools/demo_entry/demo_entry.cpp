/*
 * Runs a demo through the engine: it gets the engine into `*engine`, installs the four callbacks,
 * initialises and runs it, then releases it and clears `*engine`. The result is the exit status, 0
 * on success and 1 when any step fails.
 */
#include "demo_entry.h"

#include <cstdio>

extern "C" HRESULT GetEngine(IEngine** out);

// A null engine pointer is treated like a failed call, so the callbacks are never installed on it.
int RunDemo(const char* name, const char* title, const char* logName, const DemoCallbacks& callbacks,
            IEngine** engine) {
  if (FAILED(GetEngine(engine)) || *engine == nullptr) {
    std::fprintf(stderr, "%s: no engine\n", name);
    return 1;
  }
  IEngine* running = *engine;
  running->SetCallback(ENGINE_CALLBACK_CREATE, callbacks.create);
  running->SetCallback(ENGINE_CALLBACK_DESTROY, callbacks.destroy);
  running->SetCallback(ENGINE_CALLBACK_UPDATE, callbacks.update);
  running->SetCallback(ENGINE_CALLBACK_DRAW, callbacks.draw);
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  int status = 0;
  // Run is reached only when Initialize returns zero or more; either failure gives status 1, and
  // the engine is still released.
  if (running->Initialize(0, title, settings, 33, logName, 0) < 0 || FAILED(running->Run())) status = 1;
  running->Release();
  *engine = nullptr;
  return status;
}
