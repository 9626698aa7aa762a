/*
 * Builds a button on the shared caption control. Its body is either two skin quads, a filled body
 * and an outlined border, coloured from a ButtonColours state set, or the frames of its sprite
 * part. Mouse enter and leave handlers and the mouse-down and mouse-up overrides switch the look
 * through ShowLook, and enabling picks set 0 or 1. Each layout rebuilds the quads or the part from
 * rect and then re-places the caption.
 */
#include "KVRGUIButton.h"

#include "../2D/KVRSprite.h"
#include "../module.h"
#include "KVRGUISkin.h"
#include "gui_drawing.h"

namespace KVR_Scenes {

KVRGUIButton::KVRGUIButton(const char* name, const Rect* area, KVRGUIControl* parentControl)
    : CaptionedControl(name, area, parentControl, OBJECT_TYPE_GUI_BUTTON) {
  AddPart(name);
  maxSize = Point(500, 500);
  minSize = Point(20, 20);
  movable = false;
  resizable = false;
  handlers[CONTROL_EVENT_MOUSE_ENTER].Add(CreateDelegate(this, &KVRGUIButton::OnMouseEnterLook));
  handlers[CONTROL_EVENT_MOUSE_LEAVE].Add(CreateDelegate(this, &KVRGUIButton::OnMouseLeaveLook));
  // Placement 4 is the middle column of the middle row (4 % 3 = 1, 4 / 3 = 1), so the caption is
  // centred.
  textAlignment = 4;
  // Layout comes first so the vertices have positions before the normal-state colours are written.
  UpdateLayout();
  ApplyStateColours(0);
}

void* KVRGUIButton::FindInterface(REFIID iid) {
  if (iid == IID_IKVRGUIButton) return AsButton();
  return KVRGUIControl::FindInterface(iid);
}

void KVRGUIButton::ApplyStateColours(int set) {
  // Without a skin the vertex colours stay as they are.
  if (skin == nullptr) return;
  ApplySkinColours(skin->buttonColours.body.sets[set].rgb, bodyVertices_, 4);
  ApplySkinColours(skin->buttonColours.border.sets[set].rgb, borderVertices_, 4);
}

void KVRGUIButton::ShowLook(Look look) {
  static const int kStateSet[] = {0, 2, 3, 4};  // skin sets of normal, hovered, pressed, released
  static const int kFrame[] = {0, 1, 2, 3};
  // Look's values 0..3 index both tables. The disabled look (set 1, frame 4) is reached only
  // through SetEnabled and the base.
  const int index = static_cast<int>(look);
  if (useSkin)
    ApplyStateColours(kStateSet[index]);
  else
    for (KVRSprite* part : parts) part->SetFrame(kFrame[index]);
}

void KVRGUIButton::OnMouseEnterLook(IEvent* event) {
  (void)event;
  ShowLook(Look::Hovered);
}

void KVRGUIButton::OnMouseLeaveLook(IEvent* event) {
  (void)event;
  ShowLook(Look::Normal);
}

HRESULT KVRGUIButton::SetEnabled(bool value) {
  KVRGUIControl::SetEnabled(value);
  ApplyStateColours(value ? 0 : 1);
  return S_OK;
}

HRESULT KVRGUIButton::SetAlpha(uint8_t value) {
  KVRGUIControl::SetAlpha(value);
  // The body and border carry their alpha per vertex, so they are rewritten here as well as the
  // base's parts and children.
  SetVertexAlpha(bodyVertices_, 4, value);
  SetVertexAlpha(borderVertices_, 4, value);
  caption_.SetAlpha(value);
  return S_OK;
}

HRESULT KVRGUIButton::Draw() {
  if (!visible) return S_OK;
  Rect clip;
  GetClipRect(&clip);
  const ::Rect rendererClip = ToClip(clip);
  IRenderer* renderer = g_module.renderer;
  if (useSkin) {
    DrawQuad(bodyVertices_, rendererClip);
    DrawOutline(borderVertices_, rendererClip);
  } else {
    for (KVRSprite* part : parts) part->Draw(&clip);
  }
  // The caption needs a renderer, a font and non-empty text. It is clipped like the body and drawn
  // before the base draws the children over it.
  if (renderer != nullptr && font != nullptr && !caption_.Text().empty())
    renderer->DrawText(1, &caption_.Record(font->GetRendererFontPtr()), &rendererClip);
  return KVRGUIControl::Draw();
}

HRESULT KVRGUIButton::OnMouseMove(IMouseEvent* event) {
  const HRESULT result = KVRGUIControl::OnMouseMove(event);
  // A disabled button reports 1 whatever the base returned.
  return enabled ? result : 1;
}

HRESULT KVRGUIButton::OnMouseDown(IMouseEvent* event) {
  const HRESULT result = KVRGUIControl::OnMouseDown(event);
  // The pressed look is shown only after the base has handled focus and the children.
  if (enabled && visible) ShowLook(Look::Pressed);
  return result;
}

HRESULT KVRGUIButton::OnMouseUp(IMouseEvent* event) {
  const HRESULT result = KVRGUIControl::OnMouseUp(event);
  // A disabled button shows no released look and returns 1.
  if (!enabled) return 1;
  ShowLook(Look::Released);
  return result;
}

void KVRGUIButton::UpdateLayout() {
  KVRGUIControl::UpdateLayout();
  if (useSkin) {
    SetQuadVertices(bodyVertices_, &rect);
    SetQuadVertices(borderVertices_, &rect);
  } else {
    PlacePartsOver(rect);
  }
  // The caption's area is the whole button rect.
  PlaceText(rect);
}

void KVRGUIButton::PlaceText(Rect area) {
  KVRGUIControl::PlaceText(area);
  caption_.MoveTo(textPosition);
}

}  // namespace KVR_Scenes
