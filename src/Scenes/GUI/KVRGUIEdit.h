// KVRGUIEdit: a single-line text field. Character keys (DirectInput scan codes, their text from
// the input plugin) insert before the caret up to 256 characters; Backspace, Delete, Left,
// Right, Home and End edit and move; Shift with the caret keys, a Shift-click or a drag selects.
// The caret is a block over the character it stands on, the selection a block over the
// characters from one end to the other, both included; the text scrolls sideways so that the
// caret stays inside the field. Skin mode draws a background, a frame and, while focused, the
// caret (EditColours pairs 0 to 3); texture mode draws its one part.
//
// The caret keys stop on the last character, which Delete never removes (a new field holds one
// space), so typing at the end inserts before it. Every index is kept within the text, whatever
// SetText hands in. Depends on the control base, the font for measuring and the input plugin for the
// key texts and the Shift keys (without it keys and clicks fail and change nothing).
#pragma once

#include <string>
#include <vector>

#include <IKVRGUIEdit.h>

#include "TextedControl.h"

namespace KVR_Scenes {

enum : int32_t { OBJECT_TYPE_GUI_EDIT = 34 };

class KVRGUIEdit : public TextedControl<IKVRGUIEdit> {
 public:
  static constexpr size_t kMaxLength = 256;

  KVRGUIEdit(const char* name, const Rect* rect, KVRGUIControl* parent);

  HRESULT SetText(const char* text) override;
  HRESULT SetTextMargin(int32_t margin) override;

  HRESULT SetEnabled(bool enabled) override;
  HRESULT SetAlpha(uint8_t alpha) override;
  HRESULT Draw() override;
  HRESULT OnKeyDown(IKeyEvent* event) override;
  HRESULT OnMouseMove(IMouseEvent* event) override;
  HRESULT OnMouseDown(IMouseEvent* event) override;
  HRESULT OnMouseUp(IMouseEvent* event) override;

  void UpdateLayout() override;
  // Scrolls the text so that the caret stays inside the field and places the caret block.
  void UpdateCaret();

  IKVRGUIEdit* AsEdit() { return this; }
  const std::string& Text() const { return text_; }
  int32_t Caret() const { return caret_; }
  int32_t Anchor() const { return anchor_; }  // -1 without a selection
  bool Selecting() const { return selecting_; }
  const Rect& CaretRect() const { return caretRect_; }
  int32_t TextX() const { return textX_; }  // the text's left edge: its scroll position

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  // The width of the first i characters, for i from 0 to the text's length (empty without font).
  std::vector<int64_t> PrefixWidths() const;
  // The character the pointer is over (the last one beyond the text's end, the first before it).
  int32_t CaretFromPointer(const std::vector<int64_t>& prefix) const;
  bool ShiftDown() const;
  // Starts a selection at the caret when Shift is down and none is active.
  void StartSelection();
  void EndSelection();
  void Insert(char c);
  // Removes the selected characters (never the last one); the caret goes to the first of them.
  void RemoveSelection();
  void ApplyFieldColours();
  // The text record at the scroll position, on the field's top edge plus the margin.
  void PlaceRecord();

  Vertex2D backgroundQuad_[4] = {};
  Vertex2D frameLines_[4] = {};
  Vertex2D caretQuad_[4] = {};
  Vertex2D caretLines_[4] = {};
  std::string text_;
  Rect caretRect_{0, 0, 0, 0};
  int32_t textX_ = 0;
  int32_t caret_ = 0;
  int32_t anchor_ = -1;
  bool selecting_ = false;
};

}  // namespace KVR_Scenes
