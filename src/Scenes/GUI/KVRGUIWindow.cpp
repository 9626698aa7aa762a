/*
 * Builds and runs the window control. The constructor adds the close button as a child, lays the
 * window out and colours it for the enabled look. UpdateLayout recomputes the title rectangle, the
 * vertex shapes and the close button's visibility whenever the rectangle changes, and it must run
 * before Draw. Draw paints the skin shapes, or the parts in texture mode, then the caption clipped
 * short of the close button, then the children through the base Draw. The close button's click
 * calls Close, which removes the window from the GUI manager.
 */
#include "KVRGUIWindow.h"

#include "../2D/KVRSprite.h"
#include "../InputSnapshot.h"
#include "../find_helpers.h"
#include "../module.h"
#include "KVRGUIButton.h"
#include "KVRGUIManager.h"
#include "KVRGUISkin.h"
#include "gui_drawing.h"

namespace KVR_Scenes {

namespace {

// The title bar sits 2 pixels inside the window and is 25 high, so a window at (0,0,300,200) has
// its title at (2,2,298,27).
constexpr int32_t kTitleInset = 2, kTitleHeight = 25;
constexpr int32_t kCloseSize = 20, kCloseInset = 4;

// Six colours: the four of one set, then the first two of the next.
void GripColours(const ColourSet& first, const ColourSet& next, uint8_t out[6][3]) {
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) out[i][c] = first.rgb[i][c];
  for (int i = 0; i < 2; ++i)
    for (int c = 0; c < 3; ++c) out[4 + i][c] = next.rgb[i][c];
}

Rect TitleOf(const Rect& rect) {
  return Rect(rect.left + kTitleInset, rect.top + kTitleInset, rect.right - kTitleInset,
              rect.top + kTitleInset + kTitleHeight);
}

}  // namespace

KVRGUIWindow::KVRGUIWindow(const char* name, const Rect* area, KVRGUIControl* parentControl)
    : CaptionedControl(name, area, parentControl, OBJECT_TYPE_GUI_WINDOW) {
  maxSize = Point(1024, 768);
  minSize = Point(100, 100);
  AddPart(name);
  const Rect buttonRect(0, 0, kCloseSize, kCloseSize);
  // The button's name is the window's name followed by "m_pCloseBtn".
  closeButton_ = new KVRGUIButton((name_ + "m_pCloseBtn").c_str(), &buttonRect, this);
  closeButton_->anchors = EDGE_TOP | EDGE_RIGHT;
  closeButton_->handlers[CONTROL_EVENT_CLICK].Add(CreateDelegate<KVRGUIWindow>(this, &KVRGUIWindow::Close));
  // The button sits 4 pixels in from the top-right corner: a window 300 wide puts it at x = 300 -
  // 20 - 4 = 276, y = 4.
  closeButton_->SetPositionXY((rect.right - rect.left) - kCloseSize - kCloseInset, kCloseInset);
  // The window keeps a reference of its own besides the one in the children list, and the
  // destructor releases it.
  closeButton_->AddRef();
  children.push_back(closeButton_);
  closeButton_->SetCaption("X");
  closeButton_->SetCaptionMargin(0);
  titleRect_ = TitleOf(rect);
  // UpdateLayout fills the vertex arrays that ApplyWindowColours then colours.
  UpdateLayout();
  ApplyWindowColours(true);
}

KVRGUIWindow::~KVRGUIWindow() { ReleaseAndClear(closeButton_); }

void* KVRGUIWindow::FindInterface(REFIID iid) {
  if (iid == IID_IKVRGUIWindow) return AsWindow();
  return KVRGUIControl::FindInterface(iid);
}

void KVRGUIWindow::ApplyWindowColours(bool enabledLook) {
  if (skin == nullptr) return;
  const WindowColours& colours = skin->windowColours;
  uint8_t grip[6][3];
  if (enabledLook) {
    ApplySkinColours(colours.body.enabled.rgb, bodyVertices_, 4);
    ApplySkinColours(colours.title.enabled.rgb, titleVertices_, 4);
    ApplySkinColours(colours.border.enabled.rgb, borderVertices_, 4);
    // The grip takes six colours: the four of the enabled border, then the first two of the
    // disabled border.
    GripColours(colours.border.enabled, colours.border.disabled, grip);
  } else {
    ApplySkinColours(colours.body.disabled.rgb, bodyVertices_, 4);
    ApplySkinColours(colours.title.disabled.rgb, titleVertices_, 4);
    ApplySkinColours(colours.border.disabled.rgb, borderVertices_, 4);
    // With the disabled look the grip's last two colours come from the enabled title set instead.
    GripColours(colours.border.disabled, colours.title.enabled, grip);
  }
  ApplySkinColours(grip, gripVertices_, 6);
}

Rect KVRGUIWindow::EndAtCloseButton(Rect area) const {
  // While the close button is shown, the area ends at the button's absolute left edge, so the
  // caption never runs under it.
  if (closeShown_) area.right = closeButton_->GetAbsolutePositionValue().x;
  return area;
}

HRESULT KVRGUIWindow::SetCaptionRect(const Rect* area) {
  if (area == nullptr) return E_POINTER;
  titleRect_ = *area;
  return S_OK;
}

HRESULT KVRGUIWindow::ShowTitleBar(bool show) {
  titleShown_ = show;
  // Whatever the value of show, this hides the close button; it comes back only through
  // ShowCloseButton(true).
  return ShowCloseButton(false);
}

HRESULT KVRGUIWindow::ShowCloseButton(bool show) {
  closeShown_ = show;
  // The button shows only while the window itself is visible as well.
  return closeButton_->SetVisible(visible && closeShown_);
}

HRESULT KVRGUIWindow::SetResizable(bool value) {
  resizable = value;
  return S_OK;
}

HRESULT KVRGUIWindow::SetModal(bool value) {
  modal = value;
  return S_OK;
}

HRESULT KVRGUIWindow::SetVisible(bool value) {
  KVRGUIControl::SetVisible(value);
  // The base call's result is ignored, and S_OK is returned either way.
  closeButton_->SetVisible(value && closeShown_);
  return S_OK;
}

HRESULT KVRGUIWindow::SetEnabled(bool value) {
  KVRGUIControl::SetEnabled(value);
  ApplyWindowColours(value);
  return S_OK;
}

HRESULT KVRGUIWindow::SetAlpha(uint8_t value) {
  KVRGUIControl::SetAlpha(value);
  SetVertexAlpha(bodyVertices_, 4, value);
  SetVertexAlpha(titleVertices_, 4, value);
  SetVertexAlpha(borderVertices_, 4, value);
  SetVertexAlpha(gripVertices_, 6, value);
  caption_.SetAlpha(value);
  return S_OK;
}

HRESULT KVRGUIWindow::Draw() {
  // An invisible window returns here, before the base Draw, so its children are not drawn either.
  if (!visible) return S_OK;
  Rect clip;
  GetClipRect(&clip);
  const ::Rect rendererClip = ToClip(clip);
  if (useSkin) {
    DrawQuad(bodyVertices_, rendererClip);
    if (titleShown_) DrawQuad(titleVertices_, rendererClip);
    DrawOutline(borderVertices_, rendererClip);
    if (resizable) DrawSegments(gripVertices_, rendererClip);
  } else {
    // In texture mode the parts are drawn with the unconverted clip rectangle.
    for (KVRSprite* part : parts) part->Draw(&clip);
  }
  IRenderer* renderer = g_module.renderer;
  // The caption needs the title bar shown, a font and a renderer, and it is drawn narrowed to end
  // at the close button.
  if (titleShown_ && font != nullptr && renderer != nullptr) {
    const ::Rect captionClip = ToClip(EndAtCloseButton(titleRect_));
    renderer->DrawText(1, &caption_.Record(font->GetRendererFontPtr()), &captionClip);
  }
  // The base Draw comes last, so the children, the close button among them, are painted over the
  // window.
  return KVRGUIControl::Draw();
}

void KVRGUIWindow::UpdateLayout() {
  KVRGUIControl::UpdateLayout();
  titleRect_ = TitleOf(rect);
  if (useSkin) {
    SetQuadVertices(bodyVertices_, &rect);
    SetQuadVertices(borderVertices_, &rect);
    SetQuadVertices(titleVertices_, &titleRect_);
    for (int segment = 0; segment < 3; ++segment) {
      // Three diagonals across the bottom-right corner with d = 2, 6 and 10. For right 300 and
      // bottom 200 they run (298,200)-(300,198), (294,200)-(300,194) and (290,200)-(300,190).
      const int32_t d = 2 + 4 * segment;
      gripVertices_[2 * segment].x = rect.right - d, gripVertices_[2 * segment].y = rect.bottom;
      gripVertices_[2 * segment + 1].x = rect.right, gripVertices_[2 * segment + 1].y = rect.bottom - d;
    }
    closeButton_->SetVisible(visible && closeShown_);
  } else {
    PlacePartsOver(rect);
    // Texture mode never shows the close button.
    closeButton_->SetVisible(false);
  }
  PlaceText(titleRect_);
}

void KVRGUIWindow::PlaceText(Rect area) {
  // The base class places the text in the narrowed area and sets textPosition, which the caption
  // record then follows.
  KVRGUIControl::PlaceText(EndAtCloseButton(area));
  caption_.MoveTo(textPosition);
}

void KVRGUIWindow::Close(IEvent* event) {
  (void)event;
  // Only the first button closes; a click with another one changes nothing.
  if (g_inputSnapshot.button != 1) return;
  // Without a GUI manager the click does nothing.
  KVRGUIManager* gui = KVRGUIManager::Existing();
  if (gui == nullptr) return;
  // The window is removed by its name and then unregistered by its id, the CRC-32 of that name.
  gui->RemoveControl(name_.c_str());
  gui->Unregister(id_);
}

}  // namespace KVR_Scenes
