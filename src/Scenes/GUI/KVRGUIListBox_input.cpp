// The list box's input and scrolling: hover and selection by the mouse, the keys and the wheel,
// the scroll offsets from the bars and the vertical bar brought in line with a new offset.
#include <algorithm>

#include "../InputSnapshot.h"
#include "KVRGUIButton.h"
#include "KVRGUIListBox.h"
#include "KVRGUIScrollBar.h"
#include "list_box_geometry.h"
#include "scan_codes.h"

namespace KVR_Scenes {

namespace {

// Widths and heights are taken in 64 bits so that rectangles spanning most of the 32-bit range
// cannot overflow, e.g. right 2,000,000,000 minus left -2,000,000,000 gives 4,000,000,000.
int64_t HeightOf(const Rect& r) { return int64_t(r.bottom) - r.top; }
int64_t WidthOf(const Rect& r) { return int64_t(r.right) - r.left; }

}  // namespace

// --- scrolling ------------------------------------------------------------------------------

int64_t KVRGUIListBox::ContentHeight() const { return static_cast<int64_t>(items_.size()) * itemHeight_; }

// Keeps scrollY in [0, content + 2 - area height] and scrollX in [0, itemWidth - area width]; a
// negative maximum becomes 0, so a list that fits never scrolls. Example: 10 items of height 20 in
// an area 100 tall give maxY = 200 + 2 - 100 = 102.
void KVRGUIListBox::ClampScroll() {
  const int64_t maxY = std::max<int64_t>(0, ContentHeight() + 2 - HeightOf(itemArea_));
  const int64_t maxX = std::max<int64_t>(0, int64_t(itemWidth_) - WidthOf(itemArea_));
  scrollY_ = Saturate(std::min<int64_t>(std::max(scrollY_, 0), maxY));
  scrollX_ = Saturate(std::min<int64_t>(std::max(scrollX_, 0), maxX));
}

// Maps the bar's value linearly onto [0, extent] with integer division: min 0, max 100, value 50
// and extent 102 give 102 * 50 / 100 = 51. A bar with no range, or content that fits, gives 0.
int32_t KVRGUIListBox::ScrollFromBar(const KVRGUIScrollBar* bar, int64_t extent) const {
  const int64_t range = int64_t(bar->GetMaximum()) - bar->GetMinimum();
  if (range <= 0 || extent <= 0) return 0;
  return Saturate(extent * bar->GetIntValue() / range);
}

// The inverse of ScrollFromBar. When the bar is hidden or the content fits, the bar goes to its
// minimum. Example: min 0, max 100, scrollY 40, extent 100 give a value of 40; with
// offsetByMinimum the bar's minimum is added on top.
void KVRGUIListBox::SyncVerticalBar(bool offsetByMinimum) {
  const int64_t extent = ContentHeight() - HeightOf(itemArea_);
  if (!vBarNeeded_ || extent <= 0) {
    vBar_->SetValue(static_cast<float>(vBar_->GetMinimum()));
    return;
  }
  double value = (double(vBar_->GetMaximum()) - vBar_->GetMinimum()) * scrollY_ / double(extent);
  if (offsetByMinimum) value += vBar_->GetMinimum();
  vBar_->SetValue(static_cast<float>(value));
}

// Callers check that the list is not empty; otherwise last would be -1. The offset changes only
// when the selected item's span crosses the area edge it is moving towards, and then just enough
// to leave 2 pixels of gap. Example: area top 10, span top 5, moving up: scroll += 5 - 10 - 2 =
// -7. With the wheel's slack of 2, an item already inside the area but within 2 pixels of that
// edge also triggers the scroll.
void KVRGUIListBox::SelectAndShow(int64_t index, bool upwards, bool wheel) {
  const int64_t last = static_cast<int64_t>(items_.size()) - 1;
  selected_ = static_cast<int32_t>(std::min(std::max<int64_t>(index, 0), last));
  const ItemSpan span = ItemSpanAt(int64_t(itemArea_.top) - scrollY_, selected_, itemHeight_);
  const int64_t slack = wheel ? 2 : 0;
  int64_t scroll = scrollY_;
  if (upwards && itemArea_.top - span.top + slack > 0) scroll += span.top - itemArea_.top - 2;
  if (!upwards && span.bottom - itemArea_.bottom + slack > 0) scroll += span.bottom - itemArea_.bottom + 2;
  scrollY_ = Saturate(scroll);
  ClampScroll();
  SyncVerticalBar(wheel);
}

// Runs after the bar's own handler, so the bar's value is already updated. The extent includes the
// same +2 as ClampScroll, and the items are laid out at once because their positions depend on the
// offset.
void KVRGUIListBox::OnVerticalScroll(IEvent* event) {
  (void)event;
  scrollY_ = ScrollFromBar(vBar_, ContentHeight() + 2 - HeightOf(itemArea_));
  ClampScroll();
  LayoutItems();
}

void KVRGUIListBox::OnHorizontalScroll(IEvent* event) {
  (void)event;
  // The horizontal extent is the item width beyond the area's width.
  scrollX_ = ScrollFromBar(hBar_, int64_t(itemWidth_) - WidthOf(itemArea_));
  ClampScroll();
  LayoutItems();
}

// Invokes the button's Click list as a click would, so the bar takes its own step and
// OnHorizontalScroll then follows it. Nothing happens while the bar is hidden or the list has no
// handlers.
void KVRGUIListBox::StepHorizontalBar(bool towardsStart) {
  if (!hBarNeeded_) return;
  KVRGUIButton* button = towardsStart ? hBar_->GetUpButtonControl() : hBar_->GetDownButtonControl();
  CDelegateList1& clicks = button->handlers[CONTROL_EVENT_CLICK];
  if (!clicks.IsEmpty()) clicks.Invoke(nullptr);
}

// --- keys and the wheel ---------------------------------------------------------------------

HRESULT KVRGUIListBox::OnKeyDown(IKeyEvent* event) {
  // Only an enabled, focused list box takes keys; otherwise it returns 1 rather than S_OK.
  if (!enabled || !focused) return 1;
  ReadKeyEvent(event);
  const int64_t count = static_cast<int64_t>(items_.size());
  // Whole items in the area; the item height is at least 1.
  const int64_t page = std::max<int64_t>(0, HeightOf(itemArea_)) / itemHeight_;
  const uint32_t key = g_inputSnapshot.key;
  // The vertical keys index items, so they need at least one; Left and Right below still work on
  // an empty list.
  if (count > 0) {
    switch (key) {
      // Home writes the bar's value as 0 directly instead of the bar's minimum.
      case KEY_HOME:
        selected_ = 0;
        scrollY_ = 0;
        vBar_->SetValue(0.0f);
        break;
      case KEY_UP:
        SelectAndShow(int64_t(selected_) - 1, true, false);
        break;
      case KEY_DOWN:
        SelectAndShow(int64_t(selected_) + 1, false, false);
        break;
      // Moves up by a page of whole items, e.g. an area 100 tall with items 20 tall gives 5, so
      // item 7 becomes item 2. Unlike Up, it always scrolls so the item's top sits 2 pixels below
      // the area's top, then clamps.
      case KEY_PAGE_UP: {
        selected_ = static_cast<int32_t>(std::min(std::max<int64_t>(int64_t(selected_) - page, 0), count - 1));
        const ItemSpan span = ItemSpanAt(int64_t(itemArea_.top) - scrollY_, selected_, itemHeight_);
        scrollY_ = Saturate(scrollY_ + span.top - itemArea_.top - 2);
        ClampScroll();
        SyncVerticalBar(false);
        break;
      }
      // Scrolls only while the vertical bar is shown, putting the item's bottom 2 pixels above the
      // area's bottom.
      case KEY_PAGE_DOWN: {
        selected_ = static_cast<int32_t>(std::min(std::max<int64_t>(int64_t(selected_) + page, 0), count - 1));
        if (vBarNeeded_) {
          const ItemSpan span = ItemSpanAt(int64_t(itemArea_.top) - scrollY_, selected_, itemHeight_);
          scrollY_ = Saturate(scrollY_ + span.bottom - itemArea_.bottom + 2);
          ClampScroll();
          SyncVerticalBar(false);
        }
        break;
      }
      // Scrolls only while the vertical bar is shown, to content height minus area height.
      case KEY_END:
        selected_ = static_cast<int32_t>(count - 1);
        if (vBarNeeded_) {
          scrollY_ = Saturate(ContentHeight() - HeightOf(itemArea_));
          ClampScroll();
          SyncVerticalBar(false);
        }
        break;
      default:
        break;
    }
  }
  if (key == KEY_LEFT) StepHorizontalBar(true);
  if (key == KEY_RIGHT) StepHorizontalBar(false);
  // Every key is followed by a layout, because the selection or either offset may have changed.
  LayoutItems();
  return S_OK;
}

// Calls the base handler first. A positive wheel value moves the selection up one item, and zero
// or a negative value moves it down one. The bar is then synced with its minimum added.
HRESULT KVRGUIListBox::OnMouseWheel(IMouseEvent* event) {
  if (!enabled) return 1;
  KVRGUIControl::OnMouseWheel(event);
  if (!items_.empty()) {
    const bool previous = g_inputSnapshot.mouse.wheel > 0;
    SelectAndShow(int64_t(selected_) + (previous ? -1 : 1), previous, true);
  }
  LayoutItems();
  return S_OK;
}

// --- the mouse ------------------------------------------------------------------------------

int32_t KVRGUIListBox::ItemUnderMouse() const {
  // The mouse must lie inside the item area and between the row's left and right edges, each inset
  // by 2 pixels. Only the computed row and its two neighbours are tested, so the search costs the
  // same for any list length. Because scrollY is at least 0, rowsTop is never below the area's
  // top, so row cannot be negative here.
  const Point mouse(g_inputSnapshot.mouse.x, g_inputSnapshot.mouse.y);
  if (!itemArea_.Contains(mouse)) return -1;
  const int64_t rowsTop = int64_t(itemArea_.top) - scrollY_, rowsLeft = int64_t(itemArea_.left) - scrollX_;
  if (mouse.x < rowsLeft + 2 || mouse.x > rowsLeft + itemWidth_ - 2) return -1;
  // Items are rows of one height: only the row under the mouse can hold it.
  const int64_t row = (int64_t(mouse.y) - rowsTop) / itemHeight_;
  for (int64_t i = std::max<int64_t>(row - 1, 0); i <= row + 1 && i < static_cast<int64_t>(items_.size()); ++i) {
    const ItemSpan span = ItemSpanAt(rowsTop, i, itemHeight_);
    if (items_[i].visible && span.top <= mouse.y && mouse.y <= span.bottom) return static_cast<int32_t>(i);
  }
  return -1;
}

// The layout is ensured before ShowItem so that the quads and sprites it restyles exist. The old
// selection goes back to Normal before the new one takes Selected. A press outside every item
// leaves the selection and the hover as they were.
HRESULT KVRGUIListBox::OnMouseDown(IMouseEvent* event) {
  if (!enabled) return 1;
  const HRESULT result = KVRGUIControl::OnMouseDown(event);
  EnsureLayout();
  const int32_t found = ItemUnderMouse();
  if (!visible || found < 0) return result;
  if (selected_ >= 0) ShowItem(items_[selected_], Look::Normal);
  selected_ = found;
  ShowItem(items_[found], Look::Selected);
  return result;
}

// The previous hover loses its look unless it is the selected item. Leaving the area clears the
// hover. Hovering the selected item keeps its Selected look and does not change hovered_.
HRESULT KVRGUIListBox::OnMouseMove(IMouseEvent* event) {
  if (!enabled) return 1;
  const HRESULT result = KVRGUIControl::OnMouseMove(event);
  if (!visible) return result;
  EnsureLayout();
  const Point mouse(g_inputSnapshot.mouse.x, g_inputSnapshot.mouse.y);
  if (hovered_ >= 0 && hovered_ != selected_) ShowItem(items_[hovered_], Look::Normal);
  if (!itemArea_.Contains(mouse)) {
    hovered_ = -1;
    return result;
  }
  const int32_t found = ItemUnderMouse();
  if (found >= 0 && found == selected_) return result;
  hovered_ = found;
  if (found >= 0) ShowItem(items_[found], Look::Hovered);
  return result;
}

}  // namespace KVR_Scenes
