// A stand-in for the game: loads libCore.so, registers the four callbacks in the game's order
// (2, 3, 0, 1), initialises as the game does and traces every callback (STUB_TRACE lines
// "game: ..."). Each update polls the input plugin and traces whether Space (57) is down.
// STUB_PUSH_SDL=1: the game pushes real SDL events (Space, a repeated Space, a click at (50, 60))
// after update 5 and SDL_QUIT after update 7, for the core's event pump to deliver.
#include <IEngine.h>
#include <IInputSystem.h>
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>

#include "stub_common.h"

namespace {

IEngine* g_engine = nullptr;
IInputSystem* g_input = nullptr;
ILogger* g_logger = nullptr;
int g_frame = 0;

void OnCreate() {
  StubTrace("game: create");
  g_engine->GetLogger(&g_logger);
  void* input = nullptr;
  g_engine->GetPlugin(&input, PLUGIN_KIND_INPUT, 0);
  g_input = static_cast<IInputSystem*>(input);
  if (g_input) g_input->Acquire(1, 1, 1);
  g_logger->Write("\xD4\xF3\xD4\xEB\xE0 \xEF\xEE\xEF\xA8\xF0\xEB\xEE!!!", LOG_NOTICE);
}

void OnDestroy() {
  StubTrace("game: destroy");
  if (g_input) {
    g_input->Unacquire();
    g_input->Release();
  }
  g_logger->Write("\xD4\xF3\xD4\xEB \xF1\xE2\xEE\xE1\xEE\xE4\xE5\xED!!!", LOG_NOTICE);
  g_logger->Release();
}

void PushEvents() {
  SDL_Event event{};
  if (g_frame == 5) {
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_SPACE;
    SDL_PushEvent(&event);
    event.key.repeat = 1;
    SDL_PushEvent(&event);
    event = SDL_Event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = 50;
    event.button.y = 60;
    SDL_PushEvent(&event);
  } else if (g_frame == 7) {
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
  }
}

void OnUpdate() {
  ++g_frame;
  StubTrace("game: update " + std::to_string(g_frame));
  if (!g_input) return;
  g_input->Update();
  bool down = false;
  g_input->IsKeyDown(57, &down);
  if (down) StubTrace("game: space held " + std::to_string(g_frame));
  if (StubSwitch("PUSH_SDL", 0)) PushEvents();
}

void OnDraw() { StubTrace("game: draw " + std::to_string(g_frame)); }

}  // namespace

int main() {
  void* core = dlopen(KVR_CORE_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!core) {
    std::fprintf(stderr, "stub game: %s\n", dlerror());
    return 1;
  }
  auto getEngine = reinterpret_cast<GetEngineFunc>(dlsym(core, "GetEngine"));
  if (!getEngine || FAILED(getEngine(&g_engine)) || !g_engine) return 1;
  g_engine->SetCallback(ENGINE_CALLBACK_CREATE, OnCreate);
  g_engine->SetCallback(ENGINE_CALLBACK_DESTROY, OnDestroy);
  g_engine->SetCallback(ENGINE_CALLBACK_UPDATE, OnUpdate);
  g_engine->SetCallback(ENGINE_CALLBACK_DRAW, OnDraw);
  const RenderSettings settings{800, 600, 32, 0, 0, 1};
  const HRESULT result = g_engine->Initialize(0, "\xD4\xF3\xD4\xEB", settings, 33, "", 1);
  char code[16];
  std::snprintf(code, sizeof(code), "0x%08X", static_cast<unsigned>(result));
  StubTrace(std::string("game: Initialize ") + code);
  if (FAILED(result)) return 0;
  g_engine->Run();
  g_engine->Release();
  StubTrace("game: released");
  return 0;
}
