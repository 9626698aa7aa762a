// What the window and the button draw and how they answer the mouse: skin colours and part
// frames through the button's states, the click, the window's parts, its close button and grip.
#include <gtest/gtest.h>

#include "GUI/KVRGUIButton.h"
#include "GUI/KVRGUIWindow.h"
#include "TextureManager.h"
#include "ff_fixtures.h"
#include "gui_fixture.h"

using gui_test::Events;
using KVR_Scenes::Point;
using GuiRect = KVR_Scenes::Rect;

namespace {
int g_clicks = 0;
void CountClick(IEvent*) { ++g_clicks; }
}  // namespace

class ButtonLooks : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    g_clicks = 0;
  }
  // The body colour the button draws now.
  uint32_t BodyColour() {
    renderer.drawCalls.clear();
    gui->Draw();
    const int index = QuadAt(bodyLeft, bodyTop);
    if (index < 0) return 0xDEADBEEF;
    return Colour(renderer.Calls(doubles::DrawKind::Polygons)[index]->vertices.at(0));
  }
  // Hover, press and release in the middle of the button, then move away: the colour seen after
  // each step and the clicks counted.
  void PlayThrough(int32_t x, int32_t y) {
    EXPECT_EQ(BodyColour(), 0x787896u) << "normal";
    MoveTo(x, y);
    EXPECT_EQ(BodyColour(), 0x9696B4u) << "hovered";
    Down(x, y);
    EXPECT_EQ(BodyColour(), 0xFF5000u) << "pressed";
    EXPECT_EQ(g_clicks, 0);
    Up(x, y);
    EXPECT_EQ(BodyColour(), 0x787896u) << "released";
    EXPECT_EQ(g_clicks, 1);
    MoveTo(5, 5);
    EXPECT_EQ(BodyColour(), 0x787896u) << "left";
    EXPECT_EQ(g_clicks, 1);
  }
  int32_t bodyLeft = 0, bodyTop = 0;
};

TEST_F(ButtonLooks, ColoursFollowTheMouseAndOneClickFires) {
  IKVRGUIButton* button = Button("btn", GuiRect(100, 100, 200, 130));
  button->AddHandler(CONTROL_EVENT_CLICK, CountClick);
  button->AddHandler(CONTROL_EVENT_CLICK, CountClick);  // once per list
  bodyLeft = 100, bodyTop = 100;
  PlayThrough(150, 115);
  const auto outlines = renderer.Calls(doubles::DrawKind::Lines);
  ASSERT_FALSE(outlines.empty());
  EXPECT_EQ(Colour(outlines.front()->vertices.at(0)), 0x464664u);
  EXPECT_EQ(outlines.front()->endFlags, (std::vector<uint32_t>{0, 0, 0, 2}));
  EXPECT_EQ(renderer.Calls(doubles::DrawKind::Polygons).front()->endFlags, (std::vector<uint32_t>{0, 0, 0, 1}));
}

TEST_F(ButtonLooks, ColoursAndOneClickAlsoInsideAWindow) {
  IKVRGUIWindow* window = Window("win", GuiRect(100, 100, 400, 300));
  IKVRGUIButton* button = Button("btn", GuiRect(50, 60, 150, 90));
  button->AddHandler(CONTROL_EVENT_CLICK, CountClick);
  ASSERT_EQ(window->Include(button), S_OK);
  gui->Update(1.0f);
  bodyLeft = 150, bodyTop = 160;
  PlayThrough(200, 175);
}

TEST_F(ButtonLooks, ATopLevelButtonReleasedOutsideStillClicks) {
  IKVRGUIButton* button = Button("btn", GuiRect(100, 100, 200, 130));
  button->AddHandler(CONTROL_EVENT_CLICK, CountClick);
  Down(150, 115);
  Up(500, 500);
  EXPECT_EQ(g_clicks, 1);
}

TEST_F(ButtonLooks, ADisabledButtonIgnoresTheMouse) {
  IKVRGUIButton* button = Button("btn", GuiRect(100, 100, 200, 130));
  button->AddHandler(CONTROL_EVENT_CLICK, CountClick);
  button->SetEnabled(false);
  bodyLeft = 100, bodyTop = 100;
  EXPECT_EQ(BodyColour(), 0x787896u);  // the disabled set of the default skin
  MoveTo(150, 115);
  EXPECT_EQ(BodyColour(), 0x787896u);
  Click(150, 115);
  EXPECT_EQ(g_clicks, 0);
  EXPECT_EQ(button->OnMouseUp(nullptr), 1);
  EXPECT_EQ(button->OnMouseMove(nullptr), 1);
  // A changed skin shows from the next state change on.
  ButtonColours colours = {};
  for (ColourSet& set : colours.body.sets) set = ColourSet{{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}};
  IKVRGUISkin* skin = nullptr;
  ASSERT_EQ(gui->GetSkin("default", &skin), S_OK);
  skin->SetButtonColours(&colours);
  skin->Release();
  EXPECT_EQ(BodyColour(), 0x787896u);
  button->SetEnabled(true);
  EXPECT_EQ(BodyColour(), 0x010203u);
}

TEST_F(ButtonLooks, TexturedLooksAreFramesOfThePart) {
  std::vector<uint8_t> pixels(60 * 20 * 4, 0xFF);
  ASSERT_EQ(KVR_Scenes::TextureManager::GetInstance()->CreateFromPixels(pixels.data(), 60, 20, "tex_btn"), S_OK);
  IKVRGUIButton* button = Button("btn", GuiRect(100, 100, 200, 130));
  EXPECT_EQ(button->SetUseSkin(false), 1);  // no textured part yet
  EXPECT_EQ(button->SetPartTexture(1, "tex_btn", 1, 5), E_FAIL);
  ASSERT_EQ(button->SetPartTexture(0, "tex_btn", 1, 5), S_OK);
  ASSERT_EQ(button->SetUseSkin(false), S_OK);
  IKVRSprite* part = nullptr;
  ASSERT_EQ(button->GetPart(0, &part), S_OK);
  auto frame = [&] {
    int index = -1;
    part->GetFrame(&index);
    return index;
  };
  // Frames 0 normal, 1 hovered, 2 pressed, 3 released, 4 disabled.
  EXPECT_EQ(frame(), 0);
  MoveTo(150, 115);
  EXPECT_EQ(frame(), 1);
  Down(150, 115);
  EXPECT_EQ(frame(), 2);
  Up(150, 115);
  EXPECT_EQ(frame(), 3);
  MoveTo(5, 5);
  EXPECT_EQ(frame(), 0);
  button->SetEnabled(false);
  EXPECT_EQ(frame(), 4);
  renderer.drawCalls.clear();
  gui->Draw();
  const auto sprites = renderer.Calls(doubles::DrawKind::Sprites);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0]->frames.at(0).width, 100);  // stretched over the button
  EXPECT_EQ(sprites[0]->frames.at(0).head.x, 100);
  EXPECT_TRUE(renderer.Calls(doubles::DrawKind::Polygons).empty());
  part->Release();
}

TEST_F(GuiTest, ButtonsAreNotDragged) {
  IKVRGUIButton* button = Button("btn", GuiRect(100, 100, 200, 130));
  Down(150, 115);
  MoveTo(250, 215);
  Up(250, 215);
  EXPECT_EQ(RectOf(button).left, 100);
}

TEST_F(GuiTest, WindowLayoutAndDrawing) {
  IKVRGUIWindow* window = Window("win", GuiRect(100, 100, 600, 400));
  auto* own = dynamic_cast<KVR_Scenes::KVRGUIWindow*>(window);
  ASSERT_NE(own, nullptr);
  KVR_Scenes::KVRGUIButton* close = own->CloseButton();
  EXPECT_EQ(close->GetNameString(), "winm_pCloseBtn");
  Point local(0, 0);
  close->GetPosition(&local);
  EXPECT_EQ(local.x, 476);
  EXPECT_EQ(local.y, 4);
  const GuiRect closeRect = RectOf(close);
  EXPECT_EQ(closeRect.left, 576);
  EXPECT_EQ(closeRect.top, 104);
  EXPECT_EQ(closeRect.right, 596);
  EXPECT_EQ(closeRect.bottom, 124);
  const GuiRect title = own->TitleRect();
  EXPECT_EQ(title.left, 102);
  EXPECT_EQ(title.top, 102);
  EXPECT_EQ(title.right, 598);
  EXPECT_EQ(title.bottom, 127);
  IKVRGUIButton* unregistered = nullptr;
  EXPECT_EQ(gui->GetButton("winm_pCloseBtn", &unregistered), E_FAIL);

  gui->Draw();
  // Body, title, then the close button's body; the border and the grip as lines.
  EXPECT_EQ(QuadColours(), (std::vector<uint32_t>{0x9696B4, 0xFFAA00, 0x787896}));
  const auto lines = renderer.Calls(doubles::DrawKind::Lines);
  ASSERT_EQ(lines.size(), 3u);  // border, grip, the close button's border
  EXPECT_EQ(Colour(lines[0]->vertices.at(0)), 0x55556Eu);
  EXPECT_EQ(lines[1]->endFlags, (std::vector<uint32_t>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(lines[1]->vertices.at(0).x, 598);
  EXPECT_EQ(lines[1]->vertices.at(1).y, 398);
  EXPECT_EQ(lines[0]->clip.right, 600);

  renderer.drawCalls.clear();
  window->ShowTitleBar(false);
  window->SetResizable(false);
  gui->Draw();
  EXPECT_EQ(QuadColours(), (std::vector<uint32_t>{0x9696B4}));  // no title, no close button
  EXPECT_EQ(renderer.Calls(doubles::DrawKind::Lines).size(), 1u);
  window->ShowTitleBar(true);  // still without its close button
  EXPECT_FALSE(close->visible);
  window->ShowCloseButton(true);
  EXPECT_TRUE(close->visible);
  EXPECT_EQ(window->SetUseSkin(false), 1);
}

TEST_F(GuiTest, TheCloseButtonClosesWithTheFirstButtonOnly) {
  IKVRGUIWindow* window = Window("win", GuiRect(100, 100, 600, 400));
  Click(586, 114, 3);  // another button: nothing
  gui->Update(1.0f);
  IKVRGUIWindow* found = nullptr;
  ASSERT_EQ(gui->GetWindow("win", &found), S_OK);
  found->Release();
  renderer.drawCalls.clear();
  gui->Draw();
  EXPECT_FALSE(renderer.drawCalls.empty());

  Click(586, 114);
  EXPECT_EQ(gui->GetWindow("win", &found), E_FAIL);
  gui->Draw();  // until the next update it is still there
  gui->Update(1.0f);
  renderer.drawCalls.clear();
  gui->Draw();
  EXPECT_TRUE(renderer.drawCalls.empty());
  EXPECT_EQ(Refs(window), 1);  // only the creator's reference is left
}

TEST_F(GuiTest, AlphaReachesShapesPartsAndChildren) {
  IKVRGUIWindow* window = Window("win", GuiRect(100, 100, 300, 300));
  IKVRGUIButton* button = Button("btn", GuiRect(10, 40, 60, 70));
  window->SetAlpha(51);
  ASSERT_EQ(window->Include(button), S_OK);  // an included child takes its parent's alpha
  gui->Update(1.0f);
  gui->Draw();
  for (const doubles::DrawCall* call : renderer.Calls(doubles::DrawKind::Polygons))
    EXPECT_FLOAT_EQ(call->vertices.at(0).a, 0.2f);
  IKVRSprite* part = nullptr;
  ASSERT_EQ(button->GetPart(0, &part), S_OK);
  uint8_t alpha = 0;
  part->GetAlpha(&alpha);
  EXPECT_EQ(alpha, 51);
  part->Release();
}

TEST_F(GuiTest, CaptionsTakeTheGuiFontAndStopAtTheCloseButton) {
  const uint8_t version[4] = {1, 0, 0, 0};
  fileSystem.files["data.zip;font.kft"] = ff_fixtures::Kft(16, 8, version);  // glyphs 1 x 1
  ASSERT_EQ(resources->Load("data.zip;font.kft", "fnt_main", nullptr), S_OK);
  IKVRGUIButton* early = Button("btn_early", GuiRect(0, 0, 100, 30));
  early->SetCaption("OK");
  EXPECT_EQ(gui->SetFont("fnt_none"), E_FAIL);
  ASSERT_EQ(gui->SetFont("fnt_main"), S_OK);
  IKVRGUIWindow* window = Window("win", GuiRect(100, 100, 600, 400));
  window->SetCaption("a caption longer than the title bar, in theory");
  gui->Draw();
  // The button made before the font was set writes nothing; the window writes its caption
  // middle-left in the title bar, clipped at its close button.
  auto texts = renderer.Calls(doubles::DrawKind::Text);
  ASSERT_EQ(texts.size(), 2u);  // the caption and the close button's "X"
  EXPECT_EQ(texts[0]->strings.at(0), "a caption longer than the title bar, in theory");
  EXPECT_EQ(texts[0]->texts.at(0).head.x, 104);
  EXPECT_EQ(texts[0]->texts.at(0).head.y, 114);
  EXPECT_EQ(texts[0]->clip.right, 576);
  EXPECT_EQ(texts[1]->strings.at(0), "X");

  window->ShowCloseButton(false);
  early->SetSkin("default");  // takes the skin's font now, measured; placed at its next layout
  early->SetPositionXY(0, 0);
  renderer.drawCalls.clear();
  gui->Draw();
  texts = renderer.Calls(doubles::DrawKind::Text);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->clip.right, 598);  // the title bar's own right edge now
  EXPECT_EQ(texts[1]->strings.at(0), "OK");  // drawn last: the older control stands in front
  EXPECT_EQ(texts[1]->texts.at(0).head.x, 49);
  EXPECT_EQ(texts[1]->texts.at(0).head.y, 14);
}
