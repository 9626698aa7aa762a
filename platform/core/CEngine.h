// The engine core Core: the engine object the game gets from GetEngine.
// Depends on SDL2 (window and events), the Win32 layer (window handle, frame counter) and the
// plugin framework (the "Fps Timer" event); it finds the plugins at run time and links none.
// Must never call a game callback after destroy, nor dispatch an event to a closed plugin.
//
// Initialize creates the window (title cp1251 -> UTF-8, SDL_WINDOW_OPENGL) and loads and starts
// the plugins (CPluginHost). Run calls create, then each frame: window and scripted input to the
// input plugin, update, draw, screenshots due, ICoreRenderer::Present, the frame counter (and
// KVR_PROGRESS_FILE), "Fps Timer" once a second of GetTickCount (so KVR_TICK_MS makes it
// deterministic), and sleeps to the next update period; then destroy, the plugins' close and the
// window's end.
//
// With no display and no SDL_VIDEODRIVER, Initialize fails, saying how to run without one.
// QueryInterface also hands out the core's IFileSystem (a program checks its data through it).
#pragma once

#include <IEngine.h>

#include <cstddef>

#include "CCore.h"
#include "CDispatcher.h"
#include "CFileSystem.h"
#include "CLogger.h"
#include "CPluginHost.h"
#include "HeadlessOptions.h"
#include "ProgressFile.h"

struct SDL_Window;
struct IInputFeed;

class CEngine final : public IEngine {
 public:
  // The process's engine: created by the first call, referenced by each further one.
  static CEngine* Get();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Initialize(int32_t reserved, const char* title, RenderSettings settings, int32_t updatePeriodMs,
                     const char* logName, int32_t flags) override;
  HRESULT Run() override;
  HRESULT Quit() override;
  HRESULT GetLogger(ILogger** out) override;
  HRESULT SetCallback(int32_t id, void (*callback)()) override;
  HRESULT GetPlugin(void** out, int32_t kind, int32_t reserved) override;

 private:
  CEngine();
  ~CEngine();

  void Call(EngineCallback id);
  void PumpInput(uint32_t frame, size_t* nextCommand);
  void Feed(int type, int32_t code, int32_t x, int32_t y, bool down, bool positioned);
  void TakeScreenshots(uint32_t frame);
  void RaiseFpsTimer();
  void Shutdown();

  CLogger logger_;
  CFileSystem fileSystem_;
  CDispatcher dispatcher_;
  CCore core_;
  CPluginHost host_;
  HeadlessOptions options_;
  ProgressFile progress_;
  RenderSettings settings_{};
  void (*callbacks_[4])() = {};
  SDL_Window* window_ = nullptr;
  HWND windowHandle_ = nullptr;
  IInputFeed* feed_ = nullptr;
  int32_t periodMs_ = 33;
  HRESULT lastPresent_ = S_OK;
  bool sdlStarted_ = false;
  bool initialized_ = false;
  bool ran_ = false;
  bool quit_ = false;
  int32_t refCount_ = 1;
};
