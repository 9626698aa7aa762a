/*
 * Keeps a clamped 0 to 100 value and turns it into a fill rectangle inside the bar. It then draws
 * either three skin-coloured vertex sets or two texture parts laid over the bar and the fill.
 * SetValue and UpdateLayout recompute the geometry, SetEnabled and SetAlpha recolour the vertices,
 * and Draw only renders what they prepared.
 */
#include "KVRGUIProgressBar.h"

#include <algorithm>

#include "../2D/KVRSprite.h"
#include "KVRGUISkin.h"
#include "gui_drawing.h"
#include "gui_geometry.h"

namespace KVR_Scenes {

namespace {
constexpr int32_t kFillInset = 4;
}  // namespace

KVRGUIProgressBar::KVRGUIProgressBar(const char* name, const Rect* area, KVRGUIControl* parentControl)
    : KVRGUIControl(name, area, parentControl, OBJECT_TYPE_GUI_PROGRESS_BAR) {
  // A null name gives empty base names, so the parts are called "_form" and "_progress".
  const std::string base = name != nullptr ? name : "";
  AddPart((base + "_form").c_str());
  // Both parts must exist before the UpdateLayout call below, which indexes parts[0] and parts[1]
  // in texture mode.
  AddPart((base + "_progress").c_str());
  movable = false;
  resizable = false;
  maxSize = Point(1024, 768);
  minSize = Point(100, 100);
  UpdateLayout();
  ApplyColours(true);
}

void* KVRGUIProgressBar::FindInterface(REFIID iid) {
  if (iid == IID_IKVRGUIProgressBar) return AsProgressBar();
  return KVRGUIControl::FindInterface(iid);
}

HRESULT KVRGUIProgressBar::GetValue(int32_t* out) {
  if (out == nullptr) return E_POINTER;
  *out = value_;
  return S_OK;
}

HRESULT KVRGUIProgressBar::SetValue(int32_t value) {
  // Out-of-range input is clamped, not rejected: 150 stores 100 and -5 stores 0. The fill is then
  // rebuilt at once.
  value_ = std::clamp(value, 0, 100);
  UpdateLayout();
  return S_OK;
}

Rect KVRGUIProgressBar::FillRect() const {
  // A bar too small for the inset keeps its fill inside: the inside shrinks to the middle.
  const Rect inside = InsetWithin(rect, kFillInset);
  // The width times the value, divided by 100 and truncated. An inside 100 wide at value 37 gives
  // 37 pixels; one 50 wide at value 33 gives 1650 / 100 = 16.5, so 16.
  const uint32_t product = static_cast<uint32_t>(inside.right - inside.left) * static_cast<uint32_t>(value_);
  const int32_t filled = static_cast<int32_t>(product / 100.0);
  return Rect(inside.left, inside.top, inside.left + filled, inside.bottom);
}

void KVRGUIProgressBar::ApplyColours(bool enabledLook) {
  if (skin == nullptr) return;
  const ProgressBarColours& colours = skin->progressBarColours;
  // Picks one pair's corner colours for the requested look, and each array has all four vertices
  // recoloured.
  auto set = [enabledLook](const ColourPair& pair) { return enabledLook ? pair.enabled.rgb : pair.disabled.rgb; };
  ApplySkinColours(set(colours.background), backgroundQuad_, 4);
  ApplySkinColours(set(colours.frame), frameLines_, 4);
  ApplySkinColours(set(colours.fill), fillQuad_, 4);
}

HRESULT KVRGUIProgressBar::SetEnabled(bool value) {
  KVRGUIControl::SetEnabled(value);
  ApplyColours(value);
  return S_OK;
}

HRESULT KVRGUIProgressBar::SetAlpha(uint8_t value) {
  KVRGUIControl::SetAlpha(value);
  SetVertexAlpha(backgroundQuad_, 4, value);
  SetVertexAlpha(frameLines_, 4, value);
  SetVertexAlpha(fillQuad_, 4, value);
  return S_OK;
}

HRESULT KVRGUIProgressBar::Draw() {
  if (!visible) return S_OK;
  Rect clip;
  GetClipRect(&clip);
  const ::Rect rendererClip = ToClip(clip);
  // Background first, then the frame, then the fill, so the fill lies over the background.
  if (useSkin) {
    DrawQuad(backgroundQuad_, rendererClip);
    DrawOutline(frameLines_, rendererClip);
    DrawQuad(fillQuad_, rendererClip);
  } else {
    for (KVRSprite* part : parts) part->Draw(&clip);
  }
  return KVRGUIControl::Draw();
}

void KVRGUIProgressBar::UpdateLayout() {
  // The base layout runs before rect and the fill are read here.
  KVRGUIControl::UpdateLayout();
  const Rect fill = FillRect();
  if (useSkin) {
    SetQuadVertices(backgroundQuad_, &rect);
    // The frame lines take the same corners as the background quad.
    SetQuadVertices(frameLines_, &rect);
    SetQuadVertices(fillQuad_, &fill);
  } else {
    parts[0]->SetSize(rect.right - rect.left, rect.bottom - rect.top);
    parts[0]->SetPositionXY(rect.left, rect.top);
    parts[1]->SetSize(fill.right - fill.left, fill.bottom - fill.top);
    parts[1]->SetPositionXY(fill.left, fill.top);
  }
}

}  // namespace KVR_Scenes
