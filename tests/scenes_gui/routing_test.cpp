// The GUI manager's input routing: which control, and whether the 2D manager, receives each of
// the input plugin's events; front-to-back order of the top-level windows; dragging, grip
// resizing and removals.
#include <gtest/gtest.h>

#include <functional>

#include "InputSnapshot.h"
#include "gui_fixture.h"

using gui_test::Events;
using GuiRect = KVR_Scenes::Rect;

namespace {

struct RoutingCase {
  const char* name;
  // Brings the GUI into the state of the case; what it records is dropped.
  std::function<void(GuiTest&)> setup;
  // The event under test.
  std::function<void(GuiTest&)> event;
  std::vector<std::string> expected;
};

}  // namespace

// Window "win_a" at (100, 100)-(300, 300) holds button "a_btn" at (120, 140)-(220, 170); the
// probe sprite covers the whole screen on the 2D side.
class Routing : public GuiTest, public ::testing::WithParamInterface<RoutingCase> {};

// The steps of the table.
namespace steps {
void OverWindow(GuiTest& t) { t.MoveTo(250, 250); }
void OverButton(GuiTest& t) { t.MoveTo(150, 150); }
void Outside(GuiTest& t) { t.MoveTo(50, 50); }
void ClickWindow(GuiTest& t) { t.Click(250, 250); }
void ClickButton(GuiTest& t) { t.Click(150, 150); }
void ClickOutside(GuiTest& t) { t.Click(50, 50); }
void DownHere(GuiTest& t) { t.Down(t.mouseX, t.mouseY); }
void UpHere(GuiTest& t) { t.Up(t.mouseX, t.mouseY); }
void Key(GuiTest& t) { t.Key(57); }
void Wheel(GuiTest& t) { t.Wheel(); }
void Press(GuiTest& t) { t.Press(); }
}  // namespace steps

std::function<void(GuiTest&)> Then(std::initializer_list<void (*)(GuiTest&)> list) {
  std::vector<void (*)(GuiTest&)> all(list);
  return [all](GuiTest& t) {
    for (auto step : all) step(t);
  };
}

TEST_P(Routing, ReachesTheRightReceivers) {
  IKVRGUIWindow* window = Window("win_a", GuiRect(100, 100, 300, 300));
  IKVRGUIButton* button = Button("a_btn", GuiRect(20, 40, 120, 70));
  ASSERT_EQ(window->Include(button), S_OK);
  gui->Update(1.0f);
  gui_test::Watch(window);
  gui_test::Watch(button);
  AddProbe();
  GetParam().setup(*this);
  Events().clear();
  GetParam().event(*this);
  EXPECT_EQ(Events(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Routing,
    ::testing::Values(
        RoutingCase{"MoveOverWindowReachesItAndThe2DManager", Then({}), steps::OverWindow,
                    {"win_a:MouseEnter", "win_a:MouseMove", "2D:MouseMove"}},
        RoutingCase{"MoveOverNothingReachesOnlyThe2DManager", Then({}), steps::Outside, {"2D:MouseMove"}},
        RoutingCase{"MoveOffTheWindowLeavesIt", Then({steps::OverWindow}), steps::Outside,
                    {"win_a:MouseLeave", "2D:MouseMove"}},
        RoutingCase{"DownOverWindowGoesToItAlone", Then({steps::OverWindow}), steps::DownHere,
                    {"win_a:GotFocus", "win_a:MouseDown"}},
        RoutingCase{"DownOverChildMovesTheFocusToIt", Then({steps::ClickWindow, steps::OverButton}), steps::DownHere,
                    {"win_a:LostFocus", "a_btn:GotFocus", "a_btn:MouseDown"}},
        RoutingCase{"DownOverNothingClearsTheFocusWithoutLostFocus", Then({steps::ClickWindow, steps::Outside}),
                    steps::DownHere, {"2D:MouseDown"}},
        RoutingCase{"UpClicksTheFocusedWindowThenReachesThe2DManager", Then({steps::OverWindow, steps::DownHere}),
                    steps::UpHere, {"win_a:MouseUp", "win_a:Click", "2D:MouseUp"}},
        RoutingCase{"KeyGoesToTheHoveredWindow", Then({steps::OverWindow}), steps::Key, {"win_a:KeyDown"}},
        RoutingCase{"KeyGoesToTheFocusedWindowWherever", Then({steps::ClickWindow, steps::Outside}), steps::Key,
                    {"win_a:KeyDown"}},
        RoutingCase{"KeyWithNothingHoveredOrFocusedGoesTo2D", Then({steps::Outside}), steps::Key, {"2D:KeyDown"}},
        RoutingCase{"KeyAfterClickOnEmptySpaceGoesTo2D",
                    Then({steps::ClickWindow, steps::Outside, steps::ClickOutside}), steps::Key, {"2D:KeyDown"}},
        RoutingCase{"FocusedChildDoesNotDrawKeysToItsWindow", Then({steps::ClickButton, steps::Outside}),
                    steps::Key, {"2D:KeyDown"}},
        RoutingCase{"KeyReachesTheHoveredChildThenItsWindow", Then({steps::OverButton}), steps::Key,
                    {"a_btn:KeyDown", "win_a:KeyDown"}},
        RoutingCase{"WheelGoesToTheHoveredWindow", Then({steps::OverWindow}), steps::Wheel, {"win_a:MouseWheel"}},
        RoutingCase{"WheelOverNothingGoesTo2D", Then({steps::Outside}), steps::Wheel, {"2D:MouseWheel"}},
        RoutingCase{"PressWithoutFocusFiresNothing", Then({steps::OverWindow}), steps::Press, {}},
        RoutingCase{"PressOverNothingGoesTo2D", Then({steps::Outside}), steps::Press, {"2D:MousePress"}},
        RoutingCase{"PressFiresTheFocusedControlsList", Then({steps::ClickButton}), steps::Press,
                    {"a_btn:MousePress"}}),
    [](const ::testing::TestParamInfo<RoutingCase>& info) { return std::string(info.param.name); });

TEST_F(GuiTest, TheSecondWindowComesToTheFrontWhenClicked) {
  IKVRGUIWindow* first = Window("win_first", GuiRect(100, 100, 300, 300));
  IKVRGUIWindow* second = Window("win_second", GuiRect(200, 200, 400, 400));
  // Created later, it stands behind: drawn first, asked last. The overlap belongs to the first.
  gui_test::Watch(first);
  gui_test::Watch(second);
  Click(250, 250);
  EXPECT_EQ(Events().at(0), "win_first:MouseEnter");
  EXPECT_NE(std::find(Events().begin(), Events().end(), "win_first:GotFocus"), Events().end());
  Click(350, 350);
  Events().clear();
  Click(250, 250);  // now the second is in front and takes the overlap
  EXPECT_EQ(std::find(Events().begin(), Events().end(), "win_first:MouseDown"), Events().end());
  EXPECT_NE(std::find(Events().begin(), Events().end(), "win_second:MouseDown"), Events().end());
  renderer.drawCalls.clear();
  gui->Draw();
  // The front-most window is drawn last.
  ASSERT_GE(QuadAt(100, 100), 0);
  EXPECT_LT(QuadAt(100, 100), QuadAt(200, 200));
}

TEST_F(GuiTest, DraggingTheTitleMovesTheWindowByTheEventsDeltas) {
  IKVRGUIWindow* window = Window("win", GuiRect(100, 100, 300, 300));
  Down(150, 110);
  MoveTo(180, 150);
  MoveTo(170, 155);
  const GuiRect moved = RectOf(window);
  EXPECT_EQ(moved.left, 120);
  EXPECT_EQ(moved.top, 145);
  EXPECT_EQ(moved.right - moved.left, 200);
  Up(170, 155);
  MoveTo(300, 300);  // released: no more following
  EXPECT_EQ(RectOf(window).left, 120);
}

TEST_F(GuiTest, TheGripResizesAndStopsAtTheLimits) {
  IKVRGUIWindow* window = Window("win", GuiRect(100, 100, 300, 300));
  Down(291, 291);  // (right - 9, bottom - 9): the grip
  MoveTo(321, 311);
  GuiRect rect = RectOf(window);
  EXPECT_EQ(rect.left, 100);
  EXPECT_EQ(rect.top, 100);
  EXPECT_EQ(rect.right, 330);
  EXPECT_EQ(rect.bottom, 320);
  // A fast drag far past the top-left corner stops at the minimum size, not at the maximum.
  MoveTo(-900, -900);
  rect = RectOf(window);
  EXPECT_EQ(rect.right - rect.left, 100);
  EXPECT_EQ(rect.bottom - rect.top, 100);
  EXPECT_EQ(rect.left, 100);
  MoveTo(3000, 3000);
  rect = RectOf(window);
  EXPECT_EQ(rect.right - rect.left, 1024);
  EXPECT_EQ(rect.bottom - rect.top, 768);
  Up(3000, 3000);
}

TEST_F(GuiTest, AwayFromTheGripTheMouseMovesTheWindow) {
  IKVRGUIWindow* window = Window("win", GuiRect(100, 100, 300, 300));
  Down(290, 300);  // (right - 10, bottom): just outside the grip
  MoveTo(300, 310);
  const GuiRect rect = RectOf(window);
  EXPECT_EQ(rect.left, 110);
  EXPECT_EQ(rect.right - rect.left, 200);
  Up(300, 310);
}

TEST_F(GuiTest, RemovalsTakeEffectAtTheNextUpdate) {
  IKVRGUIWindow* window = Window("win", GuiRect(100, 100, 300, 300));
  gui_test::Watch(window);
  EXPECT_EQ(gui->RemoveControl("win"), S_OK);
  EXPECT_EQ(gui->RemoveControl("nothing of that name"), S_OK);
  MoveTo(150, 150);
  EXPECT_EQ(Events(), (std::vector<std::string>{"win:MouseEnter", "win:MouseMove"}));
  gui->Draw();
  EXPECT_FALSE(renderer.Calls(doubles::DrawKind::Polygons).empty());
  gui->Update(1.0f);
  renderer.drawCalls.clear();
  Events().clear();
  gui->Draw();
  MoveTo(160, 160);
  EXPECT_TRUE(renderer.drawCalls.empty());
  EXPECT_TRUE(Events().empty());
  // Still registered: the manager finds it by name, and the holder's reference keeps it alive.
  IKVRGUIWindow* found = nullptr;
  EXPECT_EQ(gui->GetWindow("win", &found), S_OK);
  found->Release();
  EXPECT_EQ(Refs(window), 2);
}

TEST_F(GuiTest, ARemovedFocusedControlLosesItsFocusFlag) {
  IKVRGUIWindow* parent = Window("win_parent", GuiRect(0, 0, 400, 400));
  IKVRGUIWindow* child = Window("win_child", GuiRect(600, 100, 750, 250));
  Click(650, 150);  // the child window, still top-level, takes the focus
  ASSERT_EQ(parent->Include(child), S_OK);
  gui->Update(1.0f);
  child->SetPositionXY(50, 50);  // (50, 50)-(200, 200) inside the parent
  gui_test::Watch(child);
  // A release over it with no press before must not click it.
  MoveTo(100, 100);
  Events().clear();
  Up(100, 100);
  EXPECT_TRUE(Events().empty()) << Events().at(0);
}

TEST_F(GuiTest, NoInputReachesTheManagerAfterThePluginClosed) {
  // The test keeps its window past the close: input still routed would reach its handlers.
  IKVRGUIWindow* window = Window("win", GuiRect(100, 100, 300, 300));
  held.clear();
  gui_test::Watch(window);
  AddProbe();
  Click(150, 150);
  ASSERT_FALSE(Events().empty()) << "the recorders hear input while the plugin runs";
  KVR_Scenes::ScenesPluginClose();
  started = false;
  Events().clear();
  KVR_Scenes::g_inputSnapshot.mouse.x = -777;  // no handler of the plugin reads an event
  MoveTo(160, 160);
  Click(150, 150);
  Key(57);
  Wheel();
  EXPECT_TRUE(Events().empty()) << Events().at(0);
  EXPECT_EQ(KVR_Scenes::g_inputSnapshot.mouse.x, -777);
  window->Release();
}
