// The scroll bar: its children and travel, the value arithmetic with its clamps and degenerate
// ranges, the step buttons and the dragged track through real mouse input, its anchors, parts,
// drawing, and the GUI manager's create and get.
#include <gtest/gtest.h>

#include <climits>

#include <IKVRGUIScrollBar.h>

#include "GUI/KVRGUIButton.h"
#include "GUI/KVRGUIScrollBar.h"
#include "TextureManager.h"
#include "ff_fixtures.h"
#include "gui_fixture.h"

using KVR_Scenes::KVRGUIScrollBar;
using KVR_Scenes::Point;
using GuiRect = KVR_Scenes::Rect;

// Test fixture for scroll bars, made through the GUI manager's interface and checked through the
// concrete class.
class ScrollBarTest : public GuiTest {
 protected:
  // Creates the bar and keeps its interface in `held` for the fixture. Returns null if creation
  // failed, so each test's first use of the bar fails.
  KVRGUIScrollBar* Bar(const char* name, const GuiRect& rect, int32_t orientation) {
    IKVRGUIScrollBar* bar = nullptr;
    EXPECT_EQ(gui->CreateScrollBar(name, &rect, orientation, &bar), S_OK);
    if (bar == nullptr) return nullptr;
    held.push_back(bar);
    return dynamic_cast<KVRGUIScrollBar*>(bar);
  }
  // The sentinel -12345 lies outside every range these tests set, so a GetValue that never writes
  // its output shows up as a mismatch.
  static int32_t Value(KVRGUIScrollBar* bar) {
    int32_t value = -12345;
    EXPECT_EQ(bar->GetValue(&value), S_OK);
    return value;
  }
  // Reads the control's position field, which is local to its parent. RectOf gives absolute
  // coordinates, as the track check in the first test shows.
  static Point At(KVR_Scenes::KVRGUIControl* control) { return control->position; }
};

// The vertical case traces the layout: the bar is 25 x 200. The up button sits 2 in, and the down
// button at 200 - 2 - 20 = 178. The track starts at 2 + 20 + 2 = 24. It can travel down to 178 - 2
// - 20 = 156, where the travel rectangle ends.
TEST_F(ScrollBarTest, ChildrenAnchorsAndTravelByOrientation) {
  struct Case {
    int32_t orientation;
    GuiRect rect;
    int32_t anchors[4];  // bar, up, down, track
    Point up, down, track;
    GuiRect travel;
  };
  const Case cases[] = {
      {SCROLL_BAR_VERTICAL, GuiRect(10, 20, 35, 220), {14, 7, 13, 5}, {2, 2}, {2, 178}, {2, 24}, {2, 24, 2, 156}},
      {SCROLL_BAR_HORIZONTAL, GuiRect(10, 20, 210, 45), {13, 11, 14, 10}, {2, 2}, {178, 2}, {24, 2}, {24, 2, 156, 2}},
      // Neither: the children stay at (0, 0) and the bar keeps the base anchors.
      {7, GuiRect(10, 20, 210, 45), {3, 3, 3, 3}, {0, 0}, {0, 0}, {0, 0}, {0, 0, 0, 0}},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    // Each case needs its own name because the manager refuses duplicates, as the manager test
    // shows.
    KVRGUIScrollBar* bar = Bar(("sb" + std::to_string(index++)).c_str(), c.rect, c.orientation);
    ASSERT_NE(bar, nullptr);
    const std::string name = bar->GetNameString();
    int type = 0;
    bar->GetType(&type);
    EXPECT_EQ(type, 30);
    EXPECT_EQ(Value(bar), 0);
    EXPECT_EQ(bar->GetMinimum(), 0);
    EXPECT_EQ(bar->GetMaximum(), 100);
    EXPECT_EQ(bar->GetStep(), 10);
    // The bar itself cannot be dragged, but its track can, and the drag test relies on that.
    EXPECT_FALSE(bar->movable);
    EXPECT_TRUE(bar->GetTrackControl()->movable);
    KVR_Scenes::KVRGUIButton* children[3] = {bar->GetUpButtonControl(), bar->GetDownButtonControl(),
                                             bar->GetTrackControl()};
    // The children come in a fixed order: up, down, track. The loop below pairs them with their
    // suffixes and with anchors 1 to 3.
    ASSERT_EQ(bar->children.size(), 3u);
    const char* suffixes[3] = {"_upBtn", "_downBtn", "_track"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bar->children[i], children[i]);
      EXPECT_EQ(children[i]->GetNameString(), name + suffixes[i]);
      EXPECT_EQ(RectOf(children[i]).right - RectOf(children[i]).left, 20);
      EXPECT_EQ(children[i]->anchors, c.anchors[i + 1]);
    }
    EXPECT_EQ(bar->anchors, c.anchors[0]);
    EXPECT_EQ(At(children[0]).x, c.up.x);
    EXPECT_EQ(At(children[0]).y, c.up.y);
    EXPECT_EQ(At(children[1]).x, c.down.x);
    EXPECT_EQ(At(children[1]).y, c.down.y);
    EXPECT_EQ(At(children[2]).x, c.track.x);
    EXPECT_EQ(At(children[2]).y, c.track.y);
    EXPECT_EQ(RectOf(children[2]).left, c.rect.left + c.track.x);  // absolute rectangles follow
    const GuiRect travel = bar->Travel();
    EXPECT_EQ(travel.left, c.travel.left);
    EXPECT_EQ(travel.top, c.travel.top);
    EXPECT_EQ(travel.right, c.travel.right);
    EXPECT_EQ(travel.bottom, c.travel.bottom);
    // The parts use lowercase suffixes, unlike the children's names, and part 0 carries the bar's
    // bare name.
    const char* partNames[4] = {"", "_upbtn", "_downbtn", "_track"};
    ASSERT_EQ(bar->parts.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bar->parts[i]->GetNameString(), name + partNames[i]);
  }
  IKVRGUIButton* registered = nullptr;
  // Looking up a child's name through the manager fails, because the children are kept only inside
  // the bar.
  EXPECT_EQ(gui->GetButton("sb0_track", &registered), E_FAIL);  // the children are not registered
}

TEST_F(ScrollBarTest, ValueClampsTruncatesAndPlacesTheTrack) {
  KVRGUIScrollBar* bar = Bar("sb", GuiRect(0, 0, 25, 200), SCROLL_BAR_VERTICAL);  // travel 24..156
  KVR_Scenes::KVRGUIButton* track = bar->GetTrackControl();
  struct Case {
    float set;
    int32_t read, trackY;
  };
  // The track's y is truncated (132 x value / 100 + 24), worked out with the product first.
  const Case cases[] = {{37.9f, 37, 74}, {-5.0f, 0, 24}, {250.0f, 100, 156}, {30.0f, 30, 63}, {-0.5f, 0, 24}};
  for (const Case& c : cases) {
    bar->SetValue(c.set);
    EXPECT_EQ(Value(bar), c.read) << c.set;
    EXPECT_EQ(At(track).y, c.trackY) << c.set;
    EXPECT_EQ(At(track).x, 2) << c.set;
  }

  // The range comes in either order and leaves the value until the next SetValue.
  bar->SetValue(80.0f);
  // A reversed range is swapped. The stored 80 still reads back even though it lies above the new
  // maximum.
  EXPECT_EQ(bar->SetRange(50, 10), S_OK);
  EXPECT_EQ(bar->GetMinimum(), 10);
  EXPECT_EQ(bar->GetMaximum(), 50);
  EXPECT_EQ(Value(bar), 80);
  bar->SetRange(10, 50);
  EXPECT_EQ(bar->GetMaximum(), 50);
  // Feeding the stored float back through SetValue applies the clamp: the value becomes 50 and the
  // track moves to the end of the travel.
  bar->SetValue(bar->GetFloatValue());
  EXPECT_EQ(Value(bar), 50);
  EXPECT_EQ(At(track).y, 156);
  // With the range 10..50, a requested step of 500 reads back as 50.
  EXPECT_EQ(bar->SetStep(500), S_OK);
  EXPECT_EQ(bar->GetStep(), 50);

  // An empty range keeps the track at the start of the travel instead of dividing by zero.
  bar->SetRange(7, 7);
  bar->SetValue(100.0f);
  EXPECT_EQ(Value(bar), 7);
  EXPECT_EQ(At(track).y, 24);
  // The widest range: the value reads saturated, never wrapped.
  bar->SetRange(INT32_MIN, INT32_MAX);
  bar->SetValue(3e9f);
  EXPECT_EQ(Value(bar), INT32_MAX);
  EXPECT_EQ(At(track).y, 156);
  bar->SetValue(-3e9f);
  EXPECT_EQ(Value(bar), INT32_MIN);
  EXPECT_EQ(At(track).y, 24);
  EXPECT_EQ(bar->GetValue(nullptr), E_POINTER);
}

// With an orientation that is neither of the two, SetValue still clamps (150 reads 100). The track
// stays at (0, 0). Anchors of 15 read back as 3, the base anchors of the first test's odd case.
TEST_F(ScrollBarTest, AnOddOrientationOnlyClamps) {
  KVRGUIScrollBar* bar = Bar("sb", GuiRect(0, 0, 200, 25), 2);
  bar->SetValue(150.0f);
  EXPECT_EQ(Value(bar), 100);
  EXPECT_EQ(At(bar->GetTrackControl()).x, 0);
  EXPECT_EQ(At(bar->GetTrackControl()).y, 0);
  int32_t anchors = 0;
  bar->SetAnchors(15);
  bar->GetAnchors(&anchors);
  EXPECT_EQ(anchors, 3);
}

// Traced: ten clicks on the down button step 10 each, up to 100. An eleventh stays clamped at 100,
// and a click with mouse button 3 changes nothing. With step 25, the up button goes 90, 65, 40,
// 15, then clamps at 0.
TEST_F(ScrollBarTest, StepButtonsStepWithTheFirstMouseButtonOnly) {
  KVRGUIScrollBar* bar = Bar("sb", GuiRect(100, 100, 300, 125), SCROLL_BAR_HORIZONTAL);
  // The down button stands at x 278..298, the up button at 102..122 (absolute).
  for (int i = 1; i <= 10; ++i) {
    Click(288, 112);
    EXPECT_EQ(Value(bar), 10 * i);
  }
  EXPECT_EQ(At(bar->GetTrackControl()).x, 156);  // the end of the travel
  Click(288, 112);
  EXPECT_EQ(Value(bar), 100);
  Click(112, 112, 3);
  EXPECT_EQ(Value(bar), 100);
  Click(112, 112);
  EXPECT_EQ(Value(bar), 90);
  bar->SetStep(25);
  for (int i = 0; i < 4; ++i) Click(112, 112);
  EXPECT_EQ(Value(bar), 0);
}

// The track sits at absolute y 124..144, so 134 is its middle. Moving 33 down gives local y 24 +
// 33 = 57, and 33 / 132 of the range is 25. The x stays 2 whatever the sideways motion, and
// exactly one Move event reaches the track for that step.
TEST_F(ScrollBarTest, TheDraggedTrackStaysOnItsTravel) {
  KVRGUIScrollBar* bar = Bar("sb", GuiRect(100, 100, 125, 300), SCROLL_BAR_VERTICAL);  // travel 24..156
  KVR_Scenes::KVRGUIButton* track = bar->GetTrackControl();
  gui_test::Watch(track);
  Down(112, 134);  // the track's middle
  MoveTo(114, 167);  // sideways and 33 down: a quarter of the travel
  EXPECT_EQ(At(track).x, 2);
  EXPECT_EQ(At(track).y, 57);
  EXPECT_EQ(Value(bar), 25);
  EXPECT_EQ(std::count(gui_test::Events().begin(), gui_test::Events().end(), "sb_track:Move"), 1);
  // Past the bottom the track clamps to 156, which is absolute 100 + 156 = 256, and the value
  // reads 100.
  MoveTo(114, 500);  // past the bottom, off the bar
  EXPECT_EQ(At(track).y, 156);
  EXPECT_EQ(Value(bar), 100);
  EXPECT_EQ(RectOf(track).top, 256);
  MoveTo(114, 120);
  MoveTo(114, -200);  // past the top
  EXPECT_EQ(At(track).y, 24);
  EXPECT_EQ(Value(bar), 0);
  // After the release the track is no longer dragged, so a later move leaves it at 24.
  Up(114, -200);
  MoveTo(112, 200);
  EXPECT_EQ(At(track).y, 24);  // released: no longer dragged
}

// Fifty tall: the down button sits at 28 and the travel would end at 50 - 44 = 6, before its start
// at 24. The track stays at 24 while the value keeps 60. Dragging reads as a value of 0.
TEST_F(ScrollBarTest, ABarTooShortForItsButtonsKeepsTheTrackAtTheStart) {
  KVRGUIScrollBar* bar = Bar("sb", GuiRect(0, 0, 25, 50), SCROLL_BAR_VERTICAL);  // travel 24..6
  KVR_Scenes::KVRGUIButton* track = bar->GetTrackControl();
  bar->SetValue(60.0f);
  EXPECT_EQ(At(track).y, 24);
  EXPECT_EQ(Value(bar), 60);
  // The track spans 24..44 and overlaps the down button at 28..48. A press at y 25 is above the
  // down button, so it lands on the track only.
  Down(12, 25);  // the track, over the down button
  MoveTo(12, 40);
  EXPECT_EQ(At(track).y, 24);
  EXPECT_EQ(Value(bar), 0);
  Up(12, 40);
}

// Value 50 places the track at 132 x 50 / 100 + 24 = 90. Dragging the window's grip 50 down
// stretches the bar to 250 tall. The down button moves to 250 - 22 = 228 and the travel ends at
// 228 - 22 = 206. The track is re-placed at 182 x 50 / 100 + 24 = 115.
TEST_F(ScrollBarTest, AResizedWindowStretchesTheBarAndItsTravel) {
  IKVRGUIWindow* window = Window("win", GuiRect(0, 0, 300, 300));
  KVRGUIScrollBar* bar = Bar("sb", GuiRect(270, 30, 295, 230), SCROLL_BAR_VERTICAL);  // travel 24..156
  ASSERT_EQ(window->Include(bar->AsScrollBar()), S_OK);
  gui->Update(1.0f);
  bar->SetValue(50.0f);
  EXPECT_EQ(At(bar->GetTrackControl()).y, 90);
  Down(291, 291);  // the window's grip
  MoveTo(291, 341);
  Up(291, 341);
  EXPECT_EQ(RectOf(bar).bottom, 280);  // anchored to the top and the bottom: stretched
  EXPECT_EQ(At(bar->GetDownButtonControl()).y, 228);
  EXPECT_EQ(bar->Travel().bottom, 206);
  EXPECT_EQ(At(bar->GetTrackControl()).y, 115);  // re-placed for the same value
  EXPECT_EQ(Value(bar), 50);
}

// Each expected value is the requested anchors ORed with the orientation's own anchors from the
// first test (14 vertical, 13 horizontal). For example, 2 | 13 = 15 and 10 | 14 = 14.
TEST_F(ScrollBarTest, AnchorsAreOnlyAddedAcrossTheBar) {
  struct Case {
    int32_t orientation, edges, expected;
  };
  const Case cases[] = {{SCROLL_BAR_VERTICAL, 15, 15},  {SCROLL_BAR_HORIZONTAL, 15, 15}, {SCROLL_BAR_VERTICAL, 0, 14},
                        {SCROLL_BAR_VERTICAL, 10, 14},  {SCROLL_BAR_HORIZONTAL, 5, 13},  {SCROLL_BAR_HORIZONTAL, 2, 15}};
  int index = 0;
  for (const Case& c : cases) {
    KVRGUIScrollBar* bar = Bar(("sb" + std::to_string(index++)).c_str(), GuiRect(0, 0, 100, 100), c.orientation);
    EXPECT_EQ(bar->SetAnchors(c.edges), S_OK);
    int32_t anchors = 0;
    bar->GetAnchors(&anchors);
    EXPECT_EQ(anchors, c.expected) << c.orientation << " " << c.edges;
  }
}

// Vertex 2 of the bar's quad is its bottom-right corner (125, 300). The track's quad starts at 100
// + 24 = 124. The enabled and disabled colour sets are chosen by SetEnabled. Alpha 51 is 51 / 255
// = 0.2 on every vertex, and it reaches the track as well.
TEST_F(ScrollBarTest, SkinDrawingColoursAndAlpha) {
  KVRGUIScrollBar* bar = Bar("sb", GuiRect(100, 100, 125, 300), SCROLL_BAR_VERTICAL);
  gui->Draw();
  // The bar's quad first, then the three buttons' bodies (up, down, track).
  EXPECT_EQ(QuadColours(), (std::vector<uint32_t>{0xC8C8FA, 0x787896, 0x787896, 0x787896}));
  const auto quads = renderer.Calls(doubles::DrawKind::Polygons);
  EXPECT_EQ(quads[0]->endFlags, (std::vector<uint32_t>{0, 0, 0, 1}));
  EXPECT_TRUE(quads[0]->blend);
  EXPECT_EQ(quads[0]->vertices.at(2).x, 125);
  EXPECT_EQ(quads[0]->vertices.at(2).y, 300);
  EXPECT_EQ(quads[0]->clip.bottom, 300);
  EXPECT_EQ(quads[3]->vertices.at(0).y, 124);  // the track

  ScrollBarColours colours = {};
  colours.bar.enabled = ColourSet{{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}};
  colours.bar.disabled = ColourSet{{{4, 5, 6}, {4, 5, 6}, {4, 5, 6}, {4, 5, 6}}};
  IKVRGUISkin* skin = nullptr;
  ASSERT_EQ(gui->GetSkin("default", &skin), S_OK);
  skin->SetScrollBarColours(&colours);
  skin->Release();
  bar->SetEnabled(false);
  EXPECT_EQ(Colour(bar->QuadVertices()[3]), 0x040506u);
  bar->SetEnabled(true);
  EXPECT_EQ(Colour(bar->QuadVertices()[0]), 0x010203u);
  bar->SetAlpha(51);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(bar->QuadVertices()[i].a, 0.2f);
  EXPECT_EQ(bar->GetTrackControl()->alpha, 51);
  bar->SetVisible(false);
  renderer.drawCalls.clear();
  gui->Draw();
  EXPECT_TRUE(renderer.drawCalls.empty());
}

// Texturing part 3 reaches both the bar's own part 3 and the track's part 0, but not the up
// button. Part index 4 is refused. Once part 0 is textured and the skin is off, only the two step
// buttons draw quads. The bar's sprite is stretched to its width of 25.
TEST_F(ScrollBarTest, PartTexturesReachTheButtonsAndTheTrack) {
  std::vector<uint8_t> pixels(100 * 20 * 4, 0xFF);
  ASSERT_EQ(KVR_Scenes::TextureManager::GetInstance()->CreateFromPixels(pixels.data(), 100, 20, "tex_sb"), S_OK);
  KVRGUIScrollBar* bar = Bar("sb", GuiRect(100, 100, 125, 300), SCROLL_BAR_VERTICAL);
  EXPECT_EQ(bar->SetPartTexture(3, "tex_sb", 5, 1), S_OK);
  EXPECT_NE(bar->parts[3]->GetFrameRecord().texture, nullptr);
  EXPECT_NE(bar->GetTrackControl()->parts[0]->GetFrameRecord().texture, nullptr);
  EXPECT_EQ(bar->GetUpButtonControl()->parts[0]->GetFrameRecord().texture, nullptr);
  EXPECT_EQ(bar->SetPartTexture(4, "tex_sb", 5, 1), E_FAIL);
  ASSERT_EQ(bar->SetPartTexture(0, "tex_sb", 5, 1), S_OK);
  ASSERT_EQ(bar->SetUseSkin(false), S_OK);
  renderer.drawCalls.clear();
  gui->Draw();
  // The bar and its track draw their parts; the untextured step buttons keep their skin.
  EXPECT_EQ(QuadAt(100, 100), -1);
  EXPECT_EQ(renderer.Calls(doubles::DrawKind::Polygons).size(), 2u);
  const auto sprites = renderer.Calls(doubles::DrawKind::Sprites);
  ASSERT_FALSE(sprites.empty());
  EXPECT_EQ(sprites[0]->frames.at(0).width, 25);  // part 0 stretched over the bar
  EXPECT_EQ(sprites[0]->frames.at(0).head.y, 100);
}

// A duplicate name returns 1, leaves the output null and logs a warning. GetScrollBar hands out a
// reference that must be released. A missing name gives E_FAIL and nulls the output. A name of the
// wrong control type gives E_NOINTERFACE in either direction.
TEST_F(ScrollBarTest, ManagerCreatesFindsAndHandsOutTheChildren) {
  KVRGUIScrollBar* bar = Bar("sb", GuiRect(0, 0, 25, 200), SCROLL_BAR_VERTICAL);
  const GuiRect rect(0, 0, 25, 200);
  IKVRGUIScrollBar* again = nullptr;
  EXPECT_EQ(gui->CreateScrollBar("sb", &rect, 0, &again), 1);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"KVRGUIManager: scrollbar **sb** is already added."}));
  logger.Clear();
  IKVRGUIScrollBar* found = nullptr;
  ASSERT_EQ(gui->GetScrollBar("sb", &found), S_OK);
  EXPECT_EQ(found, bar->AsScrollBar());
  found->Release();
  EXPECT_EQ(gui->GetScrollBar("sb_none", &found), E_FAIL);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"KVRGUIManager: Scroll bar **sb_none** doesn't exist."}));
  Button("btn", GuiRect(0, 0, 10, 10));
  EXPECT_EQ(gui->GetScrollBar("btn", &found), E_NOINTERFACE);
  IKVRGUIButton* button = nullptr;
  EXPECT_EQ(gui->GetButton("sb", &button), E_NOINTERFACE);

  IKVRGUIScrollBar* face = bar->AsScrollBar();
  EXPECT_EQ(face->GetUpButton(nullptr), E_POINTER);
  KVR_Scenes::KVRGUIButton* expected[3] = {bar->GetUpButtonControl(), bar->GetDownButtonControl(),
                                           bar->GetTrackControl()};
  for (int i = 0; i < 3; ++i) {
    IKVRGUIButton* child = nullptr;
    const HRESULT result = i == 0   ? face->GetUpButton(&child)
                           : i == 1 ? face->GetDownButton(&child)
                                    : face->GetTrack(&child);
    ASSERT_EQ(result, S_OK);
    EXPECT_EQ(child, expected[i]->AsButton());
    EXPECT_EQ(Refs(child), 3);  // the child list, the bar's field and ours
    child->Release();
  }
}

// With a font set, only the horizontal bar's step buttons draw captions: "<" and ">". The vertical
// bar draws no text.
TEST_F(ScrollBarTest, OnlyAHorizontalBarCaptionsItsButtons) {
  const uint8_t version[4] = {1, 0, 0, 0};
  fileSystem.files["data.zip;font.kft"] = ff_fixtures::Kft(16, 8, version);
  ASSERT_EQ(resources->Load("data.zip;font.kft", "fnt_main", nullptr), S_OK);
  ASSERT_EQ(gui->SetFont("fnt_main"), S_OK);
  Bar("sb_h", GuiRect(0, 0, 200, 25), SCROLL_BAR_HORIZONTAL);
  Bar("sb_v", GuiRect(300, 0, 325, 200), SCROLL_BAR_VERTICAL);
  gui->Draw();
  std::vector<std::string> texts;
  for (const doubles::DrawCall* call : renderer.Calls(doubles::DrawKind::Text)) texts.push_back(call->strings.at(0));
  EXPECT_EQ(texts, (std::vector<std::string>{"<", ">"}));
}
