/*
 * Holds the GUI's top-level controls, a name registry of every control it creates, the skins and
 * the font, and routes the event system's input to them. The constructor subscribes to the input
 * events and makes the "default" skin, which later font and skin lookups fall back on. The
 * top-level list runs from front to back: Update walks it in that order, Draw walks it in reverse
 * so the front control is drawn last, and SetFocus moves a focused top-level control to the front.
 * Removals are queued by name hash and carried out at the start of the next Update, outside any
 * handler.
 */
#include "KVRGUIManager.h"

#include <algorithm>

#include <CEventSystem.h>
#include <crc32.h>

#include "../2D/Manager2D.h"
#include "../FontManager.h"
#include "../InputSnapshot.h"
#include "../find_helpers.h"
#include "../module.h"
#include "KVRGUIButton.h"
#include "KVRGUICheckBox.h"
#include "KVRGUIControl.h"
#include "KVRGUIEdit.h"
#include "KVRGUIListBox.h"
#include "KVRGUIProgressBar.h"
#include "KVRGUIScrollBar.h"
#include "KVRGUISkin.h"
#include "KVRGUIWindow.h"

namespace KVR_Scenes {

namespace {

// A null name becomes an empty string, so lookups and std::string construction never see null.
std::string OrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Key events and the mouse events that go to the first hovered or focused top-level control go
// to the 2D manager only when there is no such control.
template <class Event>
void RouteToTarget(KVRGUIManager* gui, Event* event, HRESULT (KVRGUIControl::*handler)(Event*),
                   HRESULT (Manager2D::*fallback)(Event*)) {
  // Only the first top-level control in front-to-back order that is hovered or focused gets the
  // event, and the 2D manager gets it only when there is no such control.
  const HeldControl target(gui->FirstTarget(true));
  if (target.get() != nullptr) {
    (target.get()->*handler)(event);
    return;
  }
  if (Manager2D* manager = Manager2D::Existing()) (manager->*fallback)(event);
}

// ReadKeyEvent fills g_inputSnapshot first, and the handlers read their input from there.
void RouteKey(IEvent* event, HRESULT (KVRGUIControl::*handler)(IKeyEvent*), HRESULT (Manager2D::*fallback)(IKeyEvent*)) {
  KVRGUIManager* gui = KVRGUIManager::Existing();
  if (gui == nullptr) return;
  auto* key = static_cast<IKeyEvent*>(event);
  ReadKeyEvent(key);
  RouteToTarget(gui, key, handler, fallback);
}

// Same as RouteKey, for mouse events, through ReadMouseEvent.
void RouteMouse(IEvent* event, HRESULT (KVRGUIControl::*handler)(IMouseEvent*),
                HRESULT (Manager2D::*fallback)(IMouseEvent*)) {
  KVRGUIManager* gui = KVRGUIManager::Existing();
  if (gui == nullptr) return;
  auto* mouse = static_cast<IMouseEvent*>(event);
  ReadMouseEvent(mouse);
  RouteToTarget(gui, mouse, handler, fallback);
}

}  // namespace

// The snapshot is reset before any input can arrive. The "default" skin made here is never erased
// before destruction, and SetFont, CreateSkin and GetSkinObject index it without checking.
KVRGUIManager::KVRGUIManager() : KVRObjectImpl("KVRGUIManager", OBJECT_TYPE_GUI_MANAGER) {
  g_inputSnapshot = InputSnapshot();
  CEventSystem* events = CEventSystem::GetInstance();
  events->Subscribe("input_OnKeyDown", CreateDelegate(&KVRGUIManager::OnInputKeyDown));
  events->Subscribe("input_OnKeyUp", CreateDelegate(&KVRGUIManager::OnInputKeyUp));
  events->Subscribe("input_OnKeyPress", CreateDelegate(&KVRGUIManager::OnInputKeyPress));
  events->Subscribe("input_OnMouseMove", CreateDelegate(&KVRGUIManager::OnInputMouseMove));
  events->Subscribe("input_OnMouseDown", CreateDelegate(&KVRGUIManager::OnInputMouseDown));
  events->Subscribe("input_OnMouseUp", CreateDelegate(&KVRGUIManager::OnInputMouseUp));
  events->Subscribe("input_OnMousePress", CreateDelegate(&KVRGUIManager::OnInputMousePress));
  events->Subscribe("input_OnMouseWheel", CreateDelegate(&KVRGUIManager::OnInputMouseWheel));
  auto* defaultSkin = new KVRGUISkin("default");
  defaultSkin->SetDefaultColours();
  skins["default"] = defaultSkin;
}

// Each list is swapped out before being released, so releases that reach back into the manager see
// empty lists. The top-level list holds the creation reference and the registry holds the extra
// one from CreateControl, so both are released. Focus loses its flag before its reference goes.
KVRGUIManager::~KVRGUIManager() {
  std::vector<KVRGUIControl*> released;
  released.swap(topLevelControls);
  for (KVRGUIControl* control : released) control->Release();
  released.clear();
  released.swap(controls);
  for (KVRGUIControl* control : released) control->Release();
  for (auto& entry : skins) entry.second->Release();
  skins.clear();
  ReleaseAndClear(font);
  pendingRemovals.clear();
  if (focus != nullptr) focus->focused = false;
  ReleaseAndClear(focus);
}

// --- frame ----------------------------------------------------------------------------------

HRESULT KVRGUIManager::Update(float step) {
  // Removals made by the handlers of a removed control's destruction wait for the next update.
  std::vector<uint32_t> removals;
  // Ids that name no top-level control are skipped. A removed control leaves only the top-level
  // list here, with its creation reference; its registry entry is not touched.
  removals.swap(pendingRemovals);
  for (uint32_t id : removals) {
    const int index = IndexOfControl(id);
    if (index < 0) continue;
    KVRGUIControl* control = topLevelControls[index];
    topLevelControls.erase(topLevelControls.begin() + index);
    // A removed control keeps no focus: a stale flag would make it click on every mouse-up.
    if (control == focus) {
      focus->focused = false;
      ReleaseAndClear(focus);
    }
    control->Release();
  }
  // Iterating over a snapshot lets a control's Update add or remove top-level controls without
  // invalidating the loop.
  const ControlSnapshot snapshot(topLevelControls);
  for (KVRGUIControl* control : snapshot) control->Update(step);
  return S_OK;
}

HRESULT KVRGUIManager::Draw() {
  const ControlSnapshot snapshot(topLevelControls);
  // Back to front, so the front control is drawn last and appears on top.
  for (auto control = snapshot.rbegin(); control != snapshot.rend(); ++control) (*control)->Draw();
  return S_OK;
}

// --- skins and font -------------------------------------------------------------------------

HRESULT KVRGUIManager::SetFont(const char* fontName) {
  // An unknown font fails and leaves the current font in place. On success only the default skin
  // follows; skins created earlier keep their font.
  const std::string name = OrEmpty(fontName);
  CFont* found = FontManager::GetInstance()->Get(name);
  if (found == nullptr) return E_FAIL;
  ReleaseAndClear(font);
  font = found;
  skins["default"]->SetFont(name.c_str());
  return S_OK;
}

// A new skin takes the current font and the default skin's colours. An existing skin of the same
// name is released and replaced, and the map keeps the creation reference while the caller gets
// one through QueryInterface.
HRESULT KVRGUIManager::CreateSkin(const char* name, IKVRGUISkin** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  const std::string skinName = OrEmpty(name);
  auto* skin = new KVRGUISkin(skinName.c_str());
  if (font != nullptr) skin->SetFont(font->GetNameString().c_str());
  skin->CopyColoursFrom(*skins["default"]);
  KVRGUISkin*& entry = skins[skinName];
  if (entry != nullptr) entry->Release();
  entry = skin;
  return skin->QueryInterface(IID_IKVRGUISkin, reinterpret_cast<void**>(out));
}

// Unknown names give the default skin. The reference from GetSkinObject is released once
// QueryInterface has given the caller its own.
HRESULT KVRGUIManager::GetSkin(const char* name, IKVRGUISkin** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  KVRGUISkin* skin = GetSkinObject(name);
  const HRESULT result = skin->QueryInterface(IID_IKVRGUISkin, reinterpret_cast<void**>(out));
  skin->Release();
  return result;
}

// Falls back to "default" and returns with one reference added, which the caller must release.
KVRGUISkin* KVRGUIManager::GetSkinObject(const char* name) {
  auto found = skins.find(OrEmpty(name));
  KVRGUISkin* skin = found != skins.end() ? found->second : skins["default"];
  skin->AddRef();
  return skin;
}

// --- controls -------------------------------------------------------------------------------

template <class Control, class Interface, class... Extra>
HRESULT KVRGUIManager::CreateControl(const char* name, const Rect* area, const char* kind, REFIID iid,
                                     Interface** out, Extra... extra) {
  // Names must be unique across the registry. A duplicate logs a warning and returns 1 with *out
  // left null. Every control starts with no parent, is placed at the back of the top-level list,
  // and holds one reference for that list and one for the registry.
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  const std::string controlName = OrEmpty(name);
  if (FindByName(controls, controlName.c_str()) != controls.end()) {
    LogWarning(std::string("KVRGUIManager: ") + kind + " **" + controlName + "** is already added.");
    return 1;
  }
  auto* control = new Control(controlName.c_str(), area, extra..., nullptr);
  topLevelControls.push_back(control);  // the creation reference
  control->AddRef();
  controls.push_back(control);
  return control->QueryInterface(iid, reinterpret_cast<void**>(out));
}

// Looks a name up across the whole registry. Asking for the wrong kind of control returns whatever
// QueryInterface returns for that interface id.
template <class Interface>
HRESULT KVRGUIManager::GetControl(const char* name, const char* kind, REFIID iid, Interface** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  const std::string controlName = OrEmpty(name);
  auto found = FindByName(controls, controlName.c_str());
  if (found == controls.end()) {
    LogWarning(std::string("KVRGUIManager: ") + kind + " **" + controlName + "** doesn't exist.");
    return E_FAIL;
  }
  return (*found)->QueryInterface(iid, reinterpret_cast<void**>(out));
}

HRESULT KVRGUIManager::CreateWindow(const char* name, const Rect* area, IKVRGUIWindow** out) {
  return CreateControl<KVRGUIWindow>(name, area, "window", IID_IKVRGUIWindow, out);
}

HRESULT KVRGUIManager::GetWindow(const char* name, IKVRGUIWindow** out) {
  return GetControl(name, "Window", IID_IKVRGUIWindow, out);
}

HRESULT KVRGUIManager::CreateButton(const char* name, const Rect* area, IKVRGUIButton** out) {
  return CreateControl<KVRGUIButton>(name, area, "button", IID_IKVRGUIButton, out);
}

HRESULT KVRGUIManager::GetButton(const char* name, IKVRGUIButton** out) {
  return GetControl(name, "Button", IID_IKVRGUIButton, out);
}

HRESULT KVRGUIManager::CreateScrollBar(const char* name, const Rect* area, int32_t orientation,
                                       IKVRGUIScrollBar** out) {
  // The orientation is passed to the scroll bar's constructor before the null parent.
  return CreateControl<KVRGUIScrollBar>(name, area, "scrollbar", IID_IKVRGUIScrollBar, out, orientation);
}

HRESULT KVRGUIManager::GetScrollBar(const char* name, IKVRGUIScrollBar** out) {
  return GetControl(name, "Scroll bar", IID_IKVRGUIScrollBar, out);
}

HRESULT KVRGUIManager::CreateEdit(const char* name, const Rect* area, IKVRGUIEdit** out) {
  return CreateControl<KVRGUIEdit>(name, area, "edit", IID_IKVRGUIEdit, out);
}

HRESULT KVRGUIManager::GetEdit(const char* name, IKVRGUIEdit** out) {
  return GetControl(name, "Edit", IID_IKVRGUIEdit, out);
}

HRESULT KVRGUIManager::CreateCheckBox(const char* name, const Rect* area, IKVRGUICheckBox** out) {
  return CreateControl<KVRGUICheckBox>(name, area, "checkbox", IID_IKVRGUICheckBox, out);
}

HRESULT KVRGUIManager::GetCheckBox(const char* name, IKVRGUICheckBox** out) {
  return GetControl(name, "Check box", IID_IKVRGUICheckBox, out);
}

HRESULT KVRGUIManager::CreateProgressBar(const char* name, const Rect* area, IKVRGUIProgressBar** out) {
  return CreateControl<KVRGUIProgressBar>(name, area, "progressbar", IID_IKVRGUIProgressBar, out);
}

HRESULT KVRGUIManager::GetProgressBar(const char* name, IKVRGUIProgressBar** out) {
  return GetControl(name, "Progress bar", IID_IKVRGUIProgressBar, out);
}

HRESULT KVRGUIManager::CreateListBox(const char* name, const Rect* area, IKVRGUIListBox** out) {
  return CreateControl<KVRGUIListBox>(name, area, "listbox", IID_IKVRGUIListBox, out);
}

HRESULT KVRGUIManager::GetListBox(const char* name, IKVRGUIListBox** out) {
  return GetControl(name, "List box", IID_IKVRGUIListBox, out);
}

// Queues the CRC32 of the name and always returns S_OK; an unknown name is dropped silently at the
// next Update.
HRESULT KVRGUIManager::RemoveControl(const char* name) {
  pendingRemovals.push_back(CalcCRC32(OrEmpty(name).c_str()));
  return S_OK;
}

// Drops the registry entry and its reference; an unknown id is ignored.
void KVRGUIManager::Unregister(uint32_t id) {
  auto registered = FindByID(controls, id);
  if (registered == controls.end()) return;
  KVRGUIControl* control = *registered;
  controls.erase(registered);
  control->Release();
}

// Linear scan by id; -1 when the control is not top-level.
int KVRGUIManager::IndexOfControl(uint32_t id) const {
  for (size_t index = 0; index < topLevelControls.size(); ++index)
    if (topLevelControls[index]->GetIDValue() == id) return static_cast<int>(index);
  return -1;
}

// The new control is referenced before the old focus is released, so refocusing the current
// control cannot drop its count to zero. Passing null clears focus and returns E_FAIL. The rotate
// brings a top-level control to the front and keeps the others in order, e.g. index 2 in [A, B, C,
// D] gives [C, A, B, D].
HRESULT KVRGUIManager::SetFocus(KVRGUIControl* control) {
  if (control != nullptr) control->AddRef();
  if (focus != nullptr) {
    focus->focused = false;
    ReleaseAndClear(focus);
  }
  if (control == nullptr) return E_FAIL;
  focus = control;
  control->focused = true;
  if (control->parent == nullptr) {
    const int index = IndexOfControl(control->GetIDValue());
    if (index > 0)
      std::rotate(topLevelControls.begin(), topLevelControls.begin() + index, topLevelControls.begin() + index + 1);
  }
  return S_OK;
}

// Returns the front-most hovered control, or with focusCounts also a focused one.
KVRGUIControl* KVRGUIManager::FirstTarget(bool focusCounts) const {
  for (KVRGUIControl* control : topLevelControls)
    if (control->hovered || (focusCounts && control->focused)) return control;
  return nullptr;
}

// --- input ----------------------------------------------------------------------------------

void KVRGUIManager::OnInputKeyDown(IEvent* event) { RouteKey(event, &KVRGUIControl::OnKeyDown, &Manager2D::OnKeyDown); }

void KVRGUIManager::OnInputKeyUp(IEvent* event) { RouteKey(event, &KVRGUIControl::OnKeyUp, &Manager2D::OnKeyUp); }

void KVRGUIManager::OnInputKeyPress(IEvent* event) {
  RouteKey(event, &KVRGUIControl::OnKeyPress, &Manager2D::OnKeyPress);
}

void KVRGUIManager::OnInputMousePress(IEvent* event) {
  RouteMouse(event, &KVRGUIControl::OnMousePress, &Manager2D::OnMousePress);
}

void KVRGUIManager::OnInputMouseWheel(IEvent* event) {
  RouteMouse(event, &KVRGUIControl::OnMouseWheel, &Manager2D::OnMouseWheel);
}

// Every top-level control gets the move, so each can update its own hover state, and then the 2D
// manager gets it unconditionally.
void KVRGUIManager::OnInputMouseMove(IEvent* event) {
  KVRGUIManager* gui = Existing();
  if (gui == nullptr) return;
  auto* mouse = static_cast<IMouseEvent*>(event);
  ReadMouseEvent(mouse);
  {
    const ControlSnapshot snapshot(gui->topLevelControls);
    for (KVRGUIControl* control : snapshot) control->OnMouseMove(mouse);
  }
  if (Manager2D* manager = Manager2D::Existing()) manager->OnMouseMove(mouse);
}

// Only a hovered control can take a press. A press on no control clears focus before the 2D
// manager gets it.
void KVRGUIManager::OnInputMouseDown(IEvent* event) {
  KVRGUIManager* gui = Existing();
  if (gui == nullptr) return;
  auto* mouse = static_cast<IMouseEvent*>(event);
  ReadMouseEvent(mouse);
  const HeldControl target(gui->FirstTarget(false));
  if (target.get() != nullptr) {
    target.get()->OnMouseDown(mouse);
    return;
  }
  gui->SetFocus(nullptr);
  if (Manager2D* manager = Manager2D::Existing()) manager->OnMouseDown(mouse);
}

// The hovered or focused target gets the release first, and the 2D manager then gets it too.
void KVRGUIManager::OnInputMouseUp(IEvent* event) {
  KVRGUIManager* gui = Existing();
  if (gui == nullptr) return;
  auto* mouse = static_cast<IMouseEvent*>(event);
  ReadMouseEvent(mouse);
  {
    const HeldControl target(gui->FirstTarget(true));
    if (target.get() != nullptr) target.get()->OnMouseUp(mouse);
  }
  if (Manager2D* manager = Manager2D::Existing()) manager->OnMouseUp(mouse);
}

}  // namespace KVR_Scenes
