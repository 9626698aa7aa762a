// The input plugin's main object (kind 2): IInputSystem as one chain from IUnknown, so the game
// may use the PluginCreate pointer directly; the core's feed (IInputFeed) is a second interface
// reached by QueryInterface. Records fed by the core are processed in order inside Update, which
// updates the plugin's own key table and mouse state before raising each event synchronously:
//   keys:    "input_OnKeyDown" / "input_OnKeyUp" on transitions (a repeated down is no event);
//   mouse:   a button or wheel record at a new position raises "input_OnMouseMove" first, so
//            routing that follows the last move sees the right position; x, y are clamped to the
//            back buffer; dx, dy are the change since the previous mouse event (0 on the first
//            move and in button and wheel events); held is 1 in a mouse-down; move and wheel
//            events carry the last button that changed (0 before any); wheel is notches x 120;
//   after the transitions, "input_OnKeyPress" for each key and "input_OnMousePress" for each
//   button still held; focus loss lets go of everything held, with the up events.
// Nothing is raised unless acquired.
#pragma once

#include <ICore.h>
#include <IInputSystem.h>
#include <ILogger.h>

#include <deque>

#include "IInputFeed.h"

class CInputSystem final : public IInputSystem, public IInputFeed {
 public:
  static constexpr uint32_t kButtons = 32;

  CInputSystem();
  ~CInputSystem();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetEventSystem(IEventSystem** out) override;
  HRESULT SetCore(IUnknown* core) override;
  HRESULT SetLogger(IUnknown* logger) override;

  HRESULT Acquire(int32_t keyboard, int32_t mouse, int32_t hideCursor) override;
  HRESULT Unacquire() override;
  HRESULT Update() override;
  HRESULT GetMouseState(MouseState* out) override;
  HRESULT IsMouseButtonDown(uint32_t button, bool* out) override;
  HRESULT IsKeyDown(uint32_t scanCode, bool* out) override;
  HRESULT GetKeyText(uint32_t scanCode, const char** text) override;

  HRESULT Feed(const InputRecord& record) override;
  HRESULT SetViewSize(int32_t width, int32_t height) override;

 private:
  void Process(const InputRecord& record);
  void Key(uint32_t dik, bool down);
  void MoveTo(int32_t x, int32_t y);
  void Button(int32_t button, bool down);
  void LetGo();
  void RaiseKey(const char* name, uint32_t dik);
  void RaiseMouse(const char* name, int32_t dx, int32_t dy, int32_t wheel, int32_t button);
  uint8_t Held() const { return buttons_ != 0 ? 1 : 0; }

  std::deque<InputRecord> queue_;
  bool keys_[256] = {};
  uint32_t buttons_ = 0;  // bit n-1: button n held
  int32_t x_ = 0, y_ = 0;
  bool havePosition_ = false;
  int32_t lastButton_ = 0;
  int32_t sumDx_ = 0, sumDy_ = 0, sumWheel_ = 0;  // since the previous Update
  int32_t viewWidth_ = 800, viewHeight_ = 600;
  bool acquired_ = false;
  bool cursorHidden_ = false;
  bool updating_ = false;
  ICore* core_ = nullptr;
  ILogger* logger_ = nullptr;
  int32_t refCount_ = 1;
};
