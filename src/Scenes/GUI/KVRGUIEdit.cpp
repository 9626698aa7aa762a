/*
 * Implements the single-line text field. Key and mouse handlers change the text, the caret index
 * and the selection anchor. UpdateCaret then turns those indices into a scroll position and a
 * caret block, using per-character prefix widths from the font. The key, the pointer position and
 * the Shift flags are read from the shared input snapshot; OnMouseDown rewrites the Shift flags
 * from the input plugin, so later ShiftDown calls see them. The key handler hands the edited text
 * to the text record that Draw renders.
 */
#include "KVRGUIEdit.h"

#include <algorithm>
#include <cstdint>

#include "../2D/KVRSprite.h"
#include "../InputSnapshot.h"
#include "../Resources/FontRes.h"
#include "../module.h"
#include "../string_utils.h"
#include "KVRGUISkin.h"
#include "gui_drawing.h"
#include "gui_geometry.h"
#include "scan_codes.h"

namespace KVR_Scenes {

namespace {

// The keys that type a character: 1 to 0, minus, equals; Q to P and the brackets; A to L,
// semicolon, apostrophe, grave; backslash, Z to M, comma, period, slash.
bool TypesCharacter(uint32_t key) {
  return (key >= 2 && key <= 13) || (key >= 16 && key <= 27) || (key >= 30 && key <= 41) || (key >= 43 && key <= 53);
}

}  // namespace

KVRGUIEdit::KVRGUIEdit(const char* name, const Rect* area, KVRGUIControl* parentControl)
    : TextedControl(name, area, parentControl, OBJECT_TYPE_GUI_EDIT) {
  // The one part serves texture mode; skin mode draws the vertex shapes instead.
  AddPart(name);
  movable = false;
  resizable = false;
  maxSize = Point(1024, 768);
  minSize = Point(100, 100);
  textMargin = 2;
  // A new field holds one space, so the caret keys and Delete, which stop on the last character,
  // have a character to stop on.
  text_ = " ";
  textRecord_.SetText(text_.c_str());
  UpdateLayout();
  ApplyFieldColours();
  if (skin != nullptr) {
    // The caret takes its enabled colours once, here; ApplyFieldColours, which SetEnabled calls,
    // never touches them.
    ApplySkinColours(skin->editColours.caret.enabled.rgb, caretQuad_, 4);
    ApplySkinColours(skin->editColours.caretOutline.enabled.rgb, caretLines_, 4);
  }
  // Set after ApplySkinColours, which writes the control's alpha into each vertex, so the caret
  // block stays see-through; SetAlpha leaves the caret shapes alone.
  for (Vertex2D& corner : caretQuad_) corner.a = 0.2f;
}

void* KVRGUIEdit::FindInterface(REFIID iid) {
  if (iid == IID_IKVRGUIEdit) return AsEdit();
  return KVRGUIControl::FindInterface(iid);
}

// --- its own operations ---------------------------------------------------------------------

HRESULT KVRGUIEdit::SetText(const char* text) {
  // A null text becomes empty. The caret and anchor are clamped to the new length: caret 9 with
  // the text "abc" becomes 3. The caret block and the scroll wait for the next UpdateCaret.
  text_ = text != nullptr ? text : "";
  textRecord_.SetText(text_.c_str());
  const int32_t length = static_cast<int32_t>(std::min<size_t>(text_.size(), INT32_MAX));
  caret_ = std::min(caret_, length);
  if (anchor_ > length) anchor_ = length;
  return S_OK;
}

HRESULT KVRGUIEdit::SetTextMargin(int32_t margin) {
  textMargin = margin;
  // The scroll goes back to the unscrolled start; the caret block keeps its old place until the
  // next UpdateCaret.
  textX_ = Saturate(int64_t(rect.left) + margin);
  PlaceRecord();
  return S_OK;
}

// --- looks ----------------------------------------------------------------------------------

void KVRGUIEdit::ApplyFieldColours() {
  if (skin == nullptr) return;
  const EditColours& colours = skin->editColours;
  // The enabled or disabled colour pair is used, by the current state, for both the background
  // quad and the frame lines.
  ApplySkinColours((enabled ? colours.background.enabled : colours.background.disabled).rgb, backgroundQuad_, 4);
  ApplySkinColours((enabled ? colours.frame.enabled : colours.frame.disabled).rgb, frameLines_, 4);
}

HRESULT KVRGUIEdit::SetEnabled(bool value) {
  KVRGUIControl::SetEnabled(value);
  ApplyFieldColours();
  return S_OK;
}

HRESULT KVRGUIEdit::SetAlpha(uint8_t value) {
  KVRGUIControl::SetAlpha(value);
  SetVertexAlpha(backgroundQuad_, 4, value);
  SetVertexAlpha(frameLines_, 4, value);
  return S_OK;
}

// Draw order is background and frame (or the part), then the text, then, while focused, the caret
// over the text, then the base Draw. All of it is clipped to the rect intersected with the
// ancestors' rects.
HRESULT KVRGUIEdit::Draw() {
  if (!visible) return S_OK;
  Rect clip;
  GetClipRect(&clip);
  const ::Rect rendererClip = ToClip(clip);
  if (useSkin) {
    DrawQuad(backgroundQuad_, rendererClip);
    DrawOutline(frameLines_, rendererClip);
  } else {
    for (KVRSprite* part : parts) part->Draw(&clip);
  }
  IRenderer* renderer = g_module.renderer;
  // Text needs both a renderer and a font; PlaceRecord has already put the record at the scroll
  // position.
  if (renderer != nullptr && font != nullptr && !text_.empty())
    renderer->DrawText(1, &textRecord_.Record(font->GetRendererFontPtr()), &rendererClip);
  if (focused) {
    DrawQuad(caretQuad_, rendererClip);
    DrawOutline(caretLines_, rendererClip);
  }
  return KVRGUIControl::Draw();
}

// --- layout and caret -----------------------------------------------------------------------

void KVRGUIEdit::UpdateLayout() {
  KVRGUIControl::UpdateLayout();
  if (useSkin) {
    SetQuadVertices(backgroundQuad_, &rect);
    SetQuadVertices(frameLines_, &rect);
  } else {
    PlacePartsOver(rect);
  }
  // Each layout resets the scroll to the unscrolled start; UpdateCaret then scrolls again only as
  // far as the caret needs.
  textX_ = Saturate(int64_t(rect.left) + textMargin);
  PlaceRecord();
  UpdateCaret();
}

void KVRGUIEdit::PlaceRecord() { textRecord_.MoveTo(Point(textX_, Saturate(int64_t(rect.top) + textMargin))); }

// Example: the text "ab" with glyphs 7 and 8 wide gives {0, 7, 15}. Without a font only {0} comes
// back, and a negative glyph width counts as 0.
std::vector<int64_t> KVRGUIEdit::PrefixWidths() const {
  std::vector<int64_t> prefix(1, 0);
  if (font == nullptr) return prefix;
  prefix.reserve(text_.size() + 1);
  // A text's width is the sum of its glyphs' widths: one pass over the characters gives every
  // prefix, however long the text.
  for (char c : text_) {
    const char one[2] = {c, '\0'};
    int width = 0, height = 0;
    font->MeasureText(one, &width, &height);
    prefix.push_back(prefix.back() + std::max(width, 0));
  }
  return prefix;
}

// Example: a field from 0 to 100, margin 2, textX_ 2, glyphs 10 wide, 20 characters, caret 15. The
// caret's right edge, 2 + 160 = 162, passes 98, so x becomes 2 - 64 = -62 and the block covers 88
// to 98. The left edge is checked first, so a glyph wider than the field is held at the right.
void KVRGUIEdit::UpdateCaret() {
  if (font == nullptr) return;
  const std::vector<int64_t> prefix = PrefixWidths();
  const int64_t length = static_cast<int64_t>(text_.size());
  // SetText can leave the caret at the text's length, one past the last character; there the block
  // is zero wide.
  const int64_t caret = std::min<int64_t>(std::max(caret_, 0), length);
  const int64_t low = int64_t(rect.left) + textMargin, high = int64_t(rect.right) - textMargin;
  int64_t x = textX_;
  const int64_t x0 = x + prefix[caret];
  if (x0 < low) x += low - x0;
  const int64_t x1 = x + prefix[std::min(caret + 1, length)];
  if (x1 > high) x += high - x1;
  int64_t first = caret, last = caret;
  // With a selection the block spans from the lower to the higher of anchor and caret, both
  // characters included.
  if (selecting_ && anchor_ >= 0) {
    first = std::min<int64_t>(std::min<int64_t>(anchor_, caret), length);
    last = std::min<int64_t>(std::max<int64_t>(anchor_, caret), length);
  }
  const int64_t left = x + prefix[first];
  const int64_t width = prefix[std::min(last + 1, length)] - prefix[first];
  textX_ = Saturate(x);
  caretRect_ = Rect(Saturate(left), Saturate(int64_t(rect.top) + textMargin), Saturate(left + width),
                    Saturate(int64_t(rect.bottom) - textMargin));
  SetQuadVertices(caretQuad_, &caretRect_);
  SetQuadVertices(caretLines_, &caretRect_);
  PlaceRecord();
}

// Walks the prefix widths until one reaches the pointer's distance from the text's left edge, then
// returns the character before that boundary. With glyphs 10 wide, distance 25 stops at index 3
// (width 30) and returns 2. Distance 10 returns 0, so a boundary picks the left character. Running
// out of text gives the last character, and an empty text gives 0.
int32_t KVRGUIEdit::CaretFromPointer(const std::vector<int64_t>& prefix) const {
  const int64_t length = static_cast<int64_t>(text_.size());
  const int64_t distance = int64_t(g_inputSnapshot.mouse.x) - textX_;
  // Left of the text's start the caret goes to its first character.
  if (distance <= 0) return 0;
  int64_t index = 0, width = 0;
  while (width < distance) {
    ++index;
    if (index >= length) break;
    width = prefix[index];
  }
  return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(index - 1, 0), INT32_MAX));
}

// --- editing --------------------------------------------------------------------------------

bool KVRGUIEdit::ShiftDown() const { return g_inputSnapshot.leftShift || g_inputSnapshot.rightShift; }

void KVRGUIEdit::StartSelection() {
  // The anchor is the caret before the key moves it; a selection already under way keeps its
  // anchor.
  if (selecting_ || !ShiftDown()) return;
  anchor_ = caret_;
  selecting_ = true;
}

void KVRGUIEdit::EndSelection() {
  selecting_ = false;
  anchor_ = -1;
}

void KVRGUIEdit::Insert(char c) {
  // The caret has been clamped into the text by OnKeyDown; it moves past the new character.
  text_.insert(static_cast<size_t>(caret_), 1, c);
  ++caret_;
}

// Called only with a selection active, so the anchor is not -1. Example: text "abc " (length 4),
// anchor 1, caret 3. last becomes min(3, 2) = 2, "bc" goes, and the text is "a " with the caret at
// 1. A selection over the last character alone removes nothing.
void KVRGUIEdit::RemoveSelection() {
  const int64_t length = static_cast<int64_t>(text_.size());
  const int64_t first = std::min<int64_t>(std::min(anchor_, caret_), length);
  // The last character stays, as it does for Delete: typing at the end goes before it.
  const int64_t last = std::min<int64_t>(std::max(anchor_, caret_), length - 2);
  if (first <= last) text_.erase(static_cast<size_t>(first), static_cast<size_t>(last - first + 1));
  caret_ = static_cast<int32_t>(first);
  EndSelection();
}

// Returns 1 and changes nothing unless the field is enabled, visible and focused. The key comes
// from the input snapshot, not from the event, and the base handler runs before the edit.
HRESULT KVRGUIEdit::OnKeyDown(IKeyEvent* event) {
  // A hidden field takes no typing, even while it keeps the focus.
  if (!enabled || !visible || !focused) return 1;
  IInputSystem* input = g_module.input;
  if (input == nullptr) return E_FAIL;
  KVRGUIControl::OnKeyDown(event);
  const uint32_t key = g_inputSnapshot.key;
  const int32_t length = static_cast<int32_t>(std::min<size_t>(text_.size(), INT32_MAX));
  const bool selection = selecting_ && anchor_ >= 0;
  // Keeps the insert and erase indices inside the text, whatever SetText left.
  caret_ = std::min(std::max(caret_, 0), length);
  if (TypesCharacter(key)) {
    const char* typed = nullptr;
    // The length limit holds here only. A failed or empty key text from the plugin types nothing.
    if (text_.size() < kMaxLength && SUCCEEDED(input->GetKeyText(key, &typed)) && typed != nullptr &&
        typed[0] != '\0') {
      // One key, one character: a key text longer than that types its first character only.
      std::string character(1, typed[0]);
      // Caps Lock or Shift gives upper case, and both together still do; otherwise the character
      // is lower case.
      if (g_inputSnapshot.capsLock || ShiftDown())
        ToUpper(character);
      else
        ToLower(character);
      Insert(character[0]);
    }
  } else {
    switch (key) {
      case KEY_BACKSPACE:
        if (selection)
          RemoveSelection();
        else if (caret_ > 0)
          text_.erase(static_cast<size_t>(--caret_), 1);
        break;
      // Example: with "ab ", the caret on 'b' (1) removes 'b', and the caret on the final space
      // (2) removes nothing.
      case KEY_DELETE:
        if (selection)
          RemoveSelection();
        else if (caret_ < length - 1)
          text_.erase(static_cast<size_t>(caret_), 1);
        break;
      case KEY_SPACE:  // the length limit is for character keys only
        Insert(' ');
        break;
      case KEY_LEFT:
        // The selection starts before the move, anchored where the caret was, so Shift+Left from 3
        // selects 2 and 3.
        StartSelection();
        if (caret_ > 0) --caret_;
        break;
      case KEY_RIGHT:
        StartSelection();
        if (caret_ < length - 1) ++caret_;
        break;
      case KEY_HOME:
        StartSelection();
        caret_ = 0;
        break;
      case KEY_END:
        StartSelection();
        // This is the last character, or 0 for an empty text.
        caret_ = std::max(length - 1, 0);
        break;
      default:
        break;
    }
  }
  // Without Shift any selection ends after the key, so Shift held with the caret keys keeps
  // extending it and any plain key drops it.
  if (!ShiftDown()) EndSelection();
  // Erasing can leave the anchor past the end of the shorter text.
  if (anchor_ > static_cast<int64_t>(text_.size())) anchor_ = static_cast<int32_t>(text_.size());
  UpdateCaret();
  // The text record takes the edited text after UpdateCaret has placed it.
  textRecord_.SetText(text_.c_str());
  return S_OK;
}

// --- the mouse ------------------------------------------------------------------------------

HRESULT KVRGUIEdit::OnMouseDown(IMouseEvent* event) {
  const HRESULT result = KVRGUIControl::OnMouseDown(event);
  // The base handler has already run and its result is returned; the field's own work also needs
  // the button held.
  if (!enabled || !visible || !focused || !g_inputSnapshot.mouse.held) return 1;
  if (font == nullptr) return E_FAIL;
  IInputSystem* input = g_module.input;
  if (input == nullptr) return E_FAIL;
  bool left = false, right = false;
  // The Shift state is read from the plugin here and stored in the snapshot, where ShiftDown finds
  // it.
  input->IsKeyDown(KEY_LEFT_SHIFT, &left);
  input->IsKeyDown(KEY_RIGHT_SHIFT, &right);
  g_inputSnapshot.leftShift = left ? 1 : 0;
  g_inputSnapshot.rightShift = right ? 1 : 0;
  // A Shift-click keeps an existing anchor or anchors at the old caret, so the click extends a
  // selection; a plain click drops it.
  if (left || right) {
    if (!selecting_) {
      selecting_ = true;
      anchor_ = caret_;
    }
  } else {
    EndSelection();
  }
  caret_ = CaretFromPointer(PrefixWidths());
  UpdateCaret();
  return result;
}

HRESULT KVRGUIEdit::OnMouseMove(IMouseEvent* event) {
  const HRESULT result = KVRGUIControl::OnMouseMove(event);
  if (!enabled || !visible || !focused) return 1;
  if (font == nullptr) return E_FAIL;
  // Without the button held, a move only reaches the base handler.
  if (!g_inputSnapshot.mouse.held) return result;
  // A drag anchors at the caret that the mouse-down placed and extends to the character under the
  // pointer.
  if (!selecting_) {
    anchor_ = caret_;
    selecting_ = true;
  }
  caret_ = CaretFromPointer(PrefixWidths());
  UpdateCaret();
  return result;
}

HRESULT KVRGUIEdit::OnMouseUp(IMouseEvent* event) {
  const HRESULT result = KVRGUIControl::OnMouseUp(event);
  if (!enabled || !visible || !focused) return 1;
  // With Shift down the selection survives the release, ready for a later Shift-click or
  // Shift-key.
  if (!ShiftDown()) {
    EndSelection();
    // The block shrinks back to the caret, so what is shown is what the keys act on.
    UpdateCaret();
  }
  return result;
}

}  // namespace KVR_Scenes
