// KVRGUISkin: a named set of control colours and a font. The controls of this module read the
// sections and the font directly; the interface only writes them. Made by the GUI manager only.
#pragma once

#include <IKVRGUISkin.h>

#include "../KVRObject.h"

namespace KVR_Scenes {

class CFont;

enum : int32_t { OBJECT_TYPE_GUI_SKIN = 36 };

class KVRGUISkin : public KVRObjectImpl<IKVRGUISkin, Counting::Counted, IID_IKVRGUISkin> {
 public:
  // The colour sections start unset: the GUI manager fills them.
  explicit KVRGUISkin(const char* name);
  ~KVRGUISkin() override;

  HRESULT SetName(const char* name) override;  // a skin keeps its name
  HRESULT SetWindowColours(const WindowColours* colours) override;
  HRESULT SetButtonColours(const ButtonColours* colours) override;
  HRESULT SetScrollBarColours(const ScrollBarColours* colours) override;
  HRESULT SetListBoxColours(const ListBoxColours* colours) override;
  HRESULT SetCheckBoxColours(const CheckBoxColours* colours) override;
  HRESULT SetProgressBarColours(const ProgressBarColours* colours) override;
  HRESULT SetEditColours(const EditColours* colours) override;
  HRESULT SetFont(const char* fontName) override;

  // The built-in colours of the skin "default".
  void SetDefaultColours();
  // The seven sections of another skin.
  void CopyColoursFrom(const KVRGUISkin& other);

  WindowColours windowColours = {};
  ButtonColours buttonColours = {};
  ScrollBarColours scrollBarColours = {};
  ListBoxColours listBoxColours = {};
  CheckBoxColours checkBoxColours = {};
  ProgressBarColours progressBarColours = {};
  EditColours editColours = {};
  CFont* font = nullptr;  // one reference, or null
};

}  // namespace KVR_Scenes
