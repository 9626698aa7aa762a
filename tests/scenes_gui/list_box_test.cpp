// The list box as a user meets it: items inserted and removed with the selection and hover
// following them, the bars that show only when needed, hover and selection by the mouse, the
// keys and the wheel with their scrolling (empty, unselected and very long lists too), what it
// draws in skin and texture mode, alpha, the disabled state and the GUI manager's create and get.
// The font's glyphs are 8 x 16, so with the margin of 2 an item is 20 high.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <IKVRGUIListBox.h>

#include "2D/KVRSprite.h"
#include "GUI/KVRGUIButton.h"
#include "GUI/KVRGUIListBox.h"
#include "GUI/KVRGUIScrollBar.h"
#include "TextureManager.h"
#include "ff_fixtures.h"
#include "gui_fixture.h"

using KVR_Scenes::KVRGUIListBox;
using KVR_Scenes::KVRGUIScrollBar;
using KVR_Scenes::Point;
using GuiRect = KVR_Scenes::Rect;

namespace {

enum : uint32_t { HOME = 199, UP = 200, PAGE_UP = 201, LEFT = 203, RIGHT = 205, END = 207, DOWN = 208, PAGE_DOWN = 209 };
constexpr uint32_t kNormal = 0xC8C8FA, kHovered = 0x9696B4, kSelected = 0x464664;
constexpr int32_t kWheelUp = 120, kWheelDown = -120;

using Edges = std::array<int32_t, 4>;
Edges EdgesOf(const KVR_Scenes::Rect& r) { return Edges{r.left, r.top, r.right, r.bottom}; }

// 200 x 200 at (100, 100): the item area starts at (102, 102) and holds nine items without a bar.
const GuiRect kBig(100, 100, 300, 300);
// 100 x 110: with twelve items the area is (102, 102)-(171, 208), five items high.
const GuiRect kFivePage(100, 100, 200, 210);

}  // namespace

class ListBoxTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    LoadFont("fnt", 16);
    ASSERT_EQ(gui->SetFont("fnt"), S_OK);
    logger.Clear();
  }
  void LoadFont(const char* name, int32_t glyphHeight) {
    const std::string path = std::string("data.zip;") + name + ".kft";
    fileSystem.files[path] = ff_fixtures::UniformKft(8, glyphHeight);
    ASSERT_EQ(resources->Load(path.c_str(), name, nullptr), S_OK);
  }
  // A list box of `count` items "item 1", "item 2", ...
  KVRGUIListBox* Box(const std::string& name, const GuiRect& rect, int count = 0) {
    IKVRGUIListBox* box = nullptr;
    EXPECT_EQ(gui->CreateListBox(name.c_str(), &rect, &box), S_OK);
    if (box == nullptr) return nullptr;
    held.push_back(box);
    for (int i = 1; i <= count; ++i) box->InsertItem(("item " + std::to_string(i)).c_str(), -1);
    return dynamic_cast<KVRGUIListBox*>(box);
  }
  // Drops a box from the GUI so the next one at the same place is the one under the mouse.
  void Drop(KVRGUIListBox* box) {
    gui->RemoveControl(box->GetNameString().c_str());
    gui->Update(1.0f);
  }
  static std::vector<std::string> Texts(KVRGUIListBox* box) {
    std::vector<std::string> texts;
    for (const KVR_Scenes::ListBoxItem& item : box->Items()) texts.push_back(item.text);
    return texts;
  }
  static Point Centre(KVRGUIListBox* box, int i) {
    const Vertex2D* q = box->Items().at(i).quad;
    return Point(static_cast<int32_t>((q[0].x + q[2].x) / 2), static_cast<int32_t>((q[0].y + q[2].y) / 2));
  }
  void ClickItem(KVRGUIListBox* box, int i) {
    const Point at = Centre(box, i);
    Click(at.x, at.y);
  }
  void HoverItem(KVRGUIListBox* box, int i) {
    const Point at = Centre(box, i);
    MoveTo(at.x, at.y);
  }
  static std::vector<uint32_t> ItemColours(KVRGUIListBox* box) {
    std::vector<uint32_t> colours;
    for (const KVR_Scenes::ListBoxItem& item : box->Items()) colours.push_back(Colour(item.quad[0]));
    return colours;
  }
  static int32_t BarValue(KVRGUIScrollBar* bar) { return bar->GetIntValue(); }
  std::vector<const doubles::DrawCall*> DrawnCalls() {
    renderer.drawCalls.clear();
    gui->Draw();
    std::vector<const doubles::DrawCall*> calls;
    for (const doubles::DrawCall& call : renderer.drawCalls) calls.push_back(&call);
    return calls;
  }
  static Edges ClipOf(const doubles::DrawCall* call) {
    return Edges{call->clip.left, call->clip.top, call->clip.right, call->clip.bottom};
  }
  // A white texture cut into five frames, for the parts.
  static void MakePartTexture() {
    std::vector<uint8_t> pixels(100 * 20 * 4, 0xFF);
    ASSERT_EQ(KVR_Scenes::TextureManager::GetInstance()->CreateFromPixels(pixels.data(), 100, 20, "tex_lb"), S_OK);
  }
};

TEST_F(ListBoxTest, InsertAndRemoveKeepTheOrder) {
  KVRGUIListBox* box = Box("lb", kBig);
  box->InsertItem("a", -1);
  box->InsertItem("b", -1);
  box->InsertItem("c", 0);  // after the item at 0
  box->InsertItem("d", 3);  // past the end: nothing
  EXPECT_EQ(Texts(box), (std::vector<std::string>{"a", "c", "b"}));
  box->RemoveItem(1);
  EXPECT_EQ(Texts(box), (std::vector<std::string>{"a", "b"}));
  box->RemoveItem(5);
  EXPECT_EQ(Texts(box), (std::vector<std::string>{"a", "b"}));
  box->InsertItem(nullptr, -1);
  EXPECT_EQ(Texts(box), (std::vector<std::string>{"a", "b", ""}));
  box->RemoveItem(-1);
  EXPECT_TRUE(Texts(box).empty());
  EXPECT_EQ(logger.records.size(), 0u);
}

TEST_F(ListBoxTest, SelectionAndHoverFollowInsertionsAndRemovals) {
  struct Case {
    bool insert;
    int32_t index;
    int32_t selected, hovered;  // from 2 and 1 on a, b, c, d
  };
  const Case cases[] = {
      {true, -1, 2, 1}, {true, 0, 3, 2},  {true, 1, 3, 1},   {true, 2, 2, 1},    {false, 2, -1, 1},
      {false, 1, 1, -1}, {false, 0, 1, 0}, {false, 3, 2, 1}, {false, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.insert ? "insert " : "remove ") + std::to_string(c.index));
    KVRGUIListBox* box = Box("lb" + std::to_string(&c - cases), kBig);
    for (const char* text : {"a", "b", "c", "d"}) box->InsertItem(text, -1);
    ClickItem(box, 2);
    HoverItem(box, 1);
    ASSERT_EQ(box->Selected(), 2);
    ASSERT_EQ(box->Hovered(), 1);
    if (c.insert)
      box->InsertItem("e", c.index);
    else
      box->RemoveItem(c.index);
    EXPECT_EQ(box->Selected(), c.selected);
    EXPECT_EQ(box->Hovered(), c.hovered);
    // The mouse restores and highlights only items that exist.
    if (!box->Items().empty()) {
      HoverItem(box, 0);
      MoveTo(101, 150);  // inside the box, outside the item area
      ClickItem(box, 0);
      EXPECT_EQ(box->Selected(), 0);
    }
    Drop(box);
  }
}

TEST_F(ListBoxTest, BarsShowOnlyWhileTheItemsDoNotFit) {
  struct Case {
    int count;
    int textLength;
    bool vertical, horizontal;
  };
  // 100 x 100: the first item area is 96 x 96.
  const Case cases[] = {
      {4, 1, false, false},   // 80 < 96
      {5, 1, true, false},    // 100 > 96
      {1, 11, false, false},  // 88 + 4 fits
      {1, 12, false, true},   // 96 + 4 does not
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    KVRGUIListBox* box = Box("lb" + std::to_string(n++), GuiRect(10, 10, 110, 110));
    for (int i = 0; i < c.count; ++i) box->InsertItem(std::string(c.textLength, 'x').c_str(), -1);
    EXPECT_EQ(box->ItemHeight(), 20);
    EXPECT_EQ(box->VerticalBarNeeded(), c.vertical);
    EXPECT_EQ(box->VerticalBar()->visible, c.vertical);
    EXPECT_EQ(box->HorizontalBarNeeded(), c.horizontal);
    EXPECT_EQ(box->HorizontalBar()->visible, c.horizontal);
    const GuiRect area = box->ItemArea();
    EXPECT_EQ(area.left, 12);
    EXPECT_EQ(area.top, 12);
    EXPECT_EQ(area.right, c.vertical ? 81 : 108);
    EXPECT_EQ(area.bottom, c.horizontal ? 81 : 108);
  }
  // The bars' names, anchors and places.
  KVRGUIListBox* box = Box("lb", GuiRect(10, 10, 110, 110));
  EXPECT_EQ(box->VerticalBar()->GetNameString(), "lb_vertical_scroll_bar");
  EXPECT_EQ(box->VerticalBar()->anchors, 14);
  EXPECT_EQ(EdgesOf(RectOf(box->VerticalBar())), (Edges{83, 12, 108, 81}));
  EXPECT_EQ(box->HorizontalBar()->GetNameString(), "lb_horizontal_scroll_bar");
  EXPECT_EQ(box->HorizontalBar()->anchors, 13);
  EXPECT_EQ(EdgesOf(RectOf(box->HorizontalBar())), (Edges{12, 83, 81, 108}));
  int32_t children = 0;
  box->GetChildCount(&children);
  EXPECT_EQ(children, 2);
  IKVRGUIScrollBar* bar = nullptr;
  ASSERT_EQ(box->GetVerticalScrollBar(&bar), S_OK);
  EXPECT_EQ(bar, box->VerticalBar()->AsScrollBar());
  EXPECT_EQ(Refs(bar), 3);  // the child list, the list box's field and ours
  bar->Release();
  ASSERT_EQ(box->GetHorizontalScrollBar(&bar), S_OK);
  EXPECT_EQ(bar, box->HorizontalBar()->AsScrollBar());
  bar->Release();
  EXPECT_EQ(box->GetVerticalScrollBar(nullptr), E_POINTER);
  // Hidden and shown again, the list box shows no bar it does not need.
  box->SetVisible(false);
  box->SetVisible(true);
  EXPECT_FALSE(box->VerticalBar()->visible);
  EXPECT_FALSE(box->HorizontalBar()->visible);
}

TEST_F(ListBoxTest, ContentThatShrinksBackToFitScrollsBackToTheTop) {
  KVRGUIListBox* box = Box("lb", GuiRect(10, 10, 110, 110), 6);
  ClickItem(box, 0);
  Key(END);
  EXPECT_EQ(box->ScrollY(), 120 - 96);
  box->RemoveItem(5);
  box->RemoveItem(4);
  EXPECT_FALSE(box->VerticalBarNeeded());
  EXPECT_EQ(box->ScrollY(), 0);
  EXPECT_EQ(box->Items().at(0).quad[0].y, 14.0f);
  DrawnCalls();
  EXPECT_GE(QuadAt(14, 14), 0) << "the first item is drawn at the top";
}

TEST_F(ListBoxTest, ClicksSelectAndTheMouseHighlights) {
  KVRGUIListBox* box = Box("lb", kBig, 5);
  const uint32_t N = kNormal, H = kHovered, S = kSelected;
  EXPECT_EQ(ItemColours(box), (std::vector<uint32_t>{N, N, N, N, N}));
  ClickItem(box, 4);
  EXPECT_EQ(ItemColours(box), (std::vector<uint32_t>{N, N, N, N, S}));
  HoverItem(box, 2);
  EXPECT_EQ(ItemColours(box), (std::vector<uint32_t>{N, N, H, N, S}));
  HoverItem(box, 3);
  EXPECT_EQ(ItemColours(box), (std::vector<uint32_t>{N, N, N, H, S}));
  HoverItem(box, 4);  // onto the selected item: its colours stay
  EXPECT_EQ(ItemColours(box), (std::vector<uint32_t>{N, N, N, N, S}));
  ClickItem(box, 1);
  EXPECT_EQ(box->Selected(), 1);
  EXPECT_EQ(ItemColours(box), (std::vector<uint32_t>{N, S, N, N, N}));
  ClickItem(box, 1);  // the selected one again
  EXPECT_EQ(box->Selected(), 1);
  HoverItem(box, 2);
  MoveTo(101, 150);  // out of the item area
  EXPECT_EQ(box->Hovered(), -1);
  EXPECT_EQ(ItemColours(box), (std::vector<uint32_t>{N, S, N, N, N}));
  Click(150, 250);  // below the last item: nothing selected anew
  EXPECT_EQ(box->Selected(), 1);
  EXPECT_EQ(Colour(box->Items()[0].outline[0]), kNormal);
}

TEST_F(ListBoxTest, KeysAndTheWheelStepTheSelectionAndScrollItIntoView) {
  KVRGUIListBox* box = Box("lb", kFivePage, 12);
  ASSERT_EQ(EdgesOf(box->ItemArea()), (Edges{102, 102, 171, 208}));
  EXPECT_EQ(box->AsListBox()->OnKeyDown(nullptr), 1) << "keys without the focus";
  ClickItem(box, 0);
  struct Step {
    uint32_t key;   // 0: the wheel
    int32_t wheel;
    int32_t selected, scrollY, barValue;
  };
  // Content 240 high in an area of 106: scrollY runs from 0 to 136, the bar by 134ths.
  const Step steps[] = {
      {PAGE_DOWN, 0, 5, 16, 11},  {PAGE_DOWN, 0, 10, 116, 86}, {PAGE_DOWN, 0, 11, 136, 100},
      {PAGE_DOWN, 0, 11, 136, 100},  // no further than the last item
      {END, 0, 11, 134, 100},     {HOME, 0, 0, 0, 0},          {DOWN, 0, 1, 0, 0},
      {UP, 0, 0, 0, 0},           {UP, 0, 0, 0, 0},            {END, 0, 11, 134, 100},
      {PAGE_UP, 0, 6, 120, 89},   {UP, 0, 5, 100, 74},         {0, kWheelUp, 4, 80, 59},
      {0, kWheelDown, 5, 80, 59}, {END, 0, 11, 134, 100},      {DOWN, 0, 11, 134, 100},
      {0, kWheelDown, 11, 136, 100}, {30, 0, 11, 136, 100},  // another key only lays out
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key == 0 ? "wheel " + std::to_string(s.wheel) : "key " + std::to_string(s.key));
    if (s.key == 0)
      Wheel(s.wheel);
    else
      Key(s.key);
    EXPECT_EQ(box->Selected(), s.selected);
    EXPECT_EQ(box->ScrollY(), s.scrollY);
    EXPECT_EQ(BarValue(box->VerticalBar()), s.barValue);
  }
  // The last item is at the bottom of the area, the first rows are gone from view.
  EXPECT_TRUE(box->Items()[11].visible);
  EXPECT_FALSE(box->Items()[0].visible);
}

TEST_F(ListBoxTest, EmptyAndUnselectedListsTakeEveryKeyAndTheWheel) {
  struct Case {
    uint32_t key;  // 0: the wheel
    int32_t wheel;
    int32_t selected, scrollY;  // on twelve unselected items
  };
  const Case cases[] = {
      {HOME, 0, 0, 0},  {UP, 0, 0, 0},     {PAGE_UP, 0, 0, 0},  {LEFT, 0, -1, 0},        {RIGHT, 0, -1, 0},
      {END, 0, 11, 134}, {DOWN, 0, 0, 0},  {PAGE_DOWN, 0, 4, 0}, {30, 0, -1, 0},         {0, kWheelUp, 0, 0},
      {0, kWheelDown, 0, 0},
  };
  for (int count : {0, 12}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(count) + " items, " + (c.key == 0 ? "wheel " + std::to_string(c.wheel)
                                                                      : "key " + std::to_string(c.key)));
      KVRGUIListBox* box = Box("lb" + std::to_string(count) + "_" + std::to_string(&c - cases), kFivePage, count);
      MoveTo(0, 0);
      Click(101, 150);  // the focus, no item
      ASSERT_TRUE(box->focused);
      ASSERT_EQ(box->Selected(), -1);
      if (c.key == 0)
        Wheel(c.wheel);
      else
        Key(c.key);
      EXPECT_EQ(box->Selected(), count == 0 ? -1 : c.selected);
      EXPECT_EQ(box->ScrollY(), count == 0 ? 0 : c.scrollY);
      Drop(box);
    }
  }
}

TEST_F(ListBoxTest, DegenerateBarsAndItemHeightsDivideByNothing) {
  // A bar without range: the keys still scroll, the bar gives no offset.
  KVRGUIListBox* box = Box("lb", kFivePage, 12);
  box->VerticalBar()->SetRange(0, 0);
  ClickItem(box, 0);
  Key(END);
  EXPECT_EQ(box->ScrollY(), 134);
  EXPECT_EQ(BarValue(box->VerticalBar()), 0);
  const GuiRect down = RectOf(box->VerticalBar()->GetDownButtonControl());
  Click(down.left + 5, down.top + 5);
  EXPECT_EQ(box->ScrollY(), 0);
  box->InsertItem("more", -1);
  EXPECT_EQ(box->ScrollY(), 0);
  Drop(box);

  // With no vertical bar shown the bar goes to its minimum.
  box = Box("lb_few", kFivePage, 3);
  box->VerticalBar()->SetRange(10, 50);
  ClickItem(box, 0);
  Key(DOWN);
  EXPECT_EQ(BarValue(box->VerticalBar()), 10);
  Drop(box);

  // Glyphs 0 high and no margin: the items are 1 high, never 0.
  LoadFont("fnt_flat", 0);
  ASSERT_EQ(gui->SetFont("fnt_flat"), S_OK);
  box = Box("lb_flat", kFivePage);
  box->SetTextMargin(0);
  for (int i = 0; i < 3; ++i) box->InsertItem("", -1);
  EXPECT_EQ(box->ItemHeight(), 1);
  Click(101, 150);
  for (uint32_t key : {PAGE_DOWN, PAGE_UP, END, HOME}) Key(key);
  Wheel(kWheelDown);
  EXPECT_EQ(box->Selected(), 1);
}

TEST_F(ListBoxTest, AListPastThirtyTwoBitProductsScrollsToItsEnd) {
  LoadFont("fnt_tall", 9996);  // items 10 000 high
  ASSERT_EQ(gui->SetFont("fnt_tall"), S_OK);
  KVRGUIListBox* box = Box("lb", kBig);
  for (int i = 0; i < 5000; ++i) box->InsertItem("x", -1);
  ASSERT_EQ(box->ItemHeight(), 10000);
  ASSERT_EQ(EdgesOf(box->ItemArea()), (Edges{102, 102, 271, 298}));
  Click(150, 150);
  Key(END);
  EXPECT_EQ(box->Selected(), 4999);
  EXPECT_EQ(box->ScrollY(), 50000000 - 196);
  EXPECT_EQ(BarValue(box->VerticalBar()), 100);
  Key(HOME);
  // Ten steps of 10 take the bar to 100: the whole content less the area, and 2.
  const GuiRect down = RectOf(box->VerticalBar()->GetDownButtonControl());
  for (int i = 0; i < 10; ++i) Click(down.left + 5, down.top + 5);
  EXPECT_EQ(BarValue(box->VerticalBar()), 100);
  EXPECT_EQ(box->ScrollY(), 50000000 + 2 - 196);
  EXPECT_TRUE(box->Items()[4999].visible);
  EXPECT_FALSE(box->Items()[4998].visible);
}

TEST_F(ListBoxTest, LeftAndRightStepTheHorizontalBarWithNoEvent) {
  KVRGUIListBox* box = Box("lb", GuiRect(10, 10, 110, 110));
  box->InsertItem(std::string(20, 'w').c_str(), -1);  // 164 wide in an area of 96
  ASSERT_TRUE(box->HorizontalBarNeeded());
  gui_test::Watch(box->HorizontalBar()->GetDownButtonControl());
  ClickItem(box, 0);
  gui_test::Events().clear();
  Key(RIGHT);
  EXPECT_EQ(box->ScrollX(), (164 - 96) * 10 / 100);
  EXPECT_EQ(gui_test::Events(), (std::vector<std::string>{"(null):Click"}));
  EXPECT_EQ(box->Items()[0].quad[0].x, 14.0f - box->ScrollX());
  Key(LEFT);
  EXPECT_EQ(box->ScrollX(), 0);
}

TEST_F(ListBoxTest, SkinModeDrawsFramesThenItemsThenTextsThenTheBars) {
  KVRGUIListBox* box = Box("lb", GuiRect(10, 10, 110, 110));
  for (const char* text : {"item 1", "item 2", "", "item 4", "item 5", "item 6"}) box->InsertItem(text, -1);
  const auto calls = DrawnCalls();
  ASSERT_GE(calls.size(), 18u);
  const Edges whole{10, 10, 110, 110}, items{12, 12, 81, 108};
  using doubles::DrawKind;
  struct Expected {
    DrawKind kind;
    Edges clip;
    float x, y;  // the first vertex
    uint32_t colour;
  };
  std::vector<Expected> expected = {
      {DrawKind::Polygons, whole, 10, 10, 0x9696B4},
      {DrawKind::Lines, whole, 12, 12, 0xFFAA00},
      {DrawKind::Lines, whole, 10, 10, 0x55556E},
  };
  // Items 0 to 4 show (item 5 lies below the area).
  for (int i = 0; i < 5; ++i) {
    expected.push_back({DrawKind::Polygons, items, 14, 14.0f + 20 * i, kNormal});
    expected.push_back({DrawKind::Lines, items, 14, 14.0f + 20 * i, kNormal});
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const Expected& e = expected[i];
    EXPECT_EQ(calls[i]->kind, e.kind);
    EXPECT_TRUE(calls[i]->clipped);
    EXPECT_EQ(ClipOf(calls[i]), e.clip);
    EXPECT_TRUE(calls[i]->blend);
    ASSERT_EQ(calls[i]->vertices.size(), 4u);
    EXPECT_EQ(calls[i]->vertices[0].x, e.x);
    EXPECT_EQ(calls[i]->vertices[0].y, e.y);
    EXPECT_EQ(Colour(calls[i]->vertices[0]), e.colour);
    if (e.kind == DrawKind::Polygons) {
      EXPECT_EQ(calls[i]->endFlags, (std::vector<uint32_t>{0, 0, 0, 1}));
    }
    if (e.kind == DrawKind::Lines) {
      EXPECT_EQ(calls[i]->endFlags, (std::vector<uint32_t>{0, 0, 0, 2}));
      EXPECT_TRUE(calls[i]->secondFlag);
    }
  }
  // One text call of one record per shown item with a text: not the empty item 2.
  const int texts[] = {0, 1, 3, 4};
  for (int k = 0; k < 4; ++k) {
    const doubles::DrawCall* call = calls[13 + k];
    ASSERT_EQ(call->kind, DrawKind::Text);
    ASSERT_EQ(call->texts.size(), 1u);
    EXPECT_EQ(call->strings[0], "item " + std::to_string(texts[k] + 1));
    EXPECT_EQ(ClipOf(call), items);
    EXPECT_EQ(call->texts[0].head.x, 16);  // the item's left, the margin
    EXPECT_EQ(call->texts[0].head.y, 15 + 20 * texts[k]);  // middle of 18 for 16
  }
  // Then the vertical bar, whose quad comes first.
  EXPECT_EQ(calls[17]->kind, DrawKind::Polygons);
  EXPECT_EQ(calls[17]->vertices.at(0).x, 83.0f);

  // An item taller than the area that covers it is not drawn.
  Drop(box);
  box = Box("lb_tall", GuiRect(10, 10, 310, 110));
  box->SetTextMargin(60);
  box->InsertItem("", -1);  // 136 high in an area of 96
  Click(100, 50);
  Key(END);
  EXPECT_FALSE(box->Items()[0].visible);
  DrawnCalls();
  EXPECT_GE(QuadAt(10, 10), 0);
  EXPECT_EQ(QuadAt(14, 12 - 40 + 2), -1);
}

TEST_F(ListBoxTest, AlphaReachesEveryShapeAndTheText) {
  KVRGUIListBox* box = Box("lb", kBig, 2);
  box->SetTextColor(0x336699);
  box->SetAlpha(128);
  const auto calls = DrawnCalls();
  int shapes = 0, texts = 0;
  for (const doubles::DrawCall* call : calls) {
    if (call->kind == doubles::DrawKind::Text) {
      EXPECT_FLOAT_EQ(call->texts.at(0).head.a, 128 / 255.0f);
      EXPECT_EQ(Colour(Vertex2D{0, 0, call->texts[0].head.r, call->texts[0].head.g, call->texts[0].head.b, 1}),
                0x336699u);
      ++texts;
      continue;
    }
    for (const Vertex2D& v : call->vertices) EXPECT_FLOAT_EQ(v.a, 128 / 255.0f);
    ++shapes;
  }
  EXPECT_EQ(texts, 2);
  EXPECT_EQ(shapes, 3 + 2 * 2);  // background, two frames, two quads and outlines; no bar shows
}

TEST_F(ListBoxTest, TextureModeDrawsPartsAndItemSpritesByState) {
  MakePartTexture();
  KVRGUIListBox* box = Box("lb", kBig, 3);
  for (uint16_t part = 0; part < 10; ++part) EXPECT_EQ(box->SetPartTexture(part, "tex_lb", 5, 1), S_OK);
  EXPECT_NE(box->HorizontalBar()->parts[0]->GetFrameRecord().texture, nullptr) << "part 2 is the horizontal bar's";
  EXPECT_NE(box->VerticalBar()->parts[3]->GetFrameRecord().texture, nullptr) << "part 9 is the vertical track's";
  EXPECT_NE(box->VerticalBar()->GetTrackControl()->parts[0]->GetFrameRecord().texture, nullptr);
  EXPECT_EQ(box->SetPartTexture(10, "tex_lb", 5, 1), E_FAIL);
  ASSERT_EQ(box->SetUseSkin(false), S_OK);
  ClickItem(box, 2);
  HoverItem(box, 1);
  const auto calls = DrawnCalls();
  std::vector<const IRenderer::SpriteFrameRecord*> sprites;
  for (const doubles::DrawCall* call : calls) {
    EXPECT_NE(call->kind, doubles::DrawKind::Polygons) << "no skin shapes";
    if (call->kind == doubles::DrawKind::Sprites) sprites.push_back(&call->frames.at(0));
  }
  // Parts 0 to 8 (part 9 is left to the vertical bar, hidden like the other), then the items.
  ASSERT_EQ(sprites.size(), 9u + 3u);
  EXPECT_EQ(sprites[0]->head.x, 100);
  EXPECT_EQ(sprites[0]->width, 200);
  for (int i = 0; i < 3; ++i) {
    const IRenderer::SpriteFrameRecord* item = sprites[9 + i];
    EXPECT_EQ(item->frameIndex, uint32_t(i)) << "normal, hovered, selected";
    EXPECT_EQ(item->head.x, 104);
    EXPECT_EQ(item->head.y, 104 + 20 * i);
    EXPECT_EQ(item->width, 192);
    EXPECT_EQ(item->height, 18);
  }
}

TEST_F(ListBoxTest, ItemSpritesLiveThroughGrowthRemovalAndDestruction) {
  MakePartTexture();
  KVRGUIListBox* box = Box("lb", kBig);
  box->SetPartTexture(1, "tex_lb", 5, 1);
  box->SetUseSkin(false);
  for (int i = 0; i < 100; ++i) {
    box->InsertItem(("item " + std::to_string(i)).c_str(), i % 3 == 0 ? -1 : 0);
    if (i % 10 == 0) gui->Draw();  // sprites made for the items so far, then the vector grows
  }
  ClickItem(box, 3);
  HoverItem(box, 4);
  box->RemoveItem(4);
  box->RemoveItem(3);
  for (int y = 104; y < 300; y += 7) MoveTo(150, y);
  Click(150, 114);
  EXPECT_EQ(box->Selected(), 0);
  for (const KVR_Scenes::ListBoxItem& item : box->Items()) ASSERT_NE(item.sprite, nullptr);
  // Disabled: the clicks, keys and the wheel are refused, the sprites show frame 4.
  box->SetEnabled(false);
  EXPECT_EQ(box->AsListBox()->OnMouseDown(nullptr), 1);
  EXPECT_EQ(box->AsListBox()->OnKeyDown(nullptr), 1);
  EXPECT_EQ(box->AsListBox()->OnMouseWheel(nullptr), 1);
  ClickItem(box, 1);
  Key(DOWN);
  Wheel(kWheelDown);
  EXPECT_EQ(box->Selected(), 0);
  for (const KVR_Scenes::ListBoxItem& item : box->Items()) EXPECT_EQ(item.sprite->GetFrameRecord().frameIndex, 4u);
  box->InsertItem("late", -1);
  EXPECT_EQ(box->Items().back().sprite->GetFrameRecord().frameIndex, 4u);
}

TEST_F(ListBoxTest, ManagerCreatesAndFindsListBoxes) {
  KVRGUIListBox* box = Box("lb", kBig);
  int type = 0;
  box->GetType(&type);
  EXPECT_EQ(type, 31);
  EXPECT_EQ(box->ItemHeight(), 16) << "the height of \"A\" before any item";
  for (REFIID iid : {IID_IUnknown, IID_IKVRObject, IID_IKVRGUIControl, IID_IKVRGUIListBox}) {
    void* face = nullptr;
    ASSERT_EQ(box->QueryInterface(iid, &face), S_OK);
    EXPECT_EQ(face, box->AsListBox());
    box->Release();
  }
  IKVRGUIListBox* again = reinterpret_cast<IKVRGUIListBox*>(&again);
  EXPECT_EQ(gui->CreateListBox("lb", &kBig, &again), 1);
  EXPECT_EQ(again, nullptr);
  IKVRGUIListBox* found = nullptr;
  ASSERT_EQ(gui->GetListBox("lb", &found), S_OK);
  EXPECT_EQ(found, box->AsListBox());
  found->Release();
  EXPECT_EQ(gui->GetListBox("lb_none", &found), E_FAIL);
  Window("win", GuiRect(400, 400, 600, 600));
  EXPECT_EQ(gui->GetListBox("win", &found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"KVRGUIManager: listbox **lb** is already added.",
                                                         "KVRGUIManager: List box **lb_none** doesn't exist."}));
  EXPECT_EQ(logger.CountEntries("Failed to query interface.", LOG_ERROR), 1);
}
