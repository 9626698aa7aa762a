/*
 * Builds a check box on the shared caption control. UpdateLayout derives five skin shapes from
 * rect: the background and frame over the whole control, the box inset at one end, and the tick
 * inset within the box. It also lays out the sprite part for texture mode and leaves the rest of
 * the width to the caption. checked_ drives both the tick quad and the part's frame. SetEnabled
 * and SetChecked keep that frame consistent with the base's disabled frame. A mouse-up that
 * reaches the box toggles it through SetChecked.
 */
#include "KVRGUICheckBox.h"

#include "../2D/KVRSprite.h"
#include "../module.h"
#include "KVRGUISkin.h"
#include "gui_drawing.h"

namespace KVR_Scenes {

namespace {
// Half a turn in radians, used to mirror the texture when the box is at the right.
constexpr float kHalfTurn = 3.1415927f;
constexpr int32_t kBoxInset = 2;   // between the control's edges and the box
constexpr int32_t kTickInset = 4;  // between the box's edges and the tick
}  // namespace

KVRGUICheckBox::KVRGUICheckBox(const char* name, const Rect* area, KVRGUIControl* parentControl)
    : CaptionedControl(name, area, parentControl, OBJECT_TYPE_GUI_CHECK_BOX) {
  AddPart(name);
  movable = false;
  resizable = false;
  maxSize = Point(1024, 768);
  minSize = Point(100, 100);
  UpdateLayout();
  // The enabled colours are applied after layout, so all five shapes already have positions.
  ApplyColours(true);
}

void* KVRGUICheckBox::FindInterface(REFIID iid) {
  if (iid == IID_IKVRGUICheckBox) return AsCheckBox();
  return KVRGUIControl::FindInterface(iid);
}

// S_OK (0) means checked and 1 means unchecked, so callers compare the result with S_OK rather
// than treating it as a bool.
HRESULT KVRGUICheckBox::IsChecked() { return checked_ ? 0 : 1; }

void KVRGUICheckBox::ShowStateFrame() {
  for (KVRSprite* part : parts) part->SetFrame(checked_ ? 1 : 0);
}

HRESULT KVRGUICheckBox::SetChecked(bool value) {
  // A disabled box refuses the change with 1 and keeps both its state and its frame.
  if (!enabled) return 1;
  checked_ = value;
  ShowStateFrame();
  return S_OK;
}

HRESULT KVRGUICheckBox::SetBoxSide(int32_t side) {
  // Only 1 (box at the left) and 0 (box at the right) are accepted. Layout then reruns, so the
  // box, tick, texture and caption all move.
  if (side != 0 && side != 1) return E_INVALIDARG;
  boxSide_ = side;
  UpdateLayout();
  return S_OK;
}

void KVRGUICheckBox::ApplyColours(bool enabledLook) {
  if (skin == nullptr) return;
  const CheckBoxColours& colours = skin->checkBoxColours;
  // Each ColourPair supplies the enabled or the disabled rgb table for the four vertices of its
  // shape.
  auto set = [enabledLook](const ColourPair& pair) { return enabledLook ? pair.enabled.rgb : pair.disabled.rgb; };
  ApplySkinColours(set(colours.background), backgroundQuad_, 4);
  ApplySkinColours(set(colours.frame), frameLines_, 4);
  ApplySkinColours(set(colours.box), boxQuad_, 4);
  ApplySkinColours(set(colours.boxOutline), boxLines_, 4);
  ApplySkinColours(set(colours.tick), tickQuad_, 4);
}

HRESULT KVRGUICheckBox::SetEnabled(bool value) {
  KVRGUIControl::SetEnabled(value);
  // The base shows frame 0 on enabling; a checked box keeps its checked look.
  if (value) ShowStateFrame();
  ApplyColours(value);
  return S_OK;
}

HRESULT KVRGUICheckBox::SetAlpha(uint8_t value) {
  KVRGUIControl::SetAlpha(value);
  // All five shapes carry alpha per vertex, so each is rewritten besides the base's parts and
  // children.
  for (Vertex2D* shape : {backgroundQuad_, frameLines_, boxQuad_, boxLines_, tickQuad_}) SetVertexAlpha(shape, 4, value);
  caption_.SetAlpha(value);
  return S_OK;
}

HRESULT KVRGUICheckBox::Draw() {
  if (!visible) return S_OK;
  Rect clip;
  GetClipRect(&clip);
  const ::Rect rendererClip = ToClip(clip);
  if (useSkin) {
    DrawQuad(backgroundQuad_, rendererClip);
    DrawOutline(frameLines_, rendererClip);
    DrawQuad(boxQuad_, rendererClip);
    DrawOutline(boxLines_, rendererClip);
    // The tick is the only shape that depends on the checked state.
    if (checked_) DrawQuad(tickQuad_, rendererClip);
  } else {
    for (KVRSprite* part : parts) part->Draw(&clip);
  }
  IRenderer* renderer = g_module.renderer;
  if (renderer != nullptr && font != nullptr && !caption_.Text().empty())
    renderer->DrawText(1, &caption_.Record(font->GetRendererFontPtr()), &rendererClip);
  return KVRGUIControl::Draw();
}

HRESULT KVRGUICheckBox::OnMouseUp(IMouseEvent* event) {
  const HRESULT result = KVRGUIControl::OnMouseUp(event);
  // A hidden check box that still holds the focus is not toggled by releases elsewhere.
  if (!visible) return result;
  // A disabled but visible box gets here because the base returns S_OK. SetChecked then refuses
  // the toggle and returns 1.
  return SetChecked(!checked_);
}

void KVRGUICheckBox::UpdateLayout() {
  KVRGUIControl::UpdateLayout();
  if (!useSkin) {
    const Point size(rect.right - rect.left, rect.bottom - rect.top);
    // Only an enabled box shows its checked frame; a disabled one keeps frame 4 from the base.
    if (enabled) ShowStateFrame();
    for (KVRSprite* part : parts) {
      part->SetSize(size.x, size.y);
      part->SetPositionXY(rect.left, rect.top);
      // The texture has its box at the left end: half a turn about the centre puts it at the right.
      const Point centre(size.x / 2, size.y / 2);
      // With a zero angle the pivot has no effect, so the box stays at the texture's left end.
      if (boxSide_ == 1)
        part->SetRotation(0.0f, &size);
      else
        part->SetRotation(kHalfTurn, &centre);
    }
  }
  SetQuadVertices(backgroundQuad_, &rect);
  SetQuadVertices(frameLines_, &rect);
  // Worked case: rect top 10 and bottom 40 give a box from 12 to 38, so side is 26. A left box
  // spans rect.left + 2 to rect.left + 28. The tick is then inset 4 more on every side, 18 pixels
  // square.
  boxRect_ = Rect(0, rect.top + kBoxInset, 0, rect.bottom - kBoxInset);
  const int32_t side = boxRect_.bottom - boxRect_.top;
  if (boxSide_ == 1) {
    boxRect_.left = rect.left + kBoxInset;
    boxRect_.right = boxRect_.left + side;
  } else {
    boxRect_.right = rect.right - kBoxInset;
    boxRect_.left = boxRect_.right - side;
  }
  SetQuadVertices(boxQuad_, &boxRect_);
  SetQuadVertices(boxLines_, &boxRect_);
  const Rect tick(boxRect_.left + kTickInset, boxRect_.top + kTickInset, boxRect_.right - kTickInset,
                  boxRect_.bottom - kTickInset);
  SetQuadVertices(tickQuad_, &tick);
  PlaceText(rect);
}

void KVRGUICheckBox::PlaceText(Rect area) {
  // The caption area is what remains beside the box: from the box's right edge for a left box, up
  // to its left edge for a right box. The base then applies margin and alignment within it.
  if (boxSide_ == 1)
    area.left = boxRect_.right;
  else
    area.right = boxRect_.left;
  KVRGUIControl::PlaceText(area);
  caption_.MoveTo(textPosition);
}

}  // namespace KVR_Scenes
