/*
 * Helpers the stubs share. Trace lines are appended to the file named by STUB_TRACE, and switches
 * are read from STUB_-prefixed environment variables. OnEvent turns each subscribed event into one
 * trace line, prefixed by the name StubSubscribe stored. StubRaise makes a CEvent, raises it and
 * releases it.
 */
#include "stub_common.h"

#include <IInputEvent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "CEvent.h"
#include "CEventSystem.h"

namespace {

// Prefix of every trace line OnEvent writes; each StubSubscribe call overwrites it for all
// delegates already subscribed.
std::string g_who;

void OnEvent(IEvent* event) {
  const char* name = "";
  event->GetName(&name);
  std::string line = g_who + ": got " + name;
  const std::string text = name;
  // rfind at position 0 is a prefix test. Mouse and key events are cast to their input interfaces
  // so their payload is traced; any other event traces only its name.
  if (text.rfind("input_OnMouse", 0) == 0) {
    MouseState state{};
    int32_t button = -1;
    static_cast<IMouseEvent*>(event)->GetMouseState(&state, &button);
    line += " x=" + std::to_string(state.x) + " y=" + std::to_string(state.y) + " dx=" + std::to_string(state.dx) +
            " dy=" + std::to_string(state.dy) + " wheel=" + std::to_string(state.wheel) +
            " held=" + std::to_string(state.held) + " button=" + std::to_string(button);
  } else if (text.rfind("input_OnKey", 0) == 0) {
    uint32_t key = 0;
    static_cast<IKeyEvent*>(event)->GetKey(&key);
    line += " key=" + std::to_string(key);
  }
  StubTrace(line);
}

}  // namespace

void StubTrace(const std::string& line) {
  const char* path = std::getenv("STUB_TRACE");
  if (!path) return;
  // The file is opened and closed for each line with O_APPEND, so the game, the plugins and the
  // tests can all append without sharing a handle.
  const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  const std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) < 0) {
  }
  close(fd);
}

int StubSwitch(const char* name, int fallback) {
  const char* value = std::getenv((std::string("STUB_") + name).c_str());
  // atoi reads a non-numeric value as 0, so STUB_X=yes counts as off.
  return value ? std::atoi(value) : fallback;
}

void StubSubscribe(const char* who, bool inputEvents) {
  g_who = who;
  CEventSystem* events = CEventSystem::GetInstance();
  // Each Subscribe takes ownership of a fresh delegate. All of them wrap OnEvent, so a repeated
  // StubSubscribe adds no second handler: the equal delegate already subscribed wins.
  events->Subscribe("stub_ping", CreateDelegate(&OnEvent));
  if (!inputEvents) return;
  for (const char* name : {"input_OnKeyDown", "input_OnKeyUp", "input_OnMouseMove", "input_OnMouseDown",
                           "input_OnMouseUp", "input_OnMouseWheel"})
    events->Subscribe(name, CreateDelegate(&OnEvent));
}

KVR_PLUGIN_EXPORT HRESULT StubRaise(const char* name) {
  CEvent* event = new CEvent(name);
  const HRESULT result = event->Raise();
  event->Release();
  return result;
}

KVR_PLUGIN_EXPORT IEventSystem* StubEventSystem() { return CEventSystem::GetInstance(); }
