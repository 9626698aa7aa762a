/*
 * Keeps a float value within an integer range and shows it as the position of a draggable track
 * child that slides between two step-button children. The constructor places the buttons, derives
 * the travel from where they stand, then places the track. SetValue maps the value to a track
 * position, and the track's Move handler maps the position back through ValueFromTrack. Button
 * clicks step the value, and a resize re-fits the travel and re-places the track. The bar itself
 * draws only its background: a skin quad, or its parts in texture mode.
 */
#include "KVRGUIScrollBar.h"

#include "../2D/KVRSprite.h"
#include "../InputSnapshot.h"
#include "../module.h"
#include "KVRGUIButton.h"
#include "KVRGUISkin.h"
#include "gui_drawing.h"

namespace KVR_Scenes {

namespace {

constexpr int32_t kChildSize = 20, kGap = 2;

int32_t WidthOf(const KVRGUIControl* control) { return control->rect.right - control->rect.left; }
int32_t HeightOf(const KVRGUIControl* control) { return control->rect.bottom - control->rect.top; }

// The travel's length; one turned inside out (a bar too short for its buttons) has none.
int64_t TravelLength(int32_t from, int32_t to) { return to > from ? int64_t(to) - from : 0; }

// Within [low, high]; an inside-out range gives low.
int32_t ClampTo(int32_t value, int32_t low, int32_t high) {
  // High is tested before low, so with an inside-out range the low end wins: ClampTo(50, 24, 10)
  // becomes 10 and then 24.
  if (value > high) value = high;
  if (value < low) value = low;
  return value;
}

HRESULT HandOutButton(KVRGUIButton* button, IKVRGUIButton** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (button == nullptr) return E_FAIL;
  return button->QueryInterface(IID_IKVRGUIButton, reinterpret_cast<void**>(out));
}

}  // namespace

KVRGUIScrollBar::KVRGUIScrollBar(const char* name, const Rect* area, int32_t orientation, KVRGUIControl* parentControl)
    : KVRGUIControl(name, area, parentControl, OBJECT_TYPE_GUI_SCROLL_BAR), orientation_(orientation) {
  movable = false;
  resizable = false;
  // Parts 0 to 3: the bar's own texture, then three that SetPartTexture also forwards to the up
  // button, the down button and the track.
  AddPart(name_.c_str());
  AddPart((name_ + "_upbtn").c_str());
  AddPart((name_ + "_downbtn").c_str());
  AddPart((name_ + "_track").c_str());
  // On a resize this handler keeps the travel and the track in step with the bar's new size.
  handlers[CONTROL_EVENT_RESIZE].Add(CreateDelegate<KVRGUIScrollBar>(this, &KVRGUIScrollBar::OnResize));
  upButton_ = AddChild(name_ + "_upBtn", CONTROL_EVENT_CLICK, &KVRGUIScrollBar::OnUpClick);
  downButton_ = AddChild(name_ + "_downBtn", CONTROL_EVENT_CLICK, &KVRGUIScrollBar::OnDownClick);
  track_ = AddChild(name_ + "_track", CONTROL_EVENT_MOVE, &KVRGUIScrollBar::OnTrackMove);

  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (Vertical()) {
    anchors = EDGE_TOP | EDGE_RIGHT | EDGE_BOTTOM;
    upButton_->anchors = EDGE_LEFT | EDGE_TOP | EDGE_RIGHT;
    // The buttons are placed before FitTravelToButtons, which reads their positions.
    upButton_->SetPositionXY(kGap, kGap);
    downButton_->anchors = EDGE_LEFT | EDGE_RIGHT | EDGE_BOTTOM;
    downButton_->SetPositionXY(kGap, height - HeightOf(downButton_) - kGap);
    track_->anchors = EDGE_LEFT | EDGE_RIGHT;
    // Centres the track across the bar: a bar 30 wide with a 20-wide track gives x = 15 - 10 = 5.
    // Left and right both hold x, so the track cannot leave that line.
    const int32_t x = static_cast<int32_t>(width / 2.0 - WidthOf(track_) / 2.0);
    travel_.left = travel_.right = x;
    // Example: at height 200 the up button sits at y 2 and the down button at 200 - 20 - 2 = 178.
    // The travel then runs from 2 + 20 + 2 = 24 to 178 - 20 - 2 = 156, so a track at the bottom
    // end still stops 2 pixels above the down button.
    FitTravelToButtons();
    track_->SetPositionXY(x, travel_.top);
  } else if (Horizontal()) {
    anchors = EDGE_LEFT | EDGE_RIGHT | EDGE_BOTTOM;
    // Only the horizontal step buttons get arrow captions here.
    upButton_->SetCaption("<");
    upButton_->anchors = EDGE_LEFT | EDGE_TOP | EDGE_BOTTOM;
    upButton_->SetPositionXY(kGap, kGap);
    downButton_->SetCaption(">");
    downButton_->anchors = EDGE_TOP | EDGE_RIGHT | EDGE_BOTTOM;
    downButton_->SetPositionXY(width - WidthOf(downButton_) - kGap, kGap);
    track_->anchors = EDGE_TOP | EDGE_BOTTOM;
    const int32_t y = static_cast<int32_t>(height / 2.0 - HeightOf(track_) / 2.0);
    travel_.top = travel_.bottom = y;
    FitTravelToButtons();
    track_->SetPositionXY(travel_.left, y);
  }
  // Only the track is draggable; its Move handler turns the drag into a value.
  track_->movable = true;
  for (KVRGUIButton* child : {upButton_, downButton_, track_}) {
    // This AddRef gives the children list its own reference, besides the one the member pointer
    // keeps and the destructor releases.
    child->AddRef();
    children.push_back(child);
  }
  // Lays out the background and paints it in the enabled bar colour.
  UpdateLayout();
  ApplyBarColours(true);
}

KVRGUIScrollBar::~KVRGUIScrollBar() {
  ReleaseAndClear(upButton_);
  ReleaseAndClear(downButton_);
  ReleaseAndClear(track_);
}

KVRGUIButton* KVRGUIScrollBar::AddChild(const std::string& name, uint32_t type,
                                        void (KVRGUIScrollBar::*handler)(IEvent*)) {
  const Rect area(0, 0, kChildSize, kChildSize);
  auto* child = new KVRGUIButton(name.c_str(), &area, this);
  // The delegate binds this bar, so the child's event runs the bar's handler.
  child->handlers[type].Add(CreateDelegate<KVRGUIScrollBar>(this, handler));
  return child;
}

void* KVRGUIScrollBar::FindInterface(REFIID iid) {
  if (iid == IID_IKVRGUIScrollBar) return AsScrollBar();
  return KVRGUIControl::FindInterface(iid);
}

void KVRGUIScrollBar::ApplyBarColours(bool enabledLook) {
  if (skin == nullptr) return;
  const ColourPair& bar = skin->scrollBarColours.bar;
  ApplySkinColours((enabledLook ? bar.enabled : bar.disabled).rgb, quad_, 4);
}

void KVRGUIScrollBar::FitTravelToButtons() {
  if (Vertical()) {
    travel_.top = upButton_->position.y + HeightOf(upButton_) + kGap;
    travel_.bottom = downButton_->position.y - HeightOf(track_) - kGap;
  } else if (Horizontal()) {
    travel_.left = upButton_->position.x + WidthOf(upButton_) + kGap;
    travel_.right = downButton_->position.x - WidthOf(track_) - kGap;
  }
}

// --- the value ------------------------------------------------------------------------------

void KVRGUIScrollBar::SetValue(float value) {
  value_ = value;
  // The value is clamped even for an unknown orientation; only the track placement is skipped
  // then.
  if (value_ < minimum_) value_ = static_cast<float>(minimum_);
  if (value_ > maximum_) value_ = static_cast<float>(maximum_);
  if (!Vertical() && !Horizontal()) return;
  // An empty range or travel keeps the track at the start of the travel.
  const double range = double(maximum_) - double(minimum_);
  const double offset = double(value_) - double(minimum_);
  if (Vertical()) {
    const int64_t length = TravelLength(travel_.top, travel_.bottom);
    // Example: range 0 to 100, travel 24 to 156 (length 132) and value 50 give 132 * 50 / 100 + 24
    // = 90, truncated to an int.
    const double y = range > 0 ? double(length) * offset / range + travel_.top : travel_.top;
    track_->SetPositionXY(travel_.left, static_cast<int32_t>(y));
  } else {
    const int64_t length = TravelLength(travel_.left, travel_.right);
    const double x = range > 0 ? double(length) * offset / range + travel_.left : travel_.left;
    track_->SetPositionXY(static_cast<int32_t>(x), travel_.top);
  }
}

void KVRGUIScrollBar::ValueFromTrack() {
  // Starts as the range's width. With neither orientation it stays that way, and the value becomes
  // the maximum.
  double value = double(maximum_) - double(minimum_);
  if (Vertical()) {
    const int64_t length = TravelLength(travel_.top, travel_.bottom);
    // The inverse of SetValue: a track at y 90 on travel 24 to 156 gives (90 - 24) / 132 * 100 =
    // 50. A travel with no length gives the minimum.
    value = length > 0 ? double(track_->position.y - travel_.top) / double(length) * value : 0.0;
  } else if (Horizontal()) {
    const int64_t length = TravelLength(travel_.left, travel_.right);
    value = length > 0 ? double(track_->position.x - travel_.left) / double(length) * value : 0.0;
  }
  value_ = static_cast<float>(minimum_ + value);
}

int32_t KVRGUIScrollBar::GetIntValue() const { return SaturatedInt32(value_); }

HRESULT KVRGUIScrollBar::GetValue(int32_t* out) {
  if (out == nullptr) return E_POINTER;
  *out = GetIntValue();
  return S_OK;
}

HRESULT KVRGUIScrollBar::SetRange(int32_t a, int32_t b) {
  // The arguments are ordered, so SetRange(100, 0) gives minimum 0 and maximum 100. The current
  // value and the track stay as they are until the next SetValue.
  maximum_ = a > b ? a : b;
  minimum_ = a > b ? b : a;
  return S_OK;
}

HRESULT KVRGUIScrollBar::SetStep(int32_t step) {
  // The step is capped at the maximum: SetStep(500) with maximum 100 stores 100.
  step_ = step < maximum_ ? step : maximum_;
  return S_OK;
}

HRESULT KVRGUIScrollBar::GetUpButton(IKVRGUIButton** out) { return HandOutButton(upButton_, out); }

HRESULT KVRGUIScrollBar::GetDownButton(IKVRGUIButton** out) { return HandOutButton(downButton_, out); }

HRESULT KVRGUIScrollBar::GetTrack(IKVRGUIButton** out) { return HandOutButton(track_, out); }

// --- the children's handlers ----------------------------------------------------------------

void KVRGUIScrollBar::OnResize(IEvent* event) {
  (void)event;
  // Re-fits the travel to where the buttons stand now, then re-places the track for the unchanged
  // value.
  FitTravelToButtons();
  SetValue(value_);
}

void KVRGUIScrollBar::OnUpClick(IEvent* event) {
  (void)event;
  // Acts only when the snapshot's button is 1. The up button lowers the value by one step, and
  // SetValue clamps it at the minimum.
  if (g_inputSnapshot.button == 1) SetValue(value_ - step_);
}

void KVRGUIScrollBar::OnDownClick(IEvent* event) {
  (void)event;
  // The down button raises the value by one step, clamped at the maximum.
  if (g_inputSnapshot.button == 1) SetValue(value_ + step_);
}

void KVRGUIScrollBar::OnTrackMove(IEvent* event) {
  (void)event;
  // `at` refers to the track's live position, so the y correction below keeps any x correction
  // just made.
  const Point& at = track_->position;
  const int32_t x = ClampTo(at.x, travel_.left, travel_.right);
  if (x != at.x) track_->SetPositionXY(x, at.y);
  const int32_t y = ClampTo(at.y, travel_.top, travel_.bottom);
  if (y != at.y) track_->SetPositionXY(at.x, y);
  // The value is read back from the clamped position, not from the mouse.
  ValueFromTrack();
}

// --- the control's own operations -----------------------------------------------------------

HRESULT KVRGUIScrollBar::SetEnabled(bool value) {
  KVRGUIControl::SetEnabled(value);
  ApplyBarColours(value);
  return S_OK;
}

HRESULT KVRGUIScrollBar::SetAnchors(int32_t edges) {
  // The bar keeps its own anchors; only the edges across its length can be added.
  if (Horizontal()) anchors |= edges & (EDGE_TOP | EDGE_BOTTOM);
  // Edges are only ever added, never cleared, so the anchors set in the constructor stay.
  if (Vertical()) anchors |= edges & (EDGE_LEFT | EDGE_RIGHT);
  return S_OK;
}

HRESULT KVRGUIScrollBar::SetPartTexture(uint16_t part, const char* texture, int32_t columns, int32_t rows) {
  const HRESULT own = KVRGUIControl::SetPartTexture(part, texture, columns, rows);
  KVRGUIButton* const forwarded[] = {upButton_, downButton_, track_};
  HRESULT child = S_OK;
  // Parts 1, 2 and 3 also go to texture part 0 of the up button, the down button and the track, in
  // that order.
  if (part >= 1 && part <= 3 && forwarded[part - 1] != nullptr)
    child = forwarded[part - 1]->SetPartTexture(0, texture, columns, rows);
  // The two results are added in 64 bits: a non-zero sum gives E_FAIL, and two S_OK results give
  // S_OK.
  return int64_t(own) + int64_t(child) != 0 ? E_FAIL : S_OK;
}

HRESULT KVRGUIScrollBar::SetAlpha(uint8_t value) {
  KVRGUIControl::SetAlpha(value);
  // The alpha goes to the base control and the skin quad's four vertices; the child buttons are
  // not changed here.
  SetVertexAlpha(quad_, 4, value);
  return S_OK;
}

HRESULT KVRGUIScrollBar::Draw() {
  if (!visible) return S_OK;
  Rect clip;
  GetClipRect(&clip);
  if (useSkin)
    DrawQuad(quad_, ToClip(clip));
  else
    for (KVRSprite* part : parts) part->Draw(&clip);
  return KVRGUIControl::Draw();
}

// Nothing happens per frame; the track moves only through events and SetValue.
HRESULT KVRGUIScrollBar::Update(float step) {
  (void)step;
  return S_OK;
}

void KVRGUIScrollBar::UpdateLayout() {
  KVRGUIControl::UpdateLayout();
  if (useSkin) {
    SetQuadVertices(quad_, &rect);
  } else if (!parts.empty()) {
    parts[0]->SetSize(rect.right - rect.left, rect.bottom - rect.top);
    parts[0]->SetPositionXY(rect.left, rect.top);
  }
}

}  // namespace KVR_Scenes
