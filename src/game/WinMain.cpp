// The game's entry: binds the engine core library, asks whether to run full screen, registers the
// four callbacks that forward to the game object and lets the engine run its loop. The game owns
// no window, no main loop and no device.
#include <windows.h>

#include "game.h"
#include "game_texts.h"

namespace {

HMODULE g_core = nullptr;
GetEngineFunc g_getEngine = nullptr;
game* g_game = nullptr;
bool g_failed = false;  // the game found it cannot run: the exit code says so

constexpr char kFatalCaption[] = "FatalError!";
constexpr char kCorruptedCore[] = "Corrupted or wrong \"Core.dll\"!";

// What GetEngine returns, or -1 after a failure message. The library stays loaded for the
// process's life and the export is looked up once.
int LoadCore() {
  if (!g_core) {
    g_core = LoadLibraryA("Core.dll");
    if (!g_core) {
      MessageBoxA(nullptr, "Couldn't load \"Core.dll\"!", kFatalCaption, MB_ICONERROR);
      return -1;
    }
  }
  if (!g_getEngine) {
    g_getEngine = reinterpret_cast<GetEngineFunc>(GetProcAddress(g_core, "GetEngine"));
    if (!g_getEngine) {
      MessageBoxA(nullptr, kCorruptedCore, kFatalCaption, MB_ICONERROR);
      return -1;
    }
  }
  return g_getEngine(&g_engine);
}

void OnCreate() {
  g_game = new game;
  g_game->ChangeState(STATE_INTRO);
}

void OnDestroy() {
  if (g_game && g_game->CannotRun()) g_failed = true;
  delete g_game;
  g_game = nullptr;
}

void OnUpdate() {
  if (g_game) g_game->Update();
}

void OnDraw() {
  if (g_game) g_game->Draw();
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const int bound = LoadCore();
  if (bound == -1) return 1;
  // A core whose GetEngine fails or hands out no engine is as unusable as one without the export.
  if (bound < 0 || !g_engine) {
    MessageBoxA(nullptr, kCorruptedCore, kFatalCaption, MB_ICONERROR);
    return 1;
  }
  const bool fullScreen =
      MessageBoxA(nullptr, fufl_text::kFullScreenQuestion, fufl_text::kFullScreenCaption, MB_YESNO | MB_ICONQUESTION) ==
      IDYES;

  g_engine->SetCallback(ENGINE_CALLBACK_CREATE, OnCreate);
  g_engine->SetCallback(ENGINE_CALLBACK_DESTROY, OnDestroy);
  g_engine->SetCallback(ENGINE_CALLBACK_UPDATE, OnUpdate);
  g_engine->SetCallback(ENGINE_CALLBACK_DRAW, OnDraw);

  RenderSettings settings{};
  settings.width = 800;
  settings.height = 600;
  settings.bitsPerPixel = 32;
  settings.reserved = 0;
  settings.fullScreen = fullScreen ? 1 : 0;
  settings.multisampleCount = 1;
  // A failed initialisation has been logged by the core; the exit code tells the shell.
  if (g_engine->Initialize(0, fufl_text::kTitle, settings, 33, "", 1) < 0) return 1;
  g_engine->Run();
  g_engine->Release();
  return g_failed ? 1 : 0;
}

int main(int, char**) { return WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, 1); }
