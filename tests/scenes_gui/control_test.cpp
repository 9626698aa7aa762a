// The GUI manager's registry and skins, and the control base: the child tree with its warnings,
// sizes, anchors, text placement, freeing and destruction, modality, and handlers that take their
// own control away.
#include <gtest/gtest.h>

#include "GUI/KVRGUIButton.h"
#include "GUI/KVRGUISkin.h"
#include "GUI/KVRGUIWindow.h"
#include "gui_fixture.h"

using gui_test::Events;
using KVR_Scenes::Point;
using GuiRect = KVR_Scenes::Rect;

TEST_F(GuiTest, CreateAndGetByName) {
  IKVRGUIWindow* window = Window("win_main", GuiRect(0, 0, 300, 200));
  EXPECT_EQ(Refs(window), 3);  // the caller's, the registry's and the top-level list's
  IKVRGUIWindow* again = reinterpret_cast<IKVRGUIWindow*>(&again);
  EXPECT_EQ(gui->CreateWindow("win_main", nullptr, &again), 1);
  EXPECT_EQ(again, nullptr);
  IKVRGUIButton* sameName = reinterpret_cast<IKVRGUIButton*>(&sameName);
  EXPECT_EQ(gui->CreateButton("win_main", nullptr, &sameName), 1);  // any kind takes the name
  EXPECT_EQ(sameName, nullptr);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"KVRGUIManager: window **win_main** is already added.",
                                                         "KVRGUIManager: button **win_main** is already added."}));
  logger.Clear();

  IKVRGUIWindow* found = nullptr;
  ASSERT_EQ(gui->GetWindow("win_main", &found), S_OK);
  EXPECT_EQ(found, window);
  found->Release();
  EXPECT_EQ(gui->GetWindow("win_none", &found), E_FAIL);
  EXPECT_EQ(found, nullptr);
  IKVRGUIButton* notAButton = nullptr;
  EXPECT_EQ(gui->GetButton("win_main", &notAButton), E_NOINTERFACE);
  EXPECT_EQ(notAButton, nullptr);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"KVRGUIManager: Window **win_none** doesn't exist."}));
  EXPECT_EQ(logger.CountEntries("Failed to query interface.", LOG_ERROR), 1);
}

TEST_F(GuiTest, ANewSkinCopiesDefault) {
  IKVRGUISkin* base = nullptr;
  ASSERT_EQ(gui->GetSkin("no such skin", &base), S_OK);  // "default" answers unknown names
  ButtonColours colours = {};
  for (ColourSet& set : colours.body.sets) set.rgb[0][0] = 7;
  base->SetButtonColours(&colours);
  IKVRGUISkin* copy = nullptr;
  ASSERT_EQ(gui->CreateSkin("blue", &copy), S_OK);
  auto* skin = dynamic_cast<KVR_Scenes::KVRGUISkin*>(copy);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->buttonColours.body.sets[0].rgb[0][0], 7);
  EXPECT_EQ(skin->windowColours.title.enabled.rgb[0][0], 0xFF);  // 0xFFAA00
  EXPECT_EQ(skin->windowColours.title.enabled.rgb[0][1], 0xAA);
  EXPECT_EQ(skin->font, nullptr);  // no GUI font set
  base->Release();
  copy->Release();
}

TEST_F(GuiTest, ChildTreeWarningsAndRefusals) {
  IKVRGUIWindow* parent = Window("win_p", GuiRect(0, 0, 400, 400));
  IKVRGUIWindow* other = Window("win_o", GuiRect(500, 0, 700, 200));
  IKVRGUIButton* button = Button("btn", GuiRect(10, 40, 60, 70));
  EXPECT_EQ(parent->Include(nullptr), E_FAIL);
  ASSERT_EQ(parent->Include(button), S_OK);
  EXPECT_EQ(Refs(button), 4);  // the parent's joined; the top-level list lets go at the update
  EXPECT_EQ(parent->Include(button), 1);
  EXPECT_EQ(other->Include(button), 1);  // one parent only, even before the update
  EXPECT_EQ(button->Include(parent), 1);  // a cycle
  EXPECT_EQ(parent->Include(parent), 1);
  EXPECT_EQ(logger.Warnings(),
            (std::vector<std::string>{
                "Component **btn** is already included in **win_p** component.",
                "Component **btn** is not registered in KVRGUIManager. Perhaps **release** call missed.",
                "Component **win_p** contains **btn** component and cannot be included in it.",
                "Component **win_p** contains **win_p** component and cannot be included in it."}));
  logger.Clear();
  gui->Update(1.0f);
  EXPECT_EQ(Refs(button), 3);
  GuiRect rect = RectOf(button);
  EXPECT_EQ(rect.left, 10);  // relative to the parent at (0, 0)
  IKVRGUIControl* up = nullptr;
  ASSERT_EQ(button->GetParent(&up), S_OK);
  EXPECT_EQ(static_cast<IKVRGUIControl*>(parent), up);
  up->Release();

  EXPECT_EQ(parent->MoveChildToBack(button), S_OK);
  EXPECT_EQ(other->MoveChildToFront(button), 1);
  EXPECT_EQ(other->MoveChildToBack(button), 1);
  EXPECT_EQ(other->Exclude(button), 1);
  EXPECT_EQ(parent->Exclude(button), S_OK);
  EXPECT_EQ(button->GetParent(&up), E_FAIL);  // excluding clears the parent
  EXPECT_EQ(up, nullptr);
  EXPECT_EQ(logger.Warnings(),
            (std::vector<std::string>{
                "Failed to move to front component **btn** cause it is not included in **win_o** component.",
                "Failed to move to back component **btn** cause it is not included in **win_o** component.",
                "Component **btn** is not included in **win_o** component to be excluded."}));
}

TEST_F(GuiTest, AChildOutlivingItsParentForgetsIt) {
  IKVRGUIWindow* parent = Window("win_p", GuiRect(0, 0, 400, 400));
  IKVRGUIButton* button = Button("btn", GuiRect(10, 40, 60, 70));
  ASSERT_EQ(parent->Include(button), S_OK);
  gui->Update(1.0f);
  EXPECT_EQ(parent->Free(), S_OK);
  gui->Update(1.0f);
  held.erase(held.begin());
  parent->Release();  // gone, with the button still held by the test and the registry
  IKVRGUIControl* up = nullptr;
  EXPECT_EQ(button->GetParent(&up), E_FAIL);
  Point absolute(0, 0);
  button->GetAbsolutePosition(&absolute);
  EXPECT_EQ(absolute.x, 10);
}

TEST_F(GuiTest, FreeRefusesAControlHeldTwiceAndDestroyFiresOnce) {
  IKVRGUIButton* button = Button("btn", GuiRect(0, 0, 50, 20));
  gui_test::Watch(button);
  button->AddRef();
  EXPECT_EQ(button->Free(), E_FAIL);
  EXPECT_EQ(logger.Errors(),
            (std::vector<std::string>{"Failed to free GUI control **btn**. There is more than 3 references."}));
  button->Release();
  EXPECT_EQ(button->Free(), S_OK);
  IKVRGUIButton* found = nullptr;
  EXPECT_EQ(gui->GetButton("btn", &found), E_FAIL);
  gui->Update(1.0f);
  EXPECT_EQ(Refs(button), 1);
  EXPECT_TRUE(Events().empty());
  held.clear();
  button->Release();
  EXPECT_EQ(Events(), (std::vector<std::string>{"Destroy:Destroy"}));
}

namespace {
IKVRGUIControl* g_selfFreeing = nullptr;
void FreeMyself(IEvent*) {
  g_selfFreeing->Free();
  g_selfFreeing->Release();
  g_selfFreeing = nullptr;
}
}  // namespace

TEST_F(GuiTest, AClickHandlerMayFreeAndReleaseItsOwnButton) {
  IKVRGUIButton* button = Button("btn_self", GuiRect(100, 100, 200, 140));
  held.clear();  // the handler takes over the test's reference
  g_selfFreeing = button;
  button->AddHandler(CONTROL_EVENT_CLICK, FreeMyself);
  gui_test::Watch(button);
  Click(150, 120);
  EXPECT_EQ(g_selfFreeing, nullptr);
  gui->Update(1.0f);  // the last reference, the top-level list's, goes here
  EXPECT_EQ(Events().back(), "Destroy:Destroy");
}

TEST_F(GuiTest, AModalFocusKeepsIt) {
  IKVRGUIWindow* dialog = Window("win_dialog", GuiRect(100, 100, 300, 300));
  IKVRGUIWindow* other = Window("win_other", GuiRect(400, 100, 600, 300));
  dialog->SetModal(true);
  Click(200, 200);
  gui_test::Watch(dialog);
  gui_test::Watch(other);
  MoveTo(500, 200);
  Events().clear();
  Down(500, 200);
  EXPECT_TRUE(Events().empty()) << Events().at(0);
  Up(500, 200);
  Key(57);  // the focus stayed with the dialog
  EXPECT_EQ(Events(), (std::vector<std::string>{"win_dialog:MouseUp", "win_dialog:Click", "win_dialog:KeyDown"}));
}

TEST_F(GuiTest, SizesAreClampedAndKeepTheCentre) {
  IKVRGUIButton* button = Button("btn", GuiRect(0, 0, 100, 30));
  button->SetWidth(10);  // below the minimum of 20, about the old centre
  GuiRect rect = RectOf(button);
  EXPECT_EQ(rect.left, 40);
  EXPECT_EQ(rect.right, 60);
  Point position(0, 0);
  button->GetPosition(&position);
  EXPECT_EQ(position.x, 40);
  button->SetHeight(2000);  // above the button's maximum of 500
  rect = RectOf(button);
  EXPECT_EQ(rect.bottom - rect.top, 500);

  IKVRGUIWindow* huge = Window("win_huge", GuiRect(10, 20, 2010, 1020));
  rect = RectOf(huge);
  EXPECT_EQ(rect.right - rect.left, 1024);
  EXPECT_EQ(rect.bottom - rect.top, 768);
  EXPECT_EQ(rect.left, 10);
  IKVRGUIWindow* small = Window("win_small", GuiRect(0, 0, 5, 5));
  EXPECT_EQ(RectOf(small).right, 5);  // the minimum applies at the next size change only
  IKVRGUIWindow* inverted = Window("win_inverted", GuiRect(50, 50, 10, 10));
  rect = RectOf(inverted);
  EXPECT_EQ(rect.right, 50);  // inside out is empty, not 1024 wide
  EXPECT_EQ(rect.bottom, 50);
}

TEST_F(GuiTest, ChildrenFollowTheAnchoredEdges) {
  IKVRGUIWindow* window = Window("win", GuiRect(0, 0, 300, 300));
  IKVRGUIButton* stretched = Button("btn_stretched", GuiRect(10, 40, 110, 70));
  IKVRGUIButton* right = Button("btn_right", GuiRect(200, 100, 250, 130));
  IKVRGUIButton* fixed = Button("btn_fixed", GuiRect(10, 200, 60, 230));
  stretched->SetAnchors(EDGE_LEFT | EDGE_RIGHT | EDGE_TOP);
  right->SetAnchors(EDGE_RIGHT | EDGE_TOP);
  for (IKVRGUIControl* child : {static_cast<IKVRGUIControl*>(stretched), static_cast<IKVRGUIControl*>(right),
                                static_cast<IKVRGUIControl*>(fixed)})
    ASSERT_EQ(window->Include(child), S_OK);
  gui->Update(1.0f);
  Down(291, 291);  // the grip: right and bottom move
  MoveTo(341, 291);
  Up(341, 291);
  EXPECT_EQ(RectOf(window).right, 350);
  const GuiRect grown = RectOf(stretched);
  EXPECT_EQ(grown.left, 10);  // the left edge stays, the right one follows
  EXPECT_EQ(grown.right, 160);
  EXPECT_EQ(RectOf(right).left, 250);
  EXPECT_EQ(RectOf(fixed).left, 10);
  Point close(0, 0);
  dynamic_cast<KVR_Scenes::KVRGUIWindow*>(window)->CloseButton()->GetAbsolutePosition(&close);
  EXPECT_EQ(close.x, 350 - 20 - 4);  // the close button keeps to the right edge
}

TEST(GuiText, AlignmentFlagsPlaceTheText) {
  struct Case {
    int32_t edges;
    int32_t x, y;
  };
  // A 40 x 10 text in a 100 x 30 rectangle at (0, 0), margin 2; flags 0, 10 and 16 keep the
  // previous placement (centre here).
  const Case cases[] = {{1, 2, 10},  {2, 30, 2},   {3, 2, 2},    {4, 58, 10}, {5, 30, 10}, {6, 58, 2},
                        {7, 30, 2},  {8, 30, 18},  {9, 2, 18},   {11, 2, 10}, {12, 58, 18}, {13, 30, 18},
                        {14, 58, 10}, {15, 30, 10}, {0, 30, 10}, {10, 30, 10}, {16, 30, 10}};
  for (const Case& c : cases) {
    const GuiRect rect(0, 0, 100, 30);
    KVR_Scenes::KVRGUIButton button("btn", &rect, nullptr);
    button.textSize = Point(40, 10);
    button.SetCaptionAlignment(c.edges);
    EXPECT_EQ(button.textPosition.x, c.x) << "edges " << c.edges;
    EXPECT_EQ(button.textPosition.y, c.y) << "edges " << c.edges;
  }
}
