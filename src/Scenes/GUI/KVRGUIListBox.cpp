/*
 * Implements the list box. Items are rows of text stacked in an item area inset from the control's
 * edges, and a vertical and a horizontal scroll bar are kept as children, shown only while the
 * content outgrows that area. Changes to the items or the font go through UpdateLayout, which
 * sizes the area and the rows, decides which bars show, reads the scroll offsets from the bars and
 * marks the rows for placement. LayoutItems then places each row's rect, text, sprite and look and
 * clears that mark. Clicks on the bars' buttons and moves of their tracks call back into the list
 * box until the destructor removes those handlers.
 */
#include "KVRGUIListBox.h"

#include <algorithm>

#include "../2D/KVRSprite.h"
#include "../Resources/FontRes.h"
#include "../module.h"
#include "KVRGUIButton.h"
#include "KVRGUIScrollBar.h"
#include "KVRGUISkin.h"
#include "gui_drawing.h"
#include "list_box_geometry.h"

namespace KVR_Scenes {

namespace {

constexpr int32_t kInset = 2;    // between the control's edges, the bars and the item area
constexpr int32_t kBarSide = 25;  // the bars' thickness
// The constructor adds ten parts; Draw draws only the first nine.
constexpr int32_t kPartCount = 10, kDrawnParts = 9;

int32_t WidthOf(const KVRGUIControl* control) { return control->rect.right - control->rect.left; }
int32_t HeightOf(const KVRGUIControl* control) { return control->rect.bottom - control->rect.top; }

HRESULT HandOutBar(KVRGUIScrollBar* bar, IKVRGUIScrollBar** out) {
  // The out pointer is nulled before the bar is checked, so a missing bar leaves null; otherwise
  // the bar answers through QueryInterface.
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (bar == nullptr) return E_FAIL;
  return bar->QueryInterface(IID_IKVRGUIScrollBar, reinterpret_cast<void**>(out));
}

}  // namespace

// Item sprites are released, not deleted, when their holder is reset or destroyed.
void SpriteRelease::operator()(KVRSprite* sprite) const { sprite->Release(); }

KVRGUIListBox::KVRGUIListBox(const char* name, const Rect* area, KVRGUIControl* parentControl)
    : TextedControl(name, area, parentControl, OBJECT_TYPE_GUI_LIST_BOX) {
  // The order fixes the part numbers: 0 covers the whole control, 1 the rows, 2 to 5 the
  // horizontal bar and 6 to 9 the vertical one, which is how SetPartTexture forwards them.
  for (const char* suffix : {"m_form", "_item", "_hscrollbar_form", "_hscrollbar_up", "_hscrollbar_down",
                             "_hscrollbar_track", "_vhscrollbar_form", "_vscrollbar_up", "_vscrollbar_down",
                             "_vscrollbar_track"})
    AddPart((name_ + suffix).c_str());
  // A resize of the list box is passed on to each child's own resize handlers.
  handlers[CONTROL_EVENT_RESIZE].Add(CreateDelegate<KVRGUIListBox>(this, &KVRGUIListBox::OnResizeChildren));
  movable = false;
  resizable = false;
  maxSize = Point(1024, 768);
  minSize = Point(100, 100);

  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Both bars start at the origin and are positioned by PlaceBars; each is shown as its need flag
  // says at this point.
  vBar_ = AddBar(name_ + "_vertical_scroll_bar", Rect(0, 0, kBarSide, height - 31), SCROLL_BAR_VERTICAL, vBarNeeded_,
                 &KVRGUIListBox::OnVerticalScroll);
  hBar_ = AddBar(name_ + "_horizontal_scroll_bar", Rect(0, 0, width - 31, kBarSide), SCROLL_BAR_HORIZONTAL,
                 hBarNeeded_, &KVRGUIListBox::OnHorizontalScroll);
  PlaceBars();

  textMargin = 2;
  if (font != nullptr) {
    // The height of "A" seeds the row height, and UpdateLayout only ever raises it.
    const Point a = Measure("A");
    itemWidth_ = a.x;
    itemHeight_ = a.y;
  }
  itemWidth_ = 50;
  // Page Up and Page Down step by the item area's height over this.
  itemHeight_ = std::max(itemHeight_, 1);
  selected_ = -1;
  // UpdateLayout does its full work only now that both bars exist; before, it stops early.
  UpdateLayout();
  ApplyFrameColours();
}

KVRGUIListBox::~KVRGUIListBox() {
  // A bar kept alive by a client must not call back into a list box that is gone.
  RemoveBarHandlers(vBar_, &KVRGUIListBox::OnVerticalScroll);
  RemoveBarHandlers(hBar_, &KVRGUIListBox::OnHorizontalScroll);
  // Items go first, releasing their sprites, then the bars.
  items_.clear();
  ReleaseAndClear(hBar_);
  ReleaseAndClear(vBar_);
}

KVRGUIScrollBar* KVRGUIListBox::AddBar(const std::string& name, const Rect& area, int32_t orientation, bool shown,
                                       void (KVRGUIListBox::*handler)(IEvent*)) {
  auto* bar = new KVRGUIScrollBar(name.c_str(), &area, orientation, this);
  // The vertical bar follows the top, right and bottom edges; the horizontal one follows the left,
  // right and bottom edges.
  bar->SetAnchors(orientation == SCROLL_BAR_VERTICAL ? EDGE_TOP | EDGE_RIGHT | EDGE_BOTTOM
                                                     : EDGE_LEFT | EDGE_RIGHT | EDGE_BOTTOM);
  bar->SetVisible(shown);
  // Besides the children list, vBar_ or hBar_ keeps the bar, and the destructor lets go of it
  // through ReleaseAndClear.
  bar->AddRef();
  children.push_back(bar);
  // After the bar's own handlers, so these see the bar's new value.
  bar->GetUpButtonControl()->handlers[CONTROL_EVENT_CLICK].Add(CreateDelegate<KVRGUIListBox>(this, handler));
  bar->GetDownButtonControl()->handlers[CONTROL_EVENT_CLICK].Add(CreateDelegate<KVRGUIListBox>(this, handler));
  bar->GetTrackControl()->handlers[CONTROL_EVENT_MOVE].Add(CreateDelegate<KVRGUIListBox>(this, handler));
  return bar;
}

void KVRGUIListBox::RemoveBarHandlers(KVRGUIScrollBar* bar, void (KVRGUIListBox::*handler)(IEvent*)) {
  if (bar == nullptr) return;
  // A delegate built from the same object and method, handed to Remove to find the ones AddBar
  // added.
  CMethodDelegate1<KVRGUIListBox, void, IEvent*> probe(this, handler);
  bar->GetUpButtonControl()->handlers[CONTROL_EVENT_CLICK].Remove(&probe);
  bar->GetDownButtonControl()->handlers[CONTROL_EVENT_CLICK].Remove(&probe);
  bar->GetTrackControl()->handlers[CONTROL_EVENT_MOVE].Remove(&probe);
}

void KVRGUIListBox::PlaceBars() {
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Positions are relative to the list box: width 200 and a bar 25 wide give x = 200 - 25 - 2 =
  // 173.
  if (vBar_ != nullptr) vBar_->SetPositionXY(width - WidthOf(vBar_) - kInset, kInset);
  if (hBar_ != nullptr) hBar_->SetPositionXY(kInset, height - HeightOf(hBar_) - kInset);
}

void* KVRGUIListBox::FindInterface(REFIID iid) {
  if (iid == IID_IKVRGUIListBox) return AsListBox();
  return KVRGUIControl::FindInterface(iid);
}

Point KVRGUIListBox::Measure(const std::string& text) const {
  Point size(0, 0);
  if (font != nullptr) font->MeasureText(text.c_str(), &size.x, &size.y);
  return size;
}

void KVRGUIListBox::RemeasureExtents() {
  textExtent_ = Point(0, 0);
  for (const ListBoxItem& item : items_) {
    // Width and height are maxima taken separately, so they may come from different items.
    textExtent_.x = std::max(textExtent_.x, item.textSize.x);
    textExtent_.y = std::max(textExtent_.y, item.textSize.y);
  }
}

void KVRGUIListBox::OnFontChanged() {
  // A new font changes every text's size, so each item is measured again before the extents and
  // the layout are redone.
  for (ListBoxItem& item : items_) item.textSize = Measure(item.text);
  RemeasureExtents();
  UpdateLayout();
}

// --- the items ------------------------------------------------------------------------------

HRESULT KVRGUIListBox::InsertItem(const char* text, int32_t index) {
  // The new item goes after index, and a negative index appends. An index at or past the count
  // inserts nothing yet returns S_OK. With three items, index 0 inserts at 1 and index 2 appends;
  // an empty list accepts only a negative index.
  const int64_t count = static_cast<int64_t>(items_.size());
  if (index >= count) return S_OK;
  const int64_t at = index < 0 ? count : int64_t(index) + 1;
  ListBoxItem item;
  item.text = text != nullptr ? text : "";
  item.textSize = Measure(item.text);
  // Extents only grow on insertion, so comparing with the new item is enough.
  textExtent_.x = std::max(textExtent_.x, item.textSize.x);
  textExtent_.y = std::max(textExtent_.y, item.textSize.y);
  items_.insert(items_.begin() + at, std::move(item));
  // A selected or hovered index at or after the new position moves up one and so stays on its
  // item; -1 stays, being below any position.
  for (int32_t* follower : {&selected_, &hovered_})
    if (*follower >= at) ++*follower;
  UpdateLayout();
  return S_OK;
}

HRESULT KVRGUIListBox::RemoveItem(int32_t index) {
  // An index past the end does nothing; a negative one clears the whole list.
  if (index >= static_cast<int64_t>(items_.size())) return S_OK;
  if (index < 0) {
    items_.clear();
    selected_ = hovered_ = -1;
  } else {
    items_.erase(items_.begin() + index);
    for (int32_t* follower : {&selected_, &hovered_}) {
      // The removed item loses its selection and hover, and later indices move down one.
      if (*follower == index)
        *follower = -1;
      else if (*follower > index)
        --*follower;
    }
  }
  // Extents are rebuilt from scratch, since the removed item may have been the widest or tallest.
  RemeasureExtents();
  UpdateLayout();
  return S_OK;
}

// --- the text -------------------------------------------------------------------------------

HRESULT KVRGUIListBox::SetTextMargin(int32_t margin) {
  textMargin = margin;
  // Only the rows are re-placed; the row size, which counts the margin, follows at the next
  // UpdateLayout.
  LayoutItems();
  return S_OK;
}

HRESULT KVRGUIListBox::SetTextAlignment(int32_t edges) {
  AlignText(edges);
  LayoutItems();
  return S_OK;
}

HRESULT KVRGUIListBox::GetVerticalScrollBar(IKVRGUIScrollBar** out) { return HandOutBar(vBar_, out); }

HRESULT KVRGUIListBox::GetHorizontalScrollBar(IKVRGUIScrollBar** out) { return HandOutBar(hBar_, out); }

// --- looks ----------------------------------------------------------------------------------

void KVRGUIListBox::ApplyFrameColours() {
  if (skin == nullptr) return;
  const ListBoxColours& colours = skin->listBoxColours;
  // Each pair gives its enabled or disabled colours by the current state.
  auto set = [this](const ColourPair& pair) { return enabled ? pair.enabled.rgb : pair.disabled.rgb; };
  ApplySkinColours(set(colours.background), backgroundQuad_, 4);
  ApplySkinColours(set(colours.frame), frameLines_, 4);
  ApplySkinColours(set(colours.itemFrame), areaFrameLines_, 4);
}

void KVRGUIListBox::ShowItem(ListBoxItem& item, Look look) {
  if (skin != nullptr) {
    const ListBoxColours& colours = skin->listBoxColours;
    // The fill follows the look, while the outline always takes the first set.
    const ColourSet& fill = look == Look::Selected  ? colours.selected
                            : look == Look::Hovered ? colours.item.sets[2]
                                                    : colours.item.sets[0];
    ApplySkinColours(fill.rgb, item.quad, 4);
    ApplySkinColours(colours.itemOutline.sets[0].rgb, item.outline, 4);
  }
  // A sprite shows the look's frame while enabled and frame 4 while disabled.
  if (item.sprite != nullptr) item.sprite->SetFrame(enabled ? static_cast<int>(look) : 4);
}

HRESULT KVRGUIListBox::SetVisible(bool value) {
  KVRGUIControl::SetVisible(value);
  // Shown again, the bars show only while they are needed.
  if (value) {
    vBar_->SetVisible(vBarNeeded_);
    hBar_->SetVisible(hBarNeeded_);
  }
  return S_OK;
}

HRESULT KVRGUIListBox::SetEnabled(bool value) {
  KVRGUIControl::SetEnabled(value);
  for (ListBoxItem& item : items_)
    if (item.sprite != nullptr) item.sprite->SetFrame(value ? 0 : 4);
  ApplyFrameColours();
  return S_OK;
}

HRESULT KVRGUIListBox::SetPartTexture(uint16_t part, const char* texture, int32_t columns, int32_t rows) {
  // The item texture is kept for the per-row sprites that LayoutItems creates.
  if (part == 1) {
    itemTexture_ = texture != nullptr ? texture : "";
    itemColumns_ = columns;
    itemRows_ = rows;
  }
  const HRESULT own = KVRGUIControl::SetPartTexture(part, texture, columns, rows);
  HRESULT forwarded = S_OK;
  // Parts 2 to 5 become the horizontal bar's 0 to 3, and parts 6 to 9 the vertical bar's 0 to 3.
  if (part >= 2 && part <= 5) forwarded = hBar_->SetPartTexture(part - 2, texture, columns, rows);
  if (part >= 6 && part <= 9) forwarded = vBar_->SetPartTexture(part - 6, texture, columns, rows);
  // The result is S_OK only when the two results add up to zero, as when both are S_OK.
  return int64_t(own) + int64_t(forwarded) != 0 ? E_FAIL : S_OK;
}

HRESULT KVRGUIListBox::SetAlpha(uint8_t value) {
  KVRGUIControl::SetAlpha(value);
  // Alpha reaches the control's shapes, every row's shapes and sprite, and the shared text record.
  for (Vertex2D* shape : {backgroundQuad_, frameLines_, areaFrameLines_}) SetVertexAlpha(shape, 4, value);
  for (ListBoxItem& item : items_) {
    SetVertexAlpha(item.quad, 4, value);
    SetVertexAlpha(item.outline, 4, value);
    if (item.sprite != nullptr) item.sprite->SetAlpha(value);
  }
  textRecord_.SetAlpha(value);
  return S_OK;
}

HRESULT KVRGUIListBox::Draw() {
  if (!visible) return S_OK;
  EnsureLayout();
  Rect clip;
  GetClipRect(&clip);
  const ::Rect rendererClip = ToClip(clip);
  if (useSkin) {
    DrawQuad(backgroundQuad_, rendererClip);
    // Skin mode draws the background, then the item area's frame, then the outer frame on top.
    DrawOutline(areaFrameLines_, rendererClip);
    DrawOutline(frameLines_, rendererClip);
  } else {
    // The last part textures the vertical bar's track, which the bar draws.
    for (int32_t part = 0; part < kDrawnParts; ++part) parts[part]->Draw(&clip);
  }
  // Rows and texts are clipped to the item area narrowed by margin plus inset, and nothing is
  // drawn if that clip is empty.
  const Rect itemClip = ItemClip(clip, itemArea_, textMargin + int64_t(kInset));
  if (itemClip.left < itemClip.right && itemClip.top < itemClip.bottom) {
    const ::Rect rendererItemClip = ToClip(itemClip);
    // All row shapes or sprites are drawn before any text, so no row covers a text.
    for (ListBoxItem& item : items_) {
      if (!item.visible) continue;
      if (useSkin) {
        DrawQuad(item.quad, rendererItemClip);
        DrawOutline(item.outline, rendererItemClip);
      } else if (item.sprite != nullptr) {
        item.sprite->Draw(&itemClip);
      }
    }
    IRenderer* renderer = g_module.renderer;
    if (renderer != nullptr && font != nullptr) {
      for (const ListBoxItem& item : items_) {
        if (!item.visible || item.text.empty()) continue;
        // One text record serves every row, so its text and position are set before each draw.
        textRecord_.SetText(item.text.c_str());
        textRecord_.MoveTo(item.textPosition);
        renderer->DrawText(1, &textRecord_.Record(font->GetRendererFontPtr()), &rendererItemClip);
      }
    }
  }
  return KVRGUIControl::Draw();
}

// --- layout ---------------------------------------------------------------------------------

void KVRGUIListBox::UpdateLayout() {
  KVRGUIControl::UpdateLayout();
  if (useSkin) {
    SetQuadVertices(backgroundQuad_, &rect);
    SetQuadVertices(frameLines_, &rect);
  } else if (parts.size() == kPartCount) {
    parts[0]->SetSize(rect.right - rect.left, rect.bottom - rect.top);
    parts[0]->SetPositionXY(rect.left, rect.top);
    PlaceBars();
  }
  if (vBar_ == nullptr || hBar_ == nullptr) return;  // still being built

  // The area starts inset on all sides; room for the bars is taken off once it is known which of
  // them show.
  itemArea_ = Rect(rect.left + kInset, rect.top + kInset, rect.right - kInset, rect.bottom - kInset);
  itemWidth_ = itemArea_.right - itemArea_.left;
  if (font != nullptr && !items_.empty()) {
    const int64_t margins = 2 * int64_t(textMargin);
    // A row is at least as wide as the area and as the widest text plus both margins.
    itemWidth_ = Saturate(std::max<int64_t>(itemWidth_, textExtent_.x + margins));
    itemHeight_ = Saturate(std::max<int64_t>(itemHeight_, textExtent_.y + margins));  // never shrinks: at least 1
  }
  // The vertical bar is needed when the content outgrows the full-height area, the horizontal one
  // when a row is wider than the full-width area. Both are decided before either bar takes room.
  vBarNeeded_ = int64_t(itemArea_.bottom) - itemArea_.top < ContentHeight();
  vBar_->SetVisible(vBarNeeded_);
  hBarNeeded_ = int64_t(itemArea_.right) - itemArea_.left < itemWidth_;
  hBar_->SetVisible(hBarNeeded_);

  // Example: a rect 200 wide from 0 with a vertical bar 25 wide gives right = 200 - (25 + 4) =
  // 171.
  itemArea_.right = rect.right - (vBarNeeded_ ? WidthOf(vBar_) + 2 * kInset : kInset);
  itemArea_.bottom = rect.bottom - (hBarNeeded_ ? HeightOf(hBar_) + 2 * kInset : kInset);
  if (useSkin) SetQuadVertices(areaFrameLines_, &itemArea_);

  // The scroll range is how far the content exceeds the area: rows 300 wide in a 171-wide area
  // give 129 for the horizontal bar, and the vertical range adds 2. Without a bar the offset is 0.
  scrollX_ = hBarNeeded_ ? ScrollFromBar(hBar_, int64_t(itemWidth_) - (int64_t(itemArea_.right) - itemArea_.left)) : 0;
  scrollY_ = vBarNeeded_ ? ScrollFromBar(vBar_, ContentHeight() + 2 - (int64_t(itemArea_.bottom) - itemArea_.top)) : 0;
  ClampScroll();
  // Rows are not moved here; LayoutItems places them and clears this flag.
  layoutPending_ = true;
}

void KVRGUIListBox::LayoutItems() {
  layoutPending_ = false;
  // The rows' origin shifts left and up by the scroll offsets.
  const int64_t x0 = int64_t(itemArea_.left) - scrollX_, y0 = int64_t(itemArea_.top) - scrollY_;
  for (size_t i = 0; i < items_.size(); ++i) {
    ListBoxItem& item = items_[i];
    const ItemSpan span = ItemSpanAt(y0, static_cast<int64_t>(i), itemHeight_);
    const Rect r = ItemRect(x0, span, itemWidth_);
    // textSize and textPosition are the control's own fields, used as scratch: PlaceText reads the
    // row's text size and writes where its text goes.
    textSize = item.textSize;
    PlaceText(r);
    item.textPosition = textPosition;
    SetQuadVertices(item.quad, &r);
    SetQuadVertices(item.outline, &r);
    if (!useSkin) {
      // In texture mode a row gets its sprite once, and only when part 1 has a texture; the sprite
      // takes the remembered item texture and the current alpha.
      if (item.sprite == nullptr && parts[1]->GetFrameRecord().texture != nullptr) {
        item.sprite.reset(new KVRSprite((name_ + "_item").c_str()));
        item.sprite->SetTexture(itemTexture_.c_str(), itemColumns_, itemRows_);
        item.sprite->SetAlpha(alpha);
      }
      if (item.sprite != nullptr) {
        item.sprite->SetSize(r.right - r.left, r.bottom - r.top);
        item.sprite->SetPositionXY(r.left, r.top);
      }
    }
    // Layout shows rows as selected or normal only.
    ShowItem(item, static_cast<int64_t>(i) == selected_ ? Look::Selected : Look::Normal);
    // Strictly inside: an item taller than the area that covers it is not shown.
    auto inside = [this](int64_t y) { return itemArea_.top < y && y < itemArea_.bottom; };
    item.visible = inside(span.top) || inside(span.bottom);
  }
}

void KVRGUIListBox::OnResizeChildren(IEvent* event) {
  // The snapshot holds each child, so a handler may remove or free its own control during the
  // walk.
  const ControlSnapshot kids(children);
  for (KVRGUIControl* child : kids) {
    CDelegateList1& list = child->handlers[CONTROL_EVENT_RESIZE];
    if (!list.IsEmpty()) list.Invoke(event);
  }
}

}  // namespace KVR_Scenes
