// KVRGUIListBox: a single-selection list of text items of one height inside an item area inset
// from the control's edges, with a vertical and a horizontal scroll bar (children name +
// "_vertical_scroll_bar" and name + "_horizontal_scroll_bar") shown only while the items do not
// fit. Skin mode draws a background, an outer frame, the item area's frame and each item's quad
// and outline (ListBoxColours: normal, hovered and selected items); texture mode draws parts 0 to
// 8 and one sprite per item cut from part 1 (frames 0 normal, 1 hovered, 2 selected, 4 disabled).
//
// The selected and hovered indices follow insertions and removals, and every move names an
// existing item before it is read. The scroll offsets come from the bars' values in 64-bit
// arithmetic and stay within the content, so no key scrolls past the last item or above the
// first. Text sizes are measured when an item is inserted and again only when the font changes,
// and the items are laid out when they are next drawn, hit or stepped through, so that filling a
// list costs time in proportion to its length.
// Depends on the control base, the scroll bar, the font for measuring and KVRSprite for the item
// sprites; the renderer draws.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <IKVRGUIListBox.h>

#include "TextedControl.h"

namespace KVR_Scenes {

class KVRGUIScrollBar;

enum : int32_t { OBJECT_TYPE_GUI_LIST_BOX = 31 };

// Releases the one reference an item holds on its sprite.
struct SpriteRelease {
  void operator()(KVRSprite* sprite) const;
};

struct ListBoxItem {
  std::string text;
  Vertex2D quad[4] = {};     // also the hit rectangle: corners 0 and 2, inclusive
  Vertex2D outline[4] = {};
  std::unique_ptr<KVRSprite, SpriteRelease> sprite;  // texture mode, made at the first layout
  bool visible = true;
  Point textPosition{0, 0};
  Point textSize{0, 0};  // measured with the control's font (0, 0 without one)
};

class KVRGUIListBox : public TextedControl<IKVRGUIListBox> {
 public:
  KVRGUIListBox(const char* name, const Rect* rect, KVRGUIControl* parent);
  ~KVRGUIListBox() override;

  HRESULT InsertItem(const char* text, int32_t index) override;
  HRESULT RemoveItem(int32_t index) override;
  HRESULT SetTextMargin(int32_t margin) override;
  HRESULT SetTextAlignment(int32_t edges) override;
  HRESULT GetVerticalScrollBar(IKVRGUIScrollBar** out) override;
  HRESULT GetHorizontalScrollBar(IKVRGUIScrollBar** out) override;

  HRESULT SetVisible(bool visible) override;
  HRESULT SetEnabled(bool enabled) override;
  HRESULT SetPartTexture(uint16_t part, const char* texture, int32_t columns, int32_t rows) override;
  HRESULT SetAlpha(uint8_t alpha) override;
  HRESULT Draw() override;
  HRESULT OnKeyDown(IKeyEvent* event) override;
  HRESULT OnMouseMove(IMouseEvent* event) override;
  HRESULT OnMouseDown(IMouseEvent* event) override;
  HRESULT OnMouseWheel(IMouseEvent* event) override;

  void UpdateLayout() override;
  void OnFontChanged() override;

  // The class's own operations: the bars' handlers, the Resize handler and the items' layout.
  virtual void OnVerticalScroll(IEvent* event);
  virtual void OnHorizontalScroll(IEvent* event);
  virtual void OnResizeChildren(IEvent* event);
  virtual void LayoutItems();

  IKVRGUIListBox* AsListBox() { return this; }
  const std::vector<ListBoxItem>& Items() {
    EnsureLayout();
    return items_;
  }
  int32_t Selected() const { return selected_; }
  int32_t Hovered() const { return hovered_; }
  const Rect& ItemArea() const { return itemArea_; }
  int32_t ScrollX() const { return scrollX_; }
  int32_t ScrollY() const { return scrollY_; }
  int32_t ItemWidth() const { return itemWidth_; }
  int32_t ItemHeight() const { return itemHeight_; }
  KVRGUIScrollBar* VerticalBar() const { return vBar_; }
  KVRGUIScrollBar* HorizontalBar() const { return hBar_; }
  bool VerticalBarNeeded() const { return vBarNeeded_; }
  bool HorizontalBarNeeded() const { return hBarNeeded_; }

 protected:
  void* FindInterface(REFIID iid) override;

 private:
  // A bar as a child: placed, shown per `shown`, with `handler` after the bar's own on its
  // buttons' Click lists and its track's Move list.
  KVRGUIScrollBar* AddBar(const std::string& name, const Rect& area, int32_t orientation, bool shown,
                          void (KVRGUIListBox::*handler)(IEvent*));
  void RemoveBarHandlers(KVRGUIScrollBar* bar, void (KVRGUIListBox::*handler)(IEvent*));
  void PlaceBars();
  void ApplyFrameColours();
  // The item's quad in the normal, hovered or selected colours and its sprite at frame 0, 1 or 2.
  enum class Look { Normal, Hovered, Selected };
  void ShowItem(ListBoxItem& item, Look look);
  Point Measure(const std::string& text) const;
  // The largest text width and height of the items (0 without items).
  void RemeasureExtents();
  void EnsureLayout() {
    if (layoutPending_) LayoutItems();
  }
  // The first visible item whose hit rectangle holds the snapshot's mouse, or -1; -1 also when
  // the mouse is outside the item area.
  int32_t ItemUnderMouse() const;

  // Scrolling. The ranges the offsets are kept in, from the content and the item area.
  int64_t ContentHeight() const;
  void ClampScroll();
  int32_t ScrollFromBar(const KVRGUIScrollBar* bar, int64_t extent) const;
  // The vertical bar in line with scrollY; `offsetByMinimum` for the wheel.
  void SyncVerticalBar(bool offsetByMinimum);
  // The new selection within the items; with `wheel` the looser test of the wheel.
  void SelectAndShow(int64_t index, bool upwards, bool wheel);
  void StepHorizontalBar(bool towardsStart);

  Vertex2D backgroundQuad_[4] = {};
  Vertex2D frameLines_[4] = {};
  Vertex2D areaFrameLines_[4] = {};
  std::vector<ListBoxItem> items_;
  int32_t selected_ = -1;
  int32_t hovered_ = -1;
  Rect itemArea_{0, 0, 0, 0};
  int32_t scrollX_ = 0;
  int32_t scrollY_ = 0;
  int32_t itemWidth_ = 50;
  int32_t itemHeight_ = 20;
  KVRGUIScrollBar* hBar_ = nullptr;  // one reference each besides the child list's
  KVRGUIScrollBar* vBar_ = nullptr;
  bool hBarNeeded_ = true;
  bool vBarNeeded_ = true;
  bool layoutPending_ = false;
  Point textExtent_{0, 0};  // the widest and the tallest item text
  // What part 1 was textured with: the item sprites take the same.
  std::string itemTexture_;
  int32_t itemColumns_ = 1, itemRows_ = 1;
};

}  // namespace KVR_Scenes
