/*
 * Turns the records the core feeds in into key and mouse events. Feed queues records only while
 * acquired, up to kMaxQueued. Update drains the queue in order through Process, which updates
 * keys_, buttons_ and the position before each event is raised synchronously through the event
 * system, and then raises press events for everything still held. Unacquire empties the queue and
 * the held state without raising up events. The motion and wheel sums start again at every Update
 * and are what GetMouseState reports.
 */
#include "CInputSystem.h"

#include <SDL.h>

#include <algorithm>

#include "CEventSystem.h"
#include "CInputEvent.h"
#include "dik_table.h"

namespace {

// A game that stops calling Update must not make the queue grow without end.
constexpr size_t kMaxQueued = 4096;

}  // namespace

CInputSystem::CInputSystem() = default;

CInputSystem::~CInputSystem() {
  // The cursor is shown again only if this object hid it and SDL video is still initialised.
  if (cursorHidden_ && SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
  if (core_) core_->Release();
  if (logger_) logger_->Release();
}

HRESULT CInputSystem::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  // IInputFeed gets the second base's pointer, a different address from the IInputSystem one that
  // IUnknown and ICommonPlugin share.
  if (iid == IID_IUnknown || iid == IID_ICommonPlugin || iid == IID_IInputSystem)
    *out = static_cast<IInputSystem*>(this);
  else if (iid == IID_IInputFeed)
    *out = static_cast<IInputFeed*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

// Atomic, unlike the events' count.
ULONG CInputSystem::AddRef() { return static_cast<ULONG>(__atomic_add_fetch(&refCount_, 1, __ATOMIC_SEQ_CST)); }

ULONG CInputSystem::Release() {
  const int32_t count = __atomic_sub_fetch(&refCount_, 1, __ATOMIC_SEQ_CST);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT CInputSystem::GetEventSystem(IEventSystem** out) {
  if (!out) return E_FAIL;
  *out = CEventSystem::GetInstance();
  return S_OK;
}

HRESULT CInputSystem::SetCore(IUnknown* core) {
  if (!core) return E_FAIL;
  if (core_) core_->Release();
  core_ = nullptr;
  // The old core is released first, so if this query fails core_ stays null; the query's result is
  // returned.
  return core->QueryInterface(IID_ICore, reinterpret_cast<void**>(&core_));
}

HRESULT CInputSystem::SetLogger(IUnknown* logger) {
  if (!logger) return E_FAIL;
  if (logger_) logger_->Release();
  logger_ = nullptr;
  return logger->QueryInterface(IID_ILogger, reinterpret_cast<void**>(&logger_));
}

// The keyboard and mouse arguments are not used.
HRESULT CInputSystem::Acquire(int32_t, int32_t, int32_t hideCursor) {
  acquired_ = true;
  // The game draws its own cursor.
  if (hideCursor && SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_ShowCursor(SDL_DISABLE);
    cursorHidden_ = true;
  }
  return S_OK;
}

HRESULT CInputSystem::Unacquire() {
  acquired_ = false;
  queue_.clear();
  std::fill(std::begin(keys_), std::end(keys_), false);
  buttons_ = 0;
  if (cursorHidden_ && SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(SDL_ENABLE);
  cursorHidden_ = false;
  return S_OK;
}

HRESULT CInputSystem::Feed(const InputRecord& record) {
  // S_FALSE drops the record when not acquired or when 4096 are already waiting.
  if (!acquired_ || queue_.size() >= kMaxQueued) return S_FALSE;
  queue_.push_back(record);
  return S_OK;
}

HRESULT CInputSystem::SetViewSize(int32_t width, int32_t height) {
  // Non-positive sizes are refused so the clamp in MoveTo always has a range; 800x600 allows x in
  // 0..799, y in 0..599.
  if (width <= 0 || height <= 0) return E_INVALIDARG;
  viewWidth_ = width;
  viewHeight_ = height;
  return S_OK;
}

HRESULT CInputSystem::Update() {
  // Guards against re-entry from a handler.
  if (updating_) return S_FALSE;  // a handler calling Update again
  updating_ = true;
  sumDx_ = sumDy_ = sumWheel_ = 0;
  // A handler may Unacquire; whatever is left is then dropped.
  while (acquired_ && !queue_.empty()) {
    // Copied out because pop_front destroys the front element.
    const InputRecord record = queue_.front();
    queue_.pop_front();
    Process(record);
  }
  // The loops re-check acquired_ so that a handler's Unacquire stops the remaining press events.
  for (uint32_t dik = 0; acquired_ && dik < 256; ++dik)
    if (keys_[dik]) RaiseKey("input_OnKeyPress", dik);
  for (uint32_t button = 1; acquired_ && button <= kButtons; ++button)
    if (buttons_ & (1u << (button - 1))) RaiseMouse("input_OnMousePress", 0, 0, 0, static_cast<int32_t>(button));
  updating_ = false;
  return S_OK;
}

void CInputSystem::Process(const InputRecord& record) {
  switch (record.type) {
    case InputRecord::Key:
      // Codes outside 0..255 would index past keys_ and are ignored.
      if (record.code >= 0 && record.code < 256) Key(static_cast<uint32_t>(record.code), record.down);
      break;
    case InputRecord::ScanKey:
      // Scancodes without a DirectInput code give 0 and are dropped.
      if (const uint32_t dik = DikFromScancode(record.code)) Key(dik, record.down);
      break;
    case InputRecord::MouseMove: MoveTo(record.x, record.y); break;
    case InputRecord::Button:
      if (record.positioned) MoveTo(record.x, record.y);
      Button(record.code, record.down);
      break;
    case InputRecord::Wheel:
      if (record.positioned) MoveTo(record.x, record.y);
      // The bounds keep code*120 inside int32; zero is ignored. Three notches give 360.
      if (record.code > -100000 && record.code < 100000 && record.code != 0) {
        sumWheel_ += record.code * 120;
        RaiseMouse("input_OnMouseWheel", 0, 0, record.code * 120, lastButton_);
      }
      break;
    case InputRecord::FocusLost: LetGo(); break;
  }
}

void CInputSystem::Key(uint32_t dik, bool down) {
  // A repeated state raises nothing.
  if (keys_[dik] == down) return;
  keys_[dik] = down;
  RaiseKey(down ? "input_OnKeyDown" : "input_OnKeyUp", dik);
}

void CInputSystem::MoveTo(int32_t x, int32_t y) {
  // Clamped to the view: x=-5 becomes 0, and x=900 in an 800-wide view becomes 799.
  x = std::clamp(x, 0, viewWidth_ - 1);
  y = std::clamp(y, 0, viewHeight_ - 1);
  if (havePosition_ && x == x_ && y == y_) return;
  // The first position ever seen gives dx = dy = 0.
  const int32_t dx = havePosition_ ? x - x_ : 0;
  const int32_t dy = havePosition_ ? y - y_ : 0;
  havePosition_ = true;
  x_ = x;
  y_ = y;
  sumDx_ += dx;
  sumDy_ += dy;
  RaiseMouse("input_OnMouseMove", dx, dy, 0, lastButton_);
}

void CInputSystem::Button(int32_t button, bool down) {
  if (button < 1 || button > static_cast<int32_t>(kButtons)) return;
  const uint32_t bit = 1u << (button - 1);
  if (((buttons_ & bit) != 0) == down) return;
  buttons_ = down ? buttons_ | bit : buttons_ & ~bit;
  // Set on release as well as press, so later move and wheel events carry the last button that
  // changed.
  lastButton_ = button;
  RaiseMouse(down ? "input_OnMouseDown" : "input_OnMouseUp", 0, 0, 0, button);
}

// Goes through Key and Button so the up events are raised.
void CInputSystem::LetGo() {
  for (uint32_t dik = 0; dik < 256; ++dik)
    if (keys_[dik]) Key(dik, false);
  for (int32_t button = 1; button <= static_cast<int32_t>(kButtons); ++button)
    if (buttons_ & (1u << (button - 1))) Button(button, false);
}

void CInputSystem::RaiseKey(const char* name, uint32_t dik) {
  // Raise delivers synchronously; Release then drops the creator's reference, deleting the event
  // unless a handler kept one.
  CKeyEvent* event = new CKeyEvent(name, dik);
  event->Raise();
  event->Release();
}

void CInputSystem::RaiseMouse(const char* name, int32_t dx, int32_t dy, int32_t wheel, int32_t button) {
  // Held() reads buttons_ after Button updated it, so a mouse-down carries 1 and the release of
  // the last button carries 0.
  MouseState state{dx, dy, x_, y_, wheel, Held(), {0, 0, 0}};
  CMouseEvent* event = new CMouseEvent(name, state, button);
  event->Raise();
  event->Release();
}

HRESULT CInputSystem::GetMouseState(MouseState* out) {
  if (!out) return E_FAIL;
  *out = MouseState{sumDx_, sumDy_, x_, y_, sumWheel_, Held(), {0, 0, 0}};
  return S_OK;
}

HRESULT CInputSystem::IsMouseButtonDown(uint32_t button, bool* out) {
  if (!out) return E_FAIL;
  *out = false;
  // Valid buttons are 1..32; out is already false on refusal.
  if (button < 1 || button > kButtons) return E_INVALIDARG;
  *out = (buttons_ & (1u << (button - 1))) != 0;
  return S_OK;
}

HRESULT CInputSystem::IsKeyDown(uint32_t scanCode, bool* out) {
  if (!out) return E_FAIL;
  *out = false;
  if (scanCode >= 256) return E_INVALIDARG;
  *out = keys_[scanCode];
  return S_OK;
}

HRESULT CInputSystem::GetKeyText(uint32_t scanCode, const char** text) {
  if (!text) return E_FAIL;
  const char* typed = DikKeyText(scanCode);
  *text = typed ? typed : "";
  return typed ? S_OK : E_FAIL;
}
