// KVRGUIManager: the plugin's single GUI manager behind its singleton (PluginPostInit makes it,
// the factory's destructor destroys it). It creates every control by name and keeps it in its
// registry, keeps the controls without parent in the top-level list (index 0 in front, drawn
// last), holds the focus, owns the skins and the GUI font, and routes the eight input events:
// to the front-most top-level control under the mouse or with the focus, else to the 2D manager
// (mouse-up and mouse-move reach the 2D manager always). Uncounted: AddRef and Release answer 1.
//
// The input subscriptions are static functions that look the instance up, so no event reaches a
// destroyed manager. Every walk over the top-level list runs on a snapshot holding references,
// because handlers may create, free or reorder controls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <IKVRGUIManager.h>

#include "../KVRObject.h"
#include "../Singleton.h"

struct IEvent;

namespace KVR_Scenes {

class CFont;
class KVRGUIControl;
class KVRGUISkin;

class KVRGUIManager : public KVRObjectImpl<IKVRGUIManager, Counting::Uncounted, IID_IKVRGUIManager>,
                      public Singleton<KVRGUIManager> {
 public:
  KVRGUIManager();
  ~KVRGUIManager() override;

  HRESULT Update(float step) override;
  HRESULT Draw() override;
  HRESULT SetFont(const char* fontName) override;
  HRESULT CreateSkin(const char* name, IKVRGUISkin** out) override;
  HRESULT GetSkin(const char* name, IKVRGUISkin** out) override;
  HRESULT CreateWindow(const char* name, const Rect* rect, IKVRGUIWindow** out) override;
  HRESULT GetWindow(const char* name, IKVRGUIWindow** out) override;
  HRESULT CreateButton(const char* name, const Rect* rect, IKVRGUIButton** out) override;
  HRESULT GetButton(const char* name, IKVRGUIButton** out) override;
  HRESULT CreateScrollBar(const char* name, const Rect* rect, int32_t orientation, IKVRGUIScrollBar** out) override;
  HRESULT GetScrollBar(const char* name, IKVRGUIScrollBar** out) override;
  HRESULT CreateListBox(const char* name, const Rect* rect, IKVRGUIListBox** out) override;
  HRESULT GetListBox(const char* name, IKVRGUIListBox** out) override;
  HRESULT CreateCheckBox(const char* name, const Rect* rect, IKVRGUICheckBox** out) override;
  HRESULT GetCheckBox(const char* name, IKVRGUICheckBox** out) override;
  HRESULT CreateProgressBar(const char* name, const Rect* rect, IKVRGUIProgressBar** out) override;
  HRESULT GetProgressBar(const char* name, IKVRGUIProgressBar** out) override;
  HRESULT CreateEdit(const char* name, const Rect* rect, IKVRGUIEdit** out) override;
  HRESULT GetEdit(const char* name, IKVRGUIEdit** out) override;
  HRESULT RemoveControl(const char* name) override;

  // The named skin, else "default", with a new reference.
  KVRGUISkin* GetSkinObject(const char* name);
  // Clears the old focus (its flag too, without LostFocus) and gives it to the control, which
  // comes to the front of the top-level list when it stands there; E_FAIL for null.
  HRESULT SetFocus(KVRGUIControl* control);
  // Index in topLevelControls of the control with this name id, or -1.
  int IndexOfControl(uint32_t id) const;
  // Takes the control with this name id out of the registry, releasing the registry's reference.
  void Unregister(uint32_t id);
  // The front-most top-level control that is hovered (or focused, when that counts), or null.
  KVRGUIControl* FirstTarget(bool focusCounts) const;

  // The input subscriptions: each forwards to the instance, when there is one.
  static void OnInputKeyDown(IEvent* event);
  static void OnInputKeyUp(IEvent* event);
  static void OnInputKeyPress(IEvent* event);
  static void OnInputMouseMove(IEvent* event);
  static void OnInputMouseDown(IEvent* event);
  static void OnInputMouseUp(IEvent* event);
  static void OnInputMousePress(IEvent* event);
  static void OnInputMouseWheel(IEvent* event);

  std::map<std::string, KVRGUISkin*> skins;  // one reference each; "default" always there
  CFont* font = nullptr;                     // the GUI font, one reference
  std::vector<KVRGUIControl*> topLevelControls;
  std::vector<uint32_t> pendingRemovals;
  KVRGUIControl* focus = nullptr;  // one reference
  std::vector<KVRGUIControl*> controls;

 private:
  // Create and Get, shared by the kinds: kind names for the messages, the interface asked for.
  // `extra` goes to the control's constructor between the rectangle and the parent.
  template <class Control, class Interface, class... Extra>
  HRESULT CreateControl(const char* name, const Rect* rect, const char* kind, REFIID iid, Interface** out,
                        Extra... extra);
  template <class Interface>
  HRESULT GetControl(const char* name, const char* kind, REFIID iid, Interface** out);
};

}  // namespace KVR_Scenes
