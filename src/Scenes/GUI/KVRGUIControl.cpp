/*
 * Implements the base GUI control: a reference-counted node in a tree of children. Each control
 * holds a position relative to its parent, an absolute rect derived from it, optional sprite
 * parts, a skin, a font and per-event handler lists. Geometry flows downward: SetPosition or a
 * resize stores the relative position, and UpdateLayout recomputes rect from the parent chain and
 * then re-lays every child. Input reaches a control, passes to hovered children, and then the
 * control fires its own handlers. ControlSnapshot and HeldControl hold references and input holds
 * so handlers may release controls mid-dispatch.
 */
#include "KVRGUIControl.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <CEvent.h>

#include "../2D/KVRSprite.h"
#include "../FontManager.h"
#include "../InputSnapshot.h"
#include "../find_helpers.h"
#include "../handler_lists.h"
#include "../module.h"
#include "KVRGUIManager.h"
#include "KVRGUISkin.h"

namespace KVR_Scenes {

namespace {

// Text placement by edge flags (1 left, 2 top, 4 right, 8 bottom); -1 leaves it unchanged.
constexpr int8_t kPlacementByEdges[16] = {-1, 3, 1, 0, 5, 4, 2, 1, 7, 6, -1, 3, 8, 7, 5, 4};

}  // namespace

::Rect ToClip(const Rect& rect) { return ::Rect{rect.left, rect.top, rect.right, rect.bottom}; }

// Takes a reference and an input hold on each listed control; the destructor gives both back, so a
// loop over the snapshot stays valid while handlers change or release children.
ControlSnapshot::ControlSnapshot(const std::vector<KVRGUIControl*>& controls) : controls_(controls) {
  for (KVRGUIControl* control : controls_) control->HoldForInput();
}

ControlSnapshot::~ControlSnapshot() {
  for (KVRGUIControl* control : controls_) control->UnholdForInput();
}

// The same for a single control, with null allowed.
HeldControl::HeldControl(KVRGUIControl* control) : control_(control) {
  if (control_ != nullptr) control_->HoldForInput();
}

HeldControl::~HeldControl() {
  if (control_ != nullptr) control_->UnholdForInput();
}

// inputHolds_ counts references taken only for dispatch. Free subtracts it before judging how many
// owners remain, and Fire passes it to the handlers.
void KVRGUIControl::HoldForInput() {
  ++inputHolds_;
  AddRef();
}

void KVRGUIControl::UnholdForInput() {
  --inputHolds_;
  Release();
}

KVRGUIControl::KVRGUIControl(const char* name, const Rect* area, KVRGUIControl* parentControl, int32_t type)
    : KVRObject(name, type), parent(parentControl) {
  // The control starts with the manager's "default" skin and that skin's font, taking its own font
  // reference. Without a manager or skin, both stay as initialised.
  if (KVRGUIManager* gui = KVRGUIManager::Existing()) skin = gui->GetSkinObject("default");
  if (skin != nullptr && skin->font != nullptr) {
    font = skin->font;
    font->AddRef();
  }
  rect = area != nullptr ? *area : Rect(0, 0, 0, 0);
  // A rectangle turned inside out is empty, not a huge one.
  if (rect.right < rect.left) rect.right = rect.left;
  if (rect.bottom < rect.top) rect.bottom = rect.top;
  position = Point(rect.left, rect.top);
  // Sizes are compared in 64 bits so a rect near the int range cannot overflow. With maxSize.x
  // 500, a rect 0..800 wide becomes 0..500.
  if (int64_t(rect.right) - rect.left > maxSize.x) rect.right = rect.left + maxSize.x;
  if (int64_t(rect.bottom) - rect.top > maxSize.y) rect.bottom = rect.top + maxSize.y;
}

KVRGUIControl::~KVRGUIControl() {
  // Destroy handlers run first, while children, parts and font are still intact. The event is only
  // created when someone listens.
  CDelegateList1& destroyHandlers = handlers[CONTROL_EVENT_DESTROY];
  if (!destroyHandlers.IsEmpty()) {
    CEvent* event = new CEvent("Destroy");
    destroyHandlers.Invoke(event);
    event->Release();
  }
  // Children kept alive elsewhere (registry, focus) must not point at a dead parent.
  for (KVRGUIControl* child : children) {
    child->parent = nullptr;
    child->Release();
  }
  children.clear();
  // Parts are created by AddPart and owned here, one reference each.
  for (KVRSprite* part : parts) part->Release();
  parts.clear();
  ReleaseAndClear(font);
  ReleaseAndClear(skin);
}

void* KVRGUIControl::FindInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IKVRObject || iid == IID_IKVRGUIControl) return AsControl();
  return nullptr;
}

HRESULT KVRGUIControl::QueryInterface(REFIID iid, void** out) { return HandOutInterface(this, FindInterface(iid), out); }

ULONG KVRGUIControl::AddRef() { return CountUp(); }

ULONG KVRGUIControl::Release() {
  const ULONG count = CountDown();
  // The control deletes itself on the last release, so no owner may touch it after its own
  // Release.
  if (count == 0) delete this;
  return count;
}

KVRSprite* KVRGUIControl::AddPart(const char* name) {
  auto* part = new KVRSprite(name);
  parts.push_back(part);
  return part;
}

void KVRGUIControl::PlacePartsOver(const Rect& area) {
  for (KVRSprite* part : parts) {
    part->SetSize(area.right - area.left, area.bottom - area.top);
    part->SetPositionXY(area.left, area.top);
  }
}

// --- the child tree -------------------------------------------------------------------------

HRESULT KVRGUIControl::GetParent(IKVRGUIControl** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // A top-level control gives E_FAIL with *out null; otherwise the caller receives an added
  // reference.
  if (parent == nullptr) return E_FAIL;
  parent->AddRef();
  *out = parent->AsControl();
  return S_OK;
}

HRESULT KVRGUIControl::GetChildCount(int32_t* out) {
  if (out == nullptr) return E_POINTER;
  *out = static_cast<int32_t>(children.size());
  return S_OK;
}

std::vector<KVRGUIControl*>::iterator KVRGUIControl::FindChild(IKVRGUIControl* child) {
  // Children are matched by object id, so any interface pointer to the same object finds it.
  return FindByID(children, IdOf(child));
}

bool KVRGUIControl::IsSelfOrAncestor(const KVRGUIControl* control) const {
  for (const KVRGUIControl* node = this; node != nullptr; node = node->parent)
    if (node == control) return true;
  return false;
}

// Only a control in the manager's top-level list can become a child. On success it moves from that
// list into children, takes this control's alpha and gets its rect recomputed under the new
// parent. Duplicates, unregistered controls and cycles return 1 with a warning.
HRESULT KVRGUIControl::Include(IKVRGUIControl* child) {
  if (child == nullptr) return E_FAIL;
  if (FindChild(child) != children.end()) {
    LogWarning("Component **" + NameOf(child) + "** is already included in **" + name_ + "** component.");
    return 1;
  }
  KVRGUIManager* gui = KVRGUIManager::Existing();
  const int index = gui != nullptr ? gui->IndexOfControl(IdOf(child)) : -1;
  KVRGUIControl* control = index >= 0 ? gui->topLevelControls[index] : nullptr;
  // A control that already has a parent is on its way out of the top-level list: one parent only.
  if (control == nullptr || control->parent != nullptr) {
    LogWarning("Component **" + NameOf(child) + "** is not registered in KVRGUIManager. Perhaps **release** call missed.");
    return 1;
  }
  // Refusing this control or any of its ancestors keeps the tree acyclic. Including A into its own
  // child B would make every walk up the parent chain loop forever.
  if (IsSelfOrAncestor(control)) {
    LogWarning("Component **" + NameOf(child) + "** contains **" + name_ + "** component and cannot be included in it.");
    return 1;
  }
  control->parent = this;
  control->SetPosition(&control->position);
  control->SetAlpha(alpha);
  // The child list's reference is taken before RemoveControl, whose result becomes Include's
  // result.
  control->AddRef();
  children.push_back(control);
  return gui->RemoveControl(control->GetNameString().c_str());
}

HRESULT KVRGUIControl::Exclude(IKVRGUIControl* child) {
  if (child == nullptr) return E_FAIL;
  auto found = FindChild(child);
  if (found == children.end()) {
    LogWarning("Component **" + NameOf(child) + "** is not included in **" + name_ + "** component to be excluded.");
    return 1;
  }
  KVRGUIControl* control = *found;
  children.erase(found);
  control->parent = nullptr;
  // Exclude does not put the control back into the manager's top-level list. Dropping the child
  // list's reference may delete it.
  control->Release();
  return S_OK;
}

HRESULT KVRGUIControl::MoveChild(IKVRGUIControl* child, bool toBack) {
  if (child == nullptr) return E_FAIL;
  auto found = FindChild(child);
  if (found == children.end()) {
    LogWarning(std::string("Failed to move to ") + (toBack ? "back" : "front") + " component **" + NameOf(child) +
               "** cause it is not included in **" + name_ + "** component.");
    return 1;
  }
  KVRGUIControl* control = *found;
  children.erase(found);
  // Back is the end of children and front is the beginning. Draw paints in vector order, so the
  // back draws last, over the others, while the mouse loops offer earlier children the event
  // first.
  if (toBack)
    children.push_back(control);
  else
    children.insert(children.begin(), control);
  return S_OK;
}

HRESULT KVRGUIControl::MoveChildToBack(IKVRGUIControl* child) { return MoveChild(child, true); }

HRESULT KVRGUIControl::MoveChildToFront(IKVRGUIControl* child) { return MoveChild(child, false); }

// --- handlers -------------------------------------------------------------------------------

HRESULT KVRGUIControl::AddHandler(uint32_t type, ControlHandler handler) {
  // Types at or past CONTROL_EVENT_COUNT are ignored but still return S_OK.
  if (type < CONTROL_EVENT_COUNT) AddHandlerTo(handlers[type], handler);
  return S_OK;
}

HRESULT KVRGUIControl::RemoveHandler(uint32_t type, ControlHandler handler) {
  if (type < CONTROL_EVENT_COUNT) RemoveHandlerFrom(handlers[type], handler);
  return S_OK;
}

void KVRGUIControl::Fire(uint32_t type, IInputEvent* event) {
  InvokeAsSender(handlers[type], event, AsControl(), inputHolds_);
}

// --- state ----------------------------------------------------------------------------------

HRESULT KVRGUIControl::SetVisible(bool value) {
  visible = value;
  // A hidden control cannot stay hovered, so showing it again starts with a fresh MouseEnter.
  // Children take the same value, losing any visibility of their own.
  if (!value) hovered = false;
  for (KVRGUIControl* child : children) child->SetVisible(value);
  return S_OK;
}

HRESULT KVRGUIControl::SetEnabled(bool value) {
  enabled = value;
  // Frame 4 is the disabled look and 0 the normal one for every part; subclasses reapply their own
  // state frame afterwards.
  for (KVRSprite* part : parts) part->SetFrame(value ? 0 : 4);
  for (KVRGUIControl* child : children) child->SetEnabled(value);
  return S_OK;
}

HRESULT KVRGUIControl::SetAnchors(int32_t edges) {
  anchors = edges;
  return S_OK;
}

HRESULT KVRGUIControl::GetAnchors(int32_t* out) {
  if (out == nullptr) return E_POINTER;
  *out = anchors;
  return S_OK;
}

HRESULT KVRGUIControl::SetMovable(bool value) {
  movable = value;
  return S_OK;
}

HRESULT KVRGUIControl::SetSkinObject(IKVRGUISkin* skinObject) {
  auto* object = dynamic_cast<KVRObject*>(skinObject);
  if (object == nullptr) return E_FAIL;
  // The skin is looked up again by the object's name, so the skin the manager holds under that
  // name is the one used.
  return SetSkin(object->GetNameString().c_str());
}

HRESULT KVRGUIControl::SetSkin(const char* name) {
  // Both skin and font are replaced, so a font chosen with SetFont gives way to the new skin's
  // font. OnFontChanged then re-measures, or keeps the old measure when there is no font.
  ReleaseAndClear(skin);
  if (KVRGUIManager* gui = KVRGUIManager::Existing()) skin = gui->GetSkinObject(name);
  ReleaseAndClear(font);
  if (skin != nullptr && skin->font != nullptr) {
    font = skin->font;
    font->AddRef();
  }
  OnFontChanged();
  return S_OK;
}

HRESULT KVRGUIControl::SetFont(const char* name) {
  ReleaseAndClear(font);
  // An unknown name leaves font null and returns 1 without re-measuring, so the old text size
  // stays.
  font = FontManager::GetInstance()->Get(name != nullptr ? name : "");
  if (font == nullptr) return 1;
  OnFontChanged();
  return S_OK;
}

HRESULT KVRGUIControl::SetMaxSize(const Point* size) {
  if (size == nullptr) return E_POINTER;
  maxSize = *size;
  return S_OK;
}

HRESULT KVRGUIControl::SetMinSize(const Point* size) {
  if (size == nullptr) return E_POINTER;
  minSize = *size;
  return S_OK;
}

HRESULT KVRGUIControl::SetUseSkin(bool value) {
  // Either switch needs at least one part whose current frame has a texture. Otherwise it returns
  // 1 and nothing changes, children included.
  const bool textured =
      std::any_of(parts.begin(), parts.end(), [](KVRSprite* part) { return part->GetFrameRecord().texture != nullptr; });
  if (!textured) return 1;
  useSkin = value;
  for (KVRGUIControl* child : children) child->SetUseSkin(value);
  UpdateLayout();
  return S_OK;
}

HRESULT KVRGUIControl::SetPartTexture(uint16_t part, const char* texture, int32_t columns, int32_t rows) {
  // part indexes the parts vector; out of range gives E_FAIL.
  if (part >= parts.size()) return E_FAIL;
  parts[part]->SetTexture(texture, columns, rows);
  UpdateLayout();
  return S_OK;
}

HRESULT KVRGUIControl::GetPart(uint16_t part, IKVRSprite** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (part >= parts.size()) return E_FAIL;
  return parts[part]->QueryInterface(IID_IKVRSprite, reinterpret_cast<void**>(out));
}

HRESULT KVRGUIControl::SetAlpha(uint8_t value) {
  alpha = value;
  // Children get the same alpha, overriding their own.
  for (KVRGUIControl* child : children) child->SetAlpha(value);
  for (KVRSprite* part : parts) part->SetAlpha(value);
  return S_OK;
}

HRESULT KVRGUIControl::Draw() {
  // Children are drawn in vector order, each over the ones before it.
  for (KVRGUIControl* child : children) child->Draw();
  return S_OK;
}

HRESULT KVRGUIControl::Update(float step) {
  (void)step;
  return S_OK;
}

HRESULT KVRGUIControl::Free() {
  KVRGUIManager* gui = KVRGUIManager::Existing();
  // Beyond the three, the GUI's own passing references (input being handed round, the focus)
  // belong to nobody else, and a freed control keeps no focus.
  const bool focus = gui != nullptr && gui->focus == this;
  // Worked case: refCount_ 5 with one input hold and the focus gives 5 - 1 - 1 = 3, and Free goes
  // ahead. A further reference makes it 4, and Free fails with E_FAIL, changing nothing.
  if (refCount_ - inputHolds_ - (focus ? 1 : 0) > 3) {
    LogError("Failed to free GUI control **" + name_ + "**. There is more than 3 references.");
    return E_FAIL;
  }
  // The focus is cleared before the control is detached from its parent or the top-level list.
  if (focus) gui->SetFocus(nullptr);
  // A child leaves through its parent's Exclude; a top-level control leaves the manager's list.
  // Only one of the two applies.
  if (parent != nullptr)
    parent->Exclude(AsControl());
  else if (gui != nullptr && gui->IndexOfControl(id_) >= 0)
    gui->RemoveControl(name_.c_str());
  if (gui != nullptr) gui->Unregister(id_);
  return S_OK;
}

// --- geometry -------------------------------------------------------------------------------

HRESULT KVRGUIControl::SetPositionXY(int32_t x, int32_t y) {
  const Point point(x, y);
  return SetPosition(&point);
}

HRESULT KVRGUIControl::SetPosition(const Point* value) {
  if (value == nullptr) return E_POINTER;
  position = *value;
  // Position is relative to the parent; UpdateLayout turns it into the absolute rect and cascades
  // to the children.
  UpdateLayout();
  return S_OK;
}

HRESULT KVRGUIControl::GetRect(Rect* out) {
  if (out == nullptr) return E_POINTER;
  *out = rect;
  return S_OK;
}

HRESULT KVRGUIControl::GetPosition(Point* out) {
  if (out == nullptr) return E_POINTER;
  *out = position;
  return S_OK;
}

HRESULT KVRGUIControl::GetAbsolutePosition(Point* out) {
  if (out == nullptr) return E_POINTER;
  *out = GetAbsolutePositionValue();
  return S_OK;
}

Point KVRGUIControl::GetAbsolutePositionValue() const {
  Point absolute = position;
  // Worked case: a child at (5,5) in a parent at (100,50), under a top-level control at (10,10),
  // ends at (115,65).
  for (const KVRGUIControl* node = parent; node != nullptr; node = node->parent) absolute.Add(node->position);
  return absolute;
}

// The clip is rect intersected with each ancestor's rect. A control wholly outside gets left >
// right or top > bottom, an empty clip.
void KVRGUIControl::GetClipRect(Rect* out) const {
  *out = rect;
  for (const KVRGUIControl* node = parent; node != nullptr; node = node->parent) {
    out->left = std::max(out->left, node->rect.left);
    out->top = std::max(out->top, node->rect.top);
    out->right = std::min(out->right, node->rect.right);
    out->bottom = std::min(out->bottom, node->rect.bottom);
  }
}

// The corners run top-left, top-right, bottom-right, bottom-left.
void KVRGUIControl::SetQuadVertices(Vertex2D out[4], const Rect* r) {
  out[0].x = r->left, out[0].y = r->top;
  out[1].x = r->right, out[1].y = r->top;
  out[2].x = r->right, out[2].y = r->bottom;
  out[3].x = r->left, out[3].y = r->bottom;
}

// rgb holds one 3-byte colour per vertex. Alpha is the control's alpha at the time of the call.
void KVRGUIControl::ApplySkinColours(const uint8_t rgb[][3], Vertex2D* vertices, int count) const {
  for (int i = 0; i < count; ++i) {
    vertices[i].r = rgb[i][0] / 255.0f;
    vertices[i].g = rgb[i][1] / 255.0f;
    vertices[i].b = rgb[i][2] / 255.0f;
    vertices[i].a = alpha / 255.0f;
  }
}

// Both rect and the cursor are in absolute screen coordinates.
bool KVRGUIControl::HitTest(const Point* p) { return rect.Contains(*p); }

void KVRGUIControl::UpdateLayout() {
  // MoveTo keeps the size. The parent's absolute position already includes every grandparent. Each
  // child then redoes its own layout from its stored position, so a move cascades through the
  // whole subtree.
  rect.MoveTo(position);
  if (parent != nullptr) rect.AddOffset(parent->GetAbsolutePositionValue());
  for (KVRGUIControl* child : children) child->SetPosition(&child->position);
}

HRESULT KVRGUIControl::SetWidth(uint32_t width) {
  Resize(true, width);
  return S_OK;
}

HRESULT KVRGUIControl::SetHeight(uint32_t height) {
  Resize(false, height);
  return S_OK;
}

void KVRGUIControl::Resize(bool horizontal, uint32_t size) {
  const int32_t lowEdge = horizontal ? EDGE_LEFT : EDGE_TOP;
  const int32_t highEdge = horizontal ? EDGE_RIGHT : EDGE_BOTTOM;
  const uint32_t maximum = static_cast<uint32_t>(horizontal ? maxSize.x : maxSize.y);
  const uint32_t minimum = static_cast<uint32_t>(horizontal ? minSize.x : minSize.y);
  // The size is clamped down to the maximum, then up to the minimum, then to INT32_MAX, so a
  // minimum above the maximum wins. With max 500 and min 20, size 800 gives 500 and size 5 gives
  // 20.
  const int32_t wanted = static_cast<int32_t>(std::min(std::max(std::min(size, maximum), minimum), uint32_t(INT32_MAX)));
  int32_t& low = horizontal ? rect.left : rect.top;
  int32_t& high = horizontal ? rect.right : rect.bottom;
  int32_t& offset = horizontal ? position.x : position.y;
  const int32_t old = high - low;
  // Growing from the low edge moves the origin back by the growth. Width 100 to 150 with EDGE_LEFT
  // shifts position.x by -50, so the right edge stays put once UpdateLayout runs.
  if (resizeEdges & lowEdge) {
    offset -= wanted - old;
    high = low + wanted;
  }
  if (resizeEdges & highEdge) high = low + wanted;
  // Keeping the centre splits the change across both sides. 100 to 150 moves the offset back 25,
  // truncated toward zero for odd changes. low is set from the relative offset here, and the final
  // UpdateLayout recomputes it as absolute.
  if (resizeEdges & RESIZE_KEEP_CENTRE) {
    offset -= static_cast<int32_t>((double(wanted) - double(old)) / 2.0);
    low = offset;
    high = low + wanted;
  }
  // change is the size difference actually reached, handed on to children by their anchors.
  const int32_t change = (high - low) - old;
  // A child anchored to both edges of this axis is resized by change. One anchored only to the far
  // edge shifts its relative position by change instead, keeping its distance to that edge. Any
  // other child stays where it is.
  for (KVRGUIControl* child : children) {
    if ((child->anchors & lowEdge) && (child->anchors & highEdge)) {
      const int32_t childSize = horizontal ? child->rect.right - child->rect.left : child->rect.bottom - child->rect.top;
      // A child shrunk past nothing becomes as small as its limits allow, not huge.
      const uint32_t grown = static_cast<uint32_t>(std::max<int64_t>(0, int64_t(childSize) + change));
      // Anchored to both edges it keeps its near edge and stretches to the far one.
      const int32_t childEdges = child->resizeEdges;
      // The child's own resize mode is swapped for the far edge only for this call, then restored.
      child->resizeEdges = highEdge;
      if (horizontal)
        child->SetWidth(grown);
      else
        child->SetHeight(grown);
      child->resizeEdges = childEdges;
      child->SetPosition(&child->position);
    } else if (child->anchors & highEdge) {
      (horizontal ? child->position.x : child->position.y) += change;
    }
  }
  // This lays the control out again, along with every child.
  UpdateLayout();
}

// Worked case: width 30, delta -50, minimum 20, maximum 500. 30 - 50 = -20 is raised to 20. A
// negative minimum is floored at 0 before the unsigned return.
uint32_t KVRGUIControl::DraggedSize(int32_t size, int32_t delta, int32_t minimum, int32_t maximum) {
  int64_t wanted = int64_t(size) + delta;
  wanted = std::min<int64_t>(wanted, maximum);
  wanted = std::max<int64_t>(wanted, minimum);
  return static_cast<uint32_t>(std::max<int64_t>(wanted, 0));
}

// --- text -----------------------------------------------------------------------------------

void KVRGUIControl::AlignText(int32_t edges) {
  // Placements number a 3×3 grid row by row: 0 top-left, 4 centre, 8 bottom-right. Edges 1 (left)
  // give 3, 3 (left and top) give 0, and 12 (right and bottom) give 8. Edges 0 and 10 (top with
  // bottom) keep the current placement.
  if (edges < 0 || edges > 15 || kPlacementByEdges[edges] < 0) return;
  textAlignment = kPlacementByEdges[edges];
}

void KVRGUIControl::PlaceText(Rect area) {
  // A placement outside 0..8 leaves textPosition as it was.
  if (textAlignment < 0 || textAlignment > 8) return;
  const int32_t width = area.right - area.left, height = area.bottom - area.top;
  // Worked case: placement 5 in a 200×40 area at (10,10), with a 60×16 text and margin 4. Column 2
  // and row 1 give x = 10 + 200 - 60 - 4 = 146 and y = 10 + (40 - 16) / 2 = 22. The margin only
  // affects the edge columns and rows.
  const int32_t column = textAlignment % 3, row = textAlignment / 3;
  const int32_t xs[3] = {area.left + textMargin, area.left + (width - textSize.x) / 2,
                         area.left + width - textSize.x - textMargin};
  const int32_t ys[3] = {area.top + textMargin, area.top + (height - textSize.y) / 2,
                         area.top + height - textSize.y - textMargin};
  textPosition = Point(xs[column], ys[row]);
}

// The base has no font-dependent state.
void KVRGUIControl::OnFontChanged() {}

// --- input ----------------------------------------------------------------------------------

HRESULT KVRGUIControl::OnKey(IKeyEvent* event, HRESULT (KVRGUIControl::*handler)(IKeyEvent*), uint32_t type) {
  // A disabled or hidden control swallows keys with S_OK. Otherwise the key goes to each hovered
  // or focused child through the member pointer, which dispatches virtually to the child's
  // override, and then to this control's handlers.
  if (!enabled || !visible) return S_OK;
  const ControlSnapshot kids(children);
  for (KVRGUIControl* child : kids)
    if (child->hovered || child->focused) (child->*handler)(event);
  Fire(type, event);
  return S_OK;
}

HRESULT KVRGUIControl::OnKeyDown(IKeyEvent* event) {
  return OnKey(event, &KVRGUIControl::OnKeyDown, CONTROL_EVENT_KEY_DOWN);
}

HRESULT KVRGUIControl::OnKeyUp(IKeyEvent* event) { return OnKey(event, &KVRGUIControl::OnKeyUp, CONTROL_EVENT_KEY_UP); }

HRESULT KVRGUIControl::OnKeyPress(IKeyEvent* event) {
  return OnKey(event, &KVRGUIControl::OnKeyPress, CONTROL_EVENT_KEY_PRESS);
}

HRESULT KVRGUIControl::OnMouseMove(IMouseEvent* event) {
  // Hover comes from the shared input snapshot, not from the event.
  if (!enabled || !visible) return 1;
  const MouseState& mouse = g_inputSnapshot.mouse;
  const bool wasHovered = hovered;
  const Point cursor(mouse.x, mouse.y);
  if (HitTest(&cursor)) {
    hovered = true;
    if (!wasHovered) Fire(CONTROL_EVENT_MOUSE_ENTER, event);
    Fire(CONTROL_EVENT_MOUSE_MOVE, event);
  } else {
    hovered = false;
    if (wasHovered) Fire(CONTROL_EVENT_MOUSE_LEAVE, event);
  }
  // Moving and resizing follow the frame's dx and dy only while this control is focused and the
  // button is held.
  if (focused && mouse.held) {
    if (moving) {
      const Point moved(position.x + mouse.dx, position.y + mouse.dy);
      SetPosition(&moved);
      Fire(CONTROL_EVENT_MOVE, event);
    }
    if (resizing) {
      // Sizes are worked out signed and within the limits: a fast drag past the opposite edge
      // stops at the minimum instead of wrapping round to the maximum.
      if (resizeEdges & EDGE_LEFT) SetWidth(DraggedSize(rect.right - rect.left, -mouse.dx, minSize.x, maxSize.x));
      if (resizeEdges & EDGE_RIGHT) SetWidth(DraggedSize(rect.right - rect.left, mouse.dx, minSize.x, maxSize.x));
      if (resizeEdges & EDGE_TOP) SetHeight(DraggedSize(rect.bottom - rect.top, -mouse.dy, minSize.y, maxSize.y));
      if (resizeEdges & EDGE_BOTTOM) SetHeight(DraggedSize(rect.bottom - rect.top, mouse.dy, minSize.y, maxSize.y));
      Fire(CONTROL_EVENT_RESIZE, event);
      const ControlSnapshot kids(children);
      for (KVRGUIControl* child : kids) child->Fire(CONTROL_EVENT_RESIZE, event);
    }
  }
  const ControlSnapshot kids(children);
  bool taken = false;
  // The first child that ends up hovered takes the cursor. Later children still hovered are
  // switched off and told MouseLeave without seeing the move, so at most one child is hovered
  // afterwards.
  for (KVRGUIControl* child : kids) {
    if (!taken) {
      child->OnMouseMove(event);
      taken = child->hovered;
    } else if (child->hovered) {
      child->hovered = false;
      child->Fire(CONTROL_EVENT_MOUSE_LEAVE, event);
    }
  }
  return S_OK;
}

HRESULT KVRGUIControl::OnMouseDown(IMouseEvent* event) {
  if (!enabled || !visible) return S_OK;
  KVRGUIManager* gui = KVRGUIManager::Existing();
  // A press on an unfocused control moves the focus here. If the current focus is modal, the press
  // is refused with 1 before any child sees it. The previous focus is held while its LostFocus
  // handlers run.
  if (!focused && gui != nullptr) {
    if (gui->focus != nullptr) {
      if (gui->focus->modal) return 1;
      const HeldControl previous(gui->focus);
      previous.get()->Fire(CONTROL_EVENT_LOST_FOCUS, event);
    }
    gui->SetFocus(this);
    Fire(CONTROL_EVENT_GOT_FOCUS, event);
    // Moving to the front of the parent's children gives this control the first turn in later
    // mouse loops.
    if (parent != nullptr) parent->MoveChildToFront(AsControl());
  }
  {
    const ControlSnapshot kids(children);
    // Only the first hovered child gets the press.
    for (KVRGUIControl* child : kids)
      if (child->hovered) {
        child->OnMouseDown(event);
        break;
      }
  }
  // This is checked again after the children: a control no longer focused starts no drag and fires
  // no MouseDown.
  if (!focused) return S_OK;
  const MouseState& mouse = g_inputSnapshot.mouse;
  if (resizable) {
    resizeEdges = 0;
    // Only the bottom-right corner resizes, with the cursor within 9 pixels of both edges.
    // Anywhere else, a movable control starts moving.
    if (std::abs(int64_t(mouse.x) - rect.right) < 10 && std::abs(int64_t(mouse.y) - rect.bottom) < 10)
      resizeEdges = EDGE_RIGHT | EDGE_BOTTOM;
    if (resizeEdges != 0)
      resizing = true;
    else if (movable)
      moving = true;
  } else if (movable) {
    moving = true;
  }
  Fire(CONTROL_EVENT_MOUSE_DOWN, event);
  return S_OK;
}

HRESULT KVRGUIControl::OnMouseUp(IMouseEvent* event) {
  if (!enabled || !visible) return S_OK;
  moving = false;
  resizing = false;
  // The keep-centre mode is restored for SetWidth and SetHeight calls made outside a drag.
  resizeEdges = RESIZE_KEEP_CENTRE;
  {
    const ControlSnapshot kids(children);
    for (KVRGUIControl* child : kids)
      if (child->hovered) child->OnMouseUp(event);
  }
  // Click fires together with every MouseUp of a focused control; nothing checks that the release
  // happened over it.
  if (focused) {
    Fire(CONTROL_EVENT_MOUSE_UP, event);
    Fire(CONTROL_EVENT_CLICK, event);
  }
  return S_OK;
}

HRESULT KVRGUIControl::OnMousePress(IMouseEvent* event) {
  if (!enabled || !visible || moving || resizing) return S_OK;
  KVRGUIManager* gui = KVRGUIManager::Existing();
  // The press goes to the focused control's list; with no focus there is no one to tell.
  const HeldControl target(gui != nullptr ? gui->focus : nullptr);
  if (target.get() != nullptr) target.get()->Fire(CONTROL_EVENT_MOUSE_PRESS, event);
  return S_OK;
}

HRESULT KVRGUIControl::OnMouseWheel(IMouseEvent* event) {
  // Every hovered child gets the wheel, then this control's handlers fire as well.
  if (!enabled || !visible || moving || resizing) return S_OK;
  {
    const ControlSnapshot kids(children);
    for (KVRGUIControl* child : kids)
      if (child->hovered) child->OnMouseWheel(event);
  }
  Fire(CONTROL_EVENT_MOUSE_WHEEL, event);
  return S_OK;
}

}  // namespace KVR_Scenes
