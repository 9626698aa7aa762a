// Doubles of the engine, its logger and the input plugin for driving the game object in-process:
// the engine offers the input plugin (whose keys the test holds) and no scenes plugin.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game.h"

namespace game_test {

// Every entry becomes one (text, level) record through Write; AddLine and EndEntry add none.
struct FakeLogger : ILogger {
  std::vector<std::pair<std::string, int>> lines;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // Fixed counts, never a delete: the doubles are members of FakeEngine and live as long as the
  // test's engine.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Write(const char* text, int32_t level) override {
    lines.emplace_back(text, level);
    return S_OK;
  }
  HRESULT BeginEntry(const char* text, int32_t level) override { return Write(text, level); }
  HRESULT EndEntry() override { return S_OK; }
  HRESULT Info(const char* text) override { return Write(text, LOG_NOTICE); }
  HRESULT AddLine(const char*) override { return S_OK; }
  HRESULT Warning(const char* text) override { return Write(text, LOG_MINOR); }
  HRESULT Error(const char* text) override { return Write(text, LOG_ERROR); }
};

struct FakeInput : IInputSystem {
  // Key codes the test holds down; IsKeyDown reports membership in this set.
  std::set<uint32_t> held;
  // Acquire adds one and Unacquire takes one off, so a balanced pair leaves it at 0.
  int acquired = 0;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetEventSystem(IEventSystem**) override { return E_NOTIMPL; }
  HRESULT SetCore(IUnknown*) override { return S_OK; }
  HRESULT SetLogger(IUnknown*) override { return S_OK; }
  HRESULT Acquire(int32_t, int32_t, int32_t) override {
    ++acquired;
    return S_OK;
  }
  HRESULT Unacquire() override {
    --acquired;
    return S_OK;
  }
  HRESULT Update() override { return S_OK; }
  // No mouse movement and no button down, whatever the test does.
  HRESULT GetMouseState(MouseState* out) override {
    *out = MouseState{};
    return S_OK;
  }
  HRESULT IsMouseButtonDown(uint32_t, bool* out) override {
    *out = false;
    return S_OK;
  }
  HRESULT IsKeyDown(uint32_t code, bool* out) override {
    *out = held.count(code) != 0;
    return S_OK;
  }
  HRESULT GetKeyText(uint32_t, const char** text) override {
    *text = "";
    return S_OK;
  }
};

// Hands out its own logger and input double, counts Quit calls, and lets every other call succeed
// without effect.
struct FakeEngine : IEngine {
  FakeLogger logger;
  FakeInput input;
  int quits = 0;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT Initialize(int32_t, const char*, RenderSettings, int32_t, const char*, int32_t) override { return S_OK; }
  HRESULT Run() override { return S_OK; }
  HRESULT Quit() override {
    ++quits;
    return S_OK;
  }
  HRESULT GetLogger(ILogger** out) override {
    *out = &logger;
    return S_OK;
  }
  HRESULT SetCallback(int32_t, void (*)()) override { return S_OK; }
  // Only the input kind yields a plugin; any other kind, the scenes plugin among them, gets null
  // and E_FAIL, whatever the last argument.
  HRESULT GetPlugin(void** out, int32_t kind, int32_t) override {
    *out = kind == PLUGIN_KIND_INPUT ? static_cast<IInputSystem*>(&input) : nullptr;
    return *out ? S_OK : E_FAIL;
  }
};

}  // namespace game_test
