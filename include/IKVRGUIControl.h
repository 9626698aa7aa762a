// The interface of every GUI control: a tree of child controls, handler lists by event type,
// visibility, enabled state, position and size with limits and anchors, skin and font, textured
// parts, alpha, and the eight input handlers the GUI manager calls. Rectangles are in screen
// pixels with inclusive edges; a control's position is relative to its parent.
//
// The interfaces of the control kinds (IKVRGUIWindow, IKVRGUIButton, ...) extend this one
// virtually, so one implementation of these slots serves them all. Convert between them
// implicitly, with static_cast or by QueryInterface; never by reinterpret_cast.
#pragma once

#include <IInputEvent.h>
#include <IKVRObject.h>
#include <KVRMath.h>

inline constexpr IID IID_IKVRGUIControl = {
    0xCFDEAF80, 0x51B4, 0x43BE, {0xB0, 0xD6, 0x29, 0xBD, 0x16, 0x55, 0x18, 0x44}};

struct IKVRGUISkin;
struct IKVRSprite;

// The handler lists of a control; extended sprites use the values 0 to 12. Type 7 has a list
// that nothing fires.
enum ControlEventType : uint32_t {
  CONTROL_EVENT_MOUSE_MOVE = 0,
  CONTROL_EVENT_MOUSE_DOWN = 1,
  CONTROL_EVENT_MOUSE_UP = 2,
  CONTROL_EVENT_MOUSE_PRESS = 3,
  CONTROL_EVENT_MOUSE_ENTER = 4,
  CONTROL_EVENT_MOUSE_LEAVE = 5,
  CONTROL_EVENT_CLICK = 6,
  CONTROL_EVENT_UNUSED = 7,
  CONTROL_EVENT_MOUSE_WHEEL = 8,
  CONTROL_EVENT_KEY_DOWN = 9,
  CONTROL_EVENT_KEY_UP = 10,
  CONTROL_EVENT_KEY_PRESS = 11,
  CONTROL_EVENT_MOVE = 12,
  CONTROL_EVENT_RESIZE = 13,
  CONTROL_EVENT_GOT_FOCUS = 14,
  CONTROL_EVENT_LOST_FOCUS = 15,
  CONTROL_EVENT_DESTROY = 16,
  CONTROL_EVENT_COUNT = 17,
};

// Edges for anchors and resizing; RESIZE_KEEP_CENTRE keeps the centre when the size changes.
enum ControlEdge : int32_t {
  EDGE_LEFT = 1,
  EDGE_TOP = 2,
  EDGE_RIGHT = 4,
  EDGE_BOTTOM = 8,
  RESIZE_KEEP_CENTRE = 16,
};

// A client's handler: receives the input event (its sender is the firing control, see
// IInputEvent::GetSender), a "Destroy" event, or null; handlers must accept null.
typedef void (*ControlHandler)(IEvent* event);

struct IKVRGUIControl : public IKVRObject {
  virtual HRESULT GetParent(IKVRGUIControl** out) = 0;  // E_FAIL without parent
  virtual HRESULT GetChildCount(int32_t* out) = 0;
  // The child must be a registered control without parent; it leaves the top-level list at the
  // GUI manager's next update.
  virtual HRESULT Include(IKVRGUIControl* child) = 0;
  virtual HRESULT Exclude(IKVRGUIControl* child) = 0;
  virtual HRESULT MoveChildToBack(IKVRGUIControl* child) = 0;   // drawn last
  virtual HRESULT MoveChildToFront(IKVRGUIControl* child) = 0;  // drawn first, asked first
  virtual HRESULT AddHandler(uint32_t type, ControlHandler handler) = 0;
  virtual HRESULT RemoveHandler(uint32_t type, ControlHandler handler) = 0;
  virtual HRESULT SetVisible(bool visible) = 0;
  virtual HRESULT SetEnabled(bool enabled) = 0;
  virtual HRESULT SetAnchors(int32_t edges) = 0;
  virtual HRESULT GetAnchors(int32_t* out) = 0;
  virtual HRESULT SetMovable(bool movable) = 0;
  virtual HRESULT SetSkinObject(IKVRGUISkin* skin) = 0;
  virtual HRESULT SetSkin(const char* name) = 0;  // unknown names take "default"
  virtual HRESULT SetFont(const char* name) = 0;  // 1 when no font of that name is loaded
  virtual HRESULT SetWidth(uint32_t width) = 0;
  virtual HRESULT SetHeight(uint32_t height) = 0;
  virtual HRESULT SetPositionXY(int32_t x, int32_t y) = 0;
  virtual HRESULT SetPosition(const KVR_Scenes::Point* position) = 0;
  virtual HRESULT GetRect(KVR_Scenes::Rect* out) = 0;  // screen pixels
  virtual HRESULT GetPosition(KVR_Scenes::Point* out) = 0;
  virtual HRESULT GetAbsolutePosition(KVR_Scenes::Point* out) = 0;
  virtual HRESULT SetMaxSize(const KVR_Scenes::Point* size) = 0;
  virtual HRESULT SetMinSize(const KVR_Scenes::Point* size) = 0;
  // False draws the textured parts; 1 when no part has a texture.
  virtual HRESULT SetUseSkin(bool useSkin) = 0;
  virtual HRESULT SetPartTexture(uint16_t part, const char* texture, int32_t columns, int32_t rows) = 0;
  virtual HRESULT GetPart(uint16_t part, IKVRSprite** out) = 0;
  virtual HRESULT SetAlpha(uint8_t alpha) = 0;
  virtual HRESULT Draw() = 0;
  virtual HRESULT Update(float step) = 0;
  virtual HRESULT OnKeyDown(IKeyEvent* event) = 0;
  virtual HRESULT OnKeyUp(IKeyEvent* event) = 0;
  virtual HRESULT OnKeyPress(IKeyEvent* event) = 0;
  virtual HRESULT OnMouseMove(IMouseEvent* event) = 0;
  virtual HRESULT OnMouseDown(IMouseEvent* event) = 0;
  virtual HRESULT OnMouseUp(IMouseEvent* event) = 0;
  virtual HRESULT OnMousePress(IMouseEvent* event) = 0;
  virtual HRESULT OnMouseWheel(IMouseEvent* event) = 0;
  // Takes the control out of the GUI: E_FAIL while anyone but its creator, the GUI manager's
  // registry and its parent (or the top-level list) holds it. The creator's Release then frees it.
  virtual HRESULT Free() = 0;
};
