// KVRGUIControl: the base of every GUI control and the implementation of IKVRGUIControl that the
// derived controls share (their interfaces extend IKVRGUIControl virtually and add their own ids
// in FindInterface). It owns the child tree, the handler lists, visibility, enabled state, hover,
// dragging and grip resizing, size limits, anchors, skin and font, textured parts, alpha and the
// placement of a text, and it reacts to the input events the GUI manager hands to it.
//
// References: a control holds one on each child, each part, its skin and its font; its parent
// holds one on it and it holds none on its parent. Handlers may free or release their own control:
// every walk over children runs on a snapshot that holds references.
//
// Depends on the GUI manager (focus, skins, top-level list, registry), the font and texture
// managers, KVRSprite for the parts and the renderer for drawing. Never throws; single-threaded.
#pragma once

#include <vector>

#include <CDelegateList1.h>
#include <IKVRGUIControl.h>
#include <IRenderer.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

class CFont;
class KVRGUISkin;
class KVRSprite;

enum : int32_t {
  OBJECT_TYPE_GUI_CONTROL = 27,
  OBJECT_TYPE_GUI_WINDOW = 28,
  OBJECT_TYPE_GUI_BUTTON = 29,
};

class KVRGUIControl : public virtual IKVRGUIControl, public KVRObject {
 public:
  KVRGUIControl(const char* name, const Rect* rect, KVRGUIControl* parent, int32_t type = OBJECT_TYPE_GUI_CONTROL);
  ~KVRGUIControl() override;

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetName(char* buffer) override { return CopyNameTo(buffer); }
  HRESULT SetName(const char* name) override { return AssignName(name); }
  HRESULT GetID(int* out) override { return WriteID(out); }
  HRESULT GetType(int* out) override { return WriteType(out); }

  HRESULT GetParent(IKVRGUIControl** out) override;
  HRESULT GetChildCount(int32_t* out) override;
  HRESULT Include(IKVRGUIControl* child) override;
  HRESULT Exclude(IKVRGUIControl* child) override;
  HRESULT MoveChildToBack(IKVRGUIControl* child) override;
  HRESULT MoveChildToFront(IKVRGUIControl* child) override;
  HRESULT AddHandler(uint32_t type, ControlHandler handler) override;
  HRESULT RemoveHandler(uint32_t type, ControlHandler handler) override;
  HRESULT SetVisible(bool visible) override;
  HRESULT SetEnabled(bool enabled) override;
  HRESULT SetAnchors(int32_t edges) override;
  HRESULT GetAnchors(int32_t* out) override;
  HRESULT SetMovable(bool movable) override;
  HRESULT SetSkinObject(IKVRGUISkin* skin) override;
  HRESULT SetSkin(const char* name) override;
  HRESULT SetFont(const char* name) override;
  HRESULT SetWidth(uint32_t width) override;
  HRESULT SetHeight(uint32_t height) override;
  HRESULT SetPositionXY(int32_t x, int32_t y) override;
  HRESULT SetPosition(const Point* position) override;
  HRESULT GetRect(Rect* out) override;
  HRESULT GetPosition(Point* out) override;
  HRESULT GetAbsolutePosition(Point* out) override;
  HRESULT SetMaxSize(const Point* size) override;
  HRESULT SetMinSize(const Point* size) override;
  HRESULT SetUseSkin(bool useSkin) override;
  HRESULT SetPartTexture(uint16_t part, const char* texture, int32_t columns, int32_t rows) override;
  HRESULT GetPart(uint16_t part, IKVRSprite** out) override;
  HRESULT SetAlpha(uint8_t alpha) override;
  HRESULT Draw() override;
  HRESULT Update(float step) override;
  HRESULT OnKeyDown(IKeyEvent* event) override;
  HRESULT OnKeyUp(IKeyEvent* event) override;
  HRESULT OnKeyPress(IKeyEvent* event) override;
  HRESULT OnMouseMove(IMouseEvent* event) override;
  HRESULT OnMouseDown(IMouseEvent* event) override;
  HRESULT OnMouseUp(IMouseEvent* event) override;
  HRESULT OnMousePress(IMouseEvent* event) override;
  HRESULT OnMouseWheel(IMouseEvent* event) override;
  HRESULT Free() override;

  // The class's own virtual operations.
  virtual bool HitTest(const Point* p);
  virtual void UpdateLayout();
  virtual void AlignText(int32_t edges);  // ControlEdge flags; other values change nothing
  virtual void PlaceText(Rect area);
  virtual void OnFontChanged();

  IKVRGUIControl* AsControl() { return this; }
  // position plus the parents' absolute positions.
  Point GetAbsolutePositionValue() const;
  // rect, intersected with every ancestor's.
  void GetClipRect(Rect* out) const;
  static void SetQuadVertices(Vertex2D out[4], const Rect* r);
  // Vertex i takes colour i (bytes / 255) and the control's alpha.
  void ApplySkinColours(const uint8_t rgb[][3], Vertex2D* vertices, int count) const;
  // Invokes one handler list with the event, the event's sender set to this control first.
  void Fire(uint32_t type, IInputEvent* event);
  // A reference held while input is handed round, so a handler may free and release its own
  // control; Free does not count these.
  void HoldForInput();
  void UnholdForInput();

  CDelegateList1 handlers[CONTROL_EVENT_COUNT];
  std::vector<KVRGUIControl*> children;
  KVRGUIControl* parent;
  CFont* font = nullptr;
  KVRGUISkin* skin = nullptr;
  bool visible = true;
  bool enabled = true;
  bool focused = false;  // set and cleared by the GUI manager's SetFocus and removals only
  bool hovered = false;
  bool moving = false;
  bool resizing = false;
  bool movable = true;
  bool resizable = true;
  bool modal = false;
  uint8_t alpha = 255;
  bool useSkin = true;
  Point position;
  Rect rect;
  Point minSize{20, 20};
  Point maxSize{1024, 768};
  int32_t resizeEdges = RESIZE_KEEP_CENTRE;
  int32_t anchors = EDGE_LEFT | EDGE_TOP;
  std::vector<KVRSprite*> parts;
  Point textPosition{0, 0};
  Point textSize{0, 0};
  int32_t textAlignment = 3;
  int32_t textMargin = 2;

 protected:
  // The interface pointer answering iid (without a reference), or null.
  virtual void* FindInterface(REFIID iid);
  // A part sprite named like the control, appended to parts.
  KVRSprite* AddPart(const char* name);
  // Texture mode: every part stretched over the area.
  void PlacePartsOver(const Rect& area);
  // The new size along one axis after a grip drag of `delta`, within the limits.
  static uint32_t DraggedSize(int32_t size, int32_t delta, int32_t minimum, int32_t maximum);

 private:
  // The child with this one's name id, or children.end().
  std::vector<KVRGUIControl*>::iterator FindChild(IKVRGUIControl* child);
  bool IsSelfOrAncestor(const KVRGUIControl* control) const;
  HRESULT MoveChild(IKVRGUIControl* child, bool toBack);
  // One axis of SetWidth / SetHeight.
  void Resize(bool horizontal, uint32_t size);
  HRESULT OnKey(IKeyEvent* event, HRESULT (KVRGUIControl::*handler)(IKeyEvent*), uint32_t type);

  int32_t inputHolds_ = 0;
};

// One control held for input while the holder lives (null holds nothing).
class HeldControl {
 public:
  explicit HeldControl(KVRGUIControl* control);
  ~HeldControl();
  HeldControl(const HeldControl&) = delete;
  HeldControl& operator=(const HeldControl&) = delete;
  KVRGUIControl* get() const { return control_; }

 private:
  KVRGUIControl* control_;
};

// The controls as they were at construction, each held for input until the snapshot goes.
class ControlSnapshot {
 public:
  explicit ControlSnapshot(const std::vector<KVRGUIControl*>& controls);
  ~ControlSnapshot();
  ControlSnapshot(const ControlSnapshot&) = delete;
  ControlSnapshot& operator=(const ControlSnapshot&) = delete;
  std::vector<KVRGUIControl*>::const_iterator begin() const { return controls_.begin(); }
  std::vector<KVRGUIControl*>::const_iterator end() const { return controls_.end(); }
  std::vector<KVRGUIControl*>::const_reverse_iterator rbegin() const { return controls_.rbegin(); }
  std::vector<KVRGUIControl*>::const_reverse_iterator rend() const { return controls_.rend(); }

 private:
  std::vector<KVRGUIControl*> controls_;
};

// A GUI rectangle as the renderer's clip (the same numbers; its right and bottom are exclusive).
::Rect ToClip(const Rect& rect);

}  // namespace KVR_Scenes
