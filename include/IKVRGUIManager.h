// The GUI manager: creates and finds the GUI controls by name, keeps the z-ordered list of
// controls without parent (index 0 in front), updates and draws them, owns the skins and the GUI
// font, and hands the input plugin's events to the controls, or to the 2D manager when no control
// is under the mouse or holds the focus. Uncounted: AddRef and Release answer 1.
#pragma once

#include <IKVRGUIButton.h>
#include <IKVRGUISkin.h>
#include <IKVRGUIWindow.h>

inline constexpr IID IID_IKVRGUIManager = {0xCF9BE7CE, 0x7946, 0x441C, {0x86, 0x2F, 0x69, 0x2E, 0x71, 0xE6, 0x3E, 0x51}};

struct IKVRGUIScrollBar;
struct IKVRGUIListBox;
struct IKVRGUICheckBox;
struct IKVRGUIProgressBar;
struct IKVRGUIEdit;

struct IKVRGUIManager : public IKVRObject {
  // Takes out the controls removed since the last update, then updates the top-level ones.
  virtual HRESULT Update(float step) = 0;
  virtual HRESULT Draw() = 0;
  // E_FAIL when no font of that name is loaded; the skin "default" takes it too.
  virtual HRESULT SetFont(const char* fontName) = 0;
  // A copy of "default" with the GUI font; replaces a skin of the same name.
  virtual HRESULT CreateSkin(const char* name, IKVRGUISkin** out) = 0;
  virtual HRESULT GetSkin(const char* name, IKVRGUISkin** out) = 0;  // "default" for unknown names
  // Create: 1 and a null out when a control of that name exists (any kind); the new control
  // stands behind the existing top-level ones. Get: E_FAIL for a missing name, E_NOINTERFACE
  // for a control of another kind. Both hand out a new reference.
  virtual HRESULT CreateWindow(const char* name, const KVR_Scenes::Rect* rect, IKVRGUIWindow** out) = 0;
  virtual HRESULT GetWindow(const char* name, IKVRGUIWindow** out) = 0;
  virtual HRESULT CreateButton(const char* name, const KVR_Scenes::Rect* rect, IKVRGUIButton** out) = 0;
  virtual HRESULT GetButton(const char* name, IKVRGUIButton** out) = 0;
  // Orientation 1 vertical, 0 horizontal.
  virtual HRESULT CreateScrollBar(const char* name, const KVR_Scenes::Rect* rect, int32_t orientation,
                                  IKVRGUIScrollBar** out) = 0;
  virtual HRESULT GetScrollBar(const char* name, IKVRGUIScrollBar** out) = 0;
  virtual HRESULT CreateListBox(const char* name, const KVR_Scenes::Rect* rect, IKVRGUIListBox** out) = 0;
  virtual HRESULT GetListBox(const char* name, IKVRGUIListBox** out) = 0;
  virtual HRESULT CreateCheckBox(const char* name, const KVR_Scenes::Rect* rect, IKVRGUICheckBox** out) = 0;
  virtual HRESULT GetCheckBox(const char* name, IKVRGUICheckBox** out) = 0;
  virtual HRESULT CreateProgressBar(const char* name, const KVR_Scenes::Rect* rect, IKVRGUIProgressBar** out) = 0;
  virtual HRESULT GetProgressBar(const char* name, IKVRGUIProgressBar** out) = 0;
  virtual HRESULT CreateEdit(const char* name, const KVR_Scenes::Rect* rect, IKVRGUIEdit** out) = 0;
  virtual HRESULT GetEdit(const char* name, IKVRGUIEdit** out) = 0;
  // The top-level control of that name leaves the list at the next update.
  virtual HRESULT RemoveControl(const char* name) = 0;
};
