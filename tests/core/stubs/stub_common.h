// What every stub plugin of the core's tests shares: a trace file (STUB_TRACE) that the stubs,
// the stub game and the tests append lines to, behaviour switches from the environment, and two
// exports the tests call directly: StubRaise (raise an event from this plugin) and
// StubEventSystem (this plugin's own event system).
#pragma once

#include <ICommonPlugin.h>

#include <string>

void StubTrace(const std::string& line);
// STUB_<name>=value of the environment as a number, or fallback.
int StubSwitch(const char* name, int fallback);
// Subscribes "stub_ping" (and, with inputEvents, the eight input events) to trace lines "<who>: got <event>".
void StubSubscribe(const char* who, bool inputEvents);

KVR_PLUGIN_EXPORT HRESULT StubRaise(const char* name);
KVR_PLUGIN_EXPORT IEventSystem* StubEventSystem();
