// The engine as the game sees it, from the core library's export GetEngine.
#pragma once

#include <ILogger.h>
#include <RenderSettings.h>

enum EngineCallback : int32_t {
  ENGINE_CALLBACK_UPDATE = 0,
  ENGINE_CALLBACK_DRAW = 1,
  ENGINE_CALLBACK_CREATE = 2,
  ENGINE_CALLBACK_DESTROY = 3,
};

struct IEngine : public IUnknown {
  // Creates the window and the device and loads the plugins; < 0 on failure. updatePeriodMs is the
  // fixed time of one update (the game counts time in updates); the other arguments are unused.
  virtual HRESULT Initialize(int32_t reserved, const char* title, RenderSettings settings, int32_t updatePeriodMs,
                             const char* logName, int32_t flags) = 0;
  virtual HRESULT Run() = 0;   // returns after Quit or when the window closes
  virtual HRESULT Quit() = 0;  // ends the loop after the current frame
  virtual HRESULT GetLogger(ILogger** out) = 0;
  virtual HRESULT SetCallback(int32_t id, void (*callback)()) = 0;
  // The main object of the plugin of that PluginKind, referenced, exactly as PluginCreate gave it.
  virtual HRESULT GetPlugin(void** out, int32_t kind, int32_t reserved) = 0;
};

typedef HRESULT (*GetEngineFunc)(IEngine** out);
