// The edit field as a user meets it: typing through the input plugin's key texts, the editing
// and caret keys with their limits, selection by Shift and the mouse, scrolling, what it draws
// (the caret only while focused) and how the GUI manager creates and finds it.
#include <gtest/gtest.h>

#include <string>

#include "GUI/KVRGUIEdit.h"
#include "ff_fixtures.h"
#include "gui_fixture.h"
#include "InputSnapshot.h"
#include "module.h"

using gui_test::Events;
using KVR_Scenes::KVRGUIEdit;
using GuiRect = KVR_Scenes::Rect;

namespace {

enum : uint32_t { A = 30, B = 48, ONE = 2, BACK = 14, DEL = 211, SPACE = 57, HOME = 199, LEFT = 203, RIGHT = 205, END = 207 };
constexpr uint32_t kCaps = 0x3A, kLeftShift = 0x2A, kRightShift = 0x36;
constexpr int32_t kLeft = 100, kRight = 300;  // the field spans 100..300; text starts at 102

}  // namespace

class EditTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    fileSystem.files["data.zip;font.kft"] = ff_fixtures::UniformKft(6, 8);  // glyphs 6 x 8
    ASSERT_EQ(resources->Load("data.zip;font.kft", "fnt", nullptr), S_OK);
    ASSERT_EQ(gui->SetFont("fnt"), S_OK);
    input.keyTexts[A] = "a";
    input.keyTexts[B] = "b";
    input.keyTexts[ONE] = "1";
    ASSERT_EQ(gui->CreateEdit("ed", &kFieldRect, &edit), S_OK);
    held.push_back(edit);
    field = dynamic_cast<KVRGUIEdit*>(edit);
    ASSERT_NE(field, nullptr);
    logger.Clear();
  }
  // Focus without moving the caret: a click on the first character.
  void Focus() { Click(kLeft + 3, 150); }
  void Keys(std::initializer_list<uint32_t> keys) {
    for (uint32_t key : keys) Key(key);
  }
  // Text and caret after focusing on a given text with the caret on its first character.
  void Start(const char* text) {
    Focus();
    edit->SetText(text);
    Key(HOME);
  }

  const GuiRect kFieldRect{kLeft, 100, kRight, 200};
  IKVRGUIEdit* edit = nullptr;
  KVRGUIEdit* field = nullptr;
};

TEST_F(EditTest, TypesTheKeyTextInTheRightCaseBeforeTheCaret) {
  EXPECT_EQ(field->Text(), " ");
  EXPECT_EQ(field->Caret(), 0);
  Key(A);  // not focused: nothing
  EXPECT_EQ(field->Text(), " ");
  Focus();
  Key(A);
  EXPECT_EQ(field->Text(), "a ");
  EXPECT_EQ(field->Caret(), 1);
  for (uint32_t modifier : {kCaps, kLeftShift, kRightShift}) {
    input.keys[modifier] = true;
    Key(A);
    Key(ONE);  // digits upper-case to themselves
    input.keys[modifier] = false;
  }
  Key(B);
  Key(SPACE);
  Key(16);  // a character key the plugin has no text for
  EXPECT_EQ(field->Text(), "aA1A1A1b  ");
  EXPECT_EQ(field->Caret(), 9);
}

TEST_F(EditTest, EditingAndCaretKeysStopAtTheEnds) {
  struct Case {
    const char* text;
    std::initializer_list<uint32_t> keys;
    const char* expected;
    int32_t caret;
  };
  const Case cases[] = {
      {"abc", {BACK}, "abc", 0},                 // Backspace at 0
      {"abc", {END, DEL}, "abc", 2},             // Delete on the last character
      {"abc", {DEL}, "bc", 0},                   //
      {"abc", {RIGHT, BACK}, "bc", 0},           //
      {"abc", {RIGHT, RIGHT, RIGHT, RIGHT}, "abc", 2},  // Right stops on the last character
      {"abc", {LEFT, LEFT}, "abc", 0},           // Left stops at 0
      {"abc", {END, A}, "aba" "c", 3},           // typing at the end goes before the last one
      {"", {END, DEL, BACK}, "", 0},             // an empty text
      {"", {A, B, BACK}, "a", 1},
  };
  for (const Case& c : cases) {
    Start(c.text);
    Keys(c.keys);
    EXPECT_EQ(field->Text(), c.expected) << c.text;
    EXPECT_EQ(field->Caret(), c.caret) << c.text;
  }
}

TEST_F(EditTest, CharacterKeysStopAt256WhileSpaceStillInserts) {
  Start(std::string(255, 'x').c_str());
  Key(A);
  EXPECT_EQ(field->Text().size(), 256u);
  Keys({A, SPACE});
  EXPECT_EQ(field->Text().size(), 257u);
  EXPECT_EQ(field->Text().substr(0, 3), "a x");
}

TEST_F(EditTest, ShiftSelectsAndBackspaceRemovesTheSelection) {
  Start("abcdef");
  Keys({RIGHT, RIGHT, RIGHT});
  input.keys[kLeftShift] = true;
  Keys({LEFT, LEFT});
  EXPECT_TRUE(field->Selecting());
  EXPECT_EQ(field->Anchor(), 3);
  EXPECT_EQ(field->Caret(), 1);
  // The block covers the characters 1 to 3.
  EXPECT_EQ(field->CaretRect().left, 102 + 6);
  EXPECT_EQ(field->CaretRect().right, 102 + 4 * 6);
  input.keys[kLeftShift] = false;
  Key(200);  // any key without Shift ends it
  EXPECT_FALSE(field->Selecting());
  EXPECT_EQ(field->Anchor(), -1);
  EXPECT_EQ(field->CaretRect().right - field->CaretRect().left, 6);

  input.keys[kRightShift] = true;
  Keys({END});  // selects 1 to 5: the last character is kept
  input.keys[kRightShift] = false;
  Key(BACK);
  EXPECT_EQ(field->Text(), "af");
  EXPECT_EQ(field->Caret(), 1);
  EXPECT_FALSE(field->Selecting());
}

TEST_F(EditTest, LongTextsScrollToKeepTheCaretInside) {
  Focus();
  for (int i = 0; i < 40; ++i) Key(A);  // 246 pixels of text in a 196-pixel field
  EXPECT_LT(field->TextX(), 102);
  EXPECT_GE(field->CaretRect().left, 102);
  EXPECT_LE(field->CaretRect().right, kRight - 2);
  EXPECT_EQ(field->CaretRect().right, kRight - 2);
  renderer.drawCalls.clear();
  gui->Draw();
  const auto texts = renderer.Calls(doubles::DrawKind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->texts.at(0).head.x, field->TextX());
  EXPECT_EQ(texts[0]->clip.left, kLeft);  // clipped to the field
  EXPECT_EQ(texts[0]->clip.right, kRight);
  Key(HOME);
  EXPECT_EQ(field->TextX(), 102);
  EXPECT_EQ(field->CaretRect().left, 102);
}

TEST_F(EditTest, TheMousePlacesTheCaretAndSelects) {
  Start("abcdef");
  struct Case {
    int32_t x;
    int32_t caret;
  };
  // Over the third character; on the text's left edge; beyond its end (the last character).
  for (const Case& c : {Case{102 + 2 * 6 + 3, 2}, Case{102, 0}, Case{kRight - 5, 5}}) {
    Click(c.x, 150);
    EXPECT_EQ(field->Caret(), c.caret) << c.x;
    EXPECT_FALSE(field->Selecting());
  }
  Click(102 + 3, 150);  // caret 0
  input.keys[kLeftShift] = true;
  Down(102 + 3 * 6 + 1, 150);
  EXPECT_TRUE(field->Selecting());
  EXPECT_EQ(field->Anchor(), 0);
  EXPECT_EQ(field->Caret(), 3);
  Up(102 + 3 * 6 + 1, 150);
  EXPECT_TRUE(field->Selecting());  // Shift still down
  input.keys[kLeftShift] = false;
  Key(200);

  Down(102 + 1, 150);  // a drag from the first character to the fifth
  MoveTo(102 + 4 * 6 + 2, 150);
  EXPECT_TRUE(field->Selecting());
  EXPECT_EQ(field->Anchor(), 0);
  EXPECT_EQ(field->Caret(), 4);
  EXPECT_EQ(field->CaretRect().right, 102 + 5 * 6);
  Up(102 + 4 * 6 + 2, 150);
  EXPECT_FALSE(field->Selecting());
  EXPECT_EQ(field->CaretRect().left, 102 + 4 * 6);  // the block is the caret's again
  EXPECT_EQ(field->CaretRect().right, 102 + 5 * 6);
}

TEST_F(EditTest, DrawsTheCaretOnlyWhileFocused) {
  gui->Draw();
  EXPECT_EQ(QuadColours(), (std::vector<uint32_t>{0xC8C8FA}));
  auto lines = renderer.Calls(doubles::DrawKind::Lines);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Colour(lines[0]->vertices.at(0)), 0x55556Eu);
  EXPECT_EQ(lines[0]->endFlags, (std::vector<uint32_t>{0, 0, 0, 2}));
  auto texts = renderer.Calls(doubles::DrawKind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->strings.at(0), " ");
  EXPECT_EQ(texts[0]->texts.at(0).head.y, 102);

  Focus();
  edit->SetAlpha(51);
  renderer.drawCalls.clear();
  gui->Draw();
  const auto quads = renderer.Calls(doubles::DrawKind::Polygons);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_EQ(Colour(quads[1]->vertices.at(0)), 0xC8C8FAu);
  EXPECT_FLOAT_EQ(quads[0]->vertices.at(0).a, 0.2f);  // the field takes the alpha
  EXPECT_FLOAT_EQ(quads[1]->vertices.at(0).a, 0.2f);  // the caret keeps its own
  EXPECT_EQ(quads[1]->vertices.at(0).x, 102);
  EXPECT_EQ(quads[1]->vertices.at(2).x, 108);  // over the space
  EXPECT_EQ(quads[1]->vertices.at(2).y, 198);
  lines = renderer.Calls(doubles::DrawKind::Lines);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Colour(lines[1]->vertices.at(0)), 0x9696B4u);
  EXPECT_FLOAT_EQ(lines[1]->vertices.at(0).a, 1.0f);

  // Disabled, the field takes the skin's disabled sets; the caret keeps the enabled ones.
  EditColours colours = {};
  colours.background.disabled = ColourSet{{{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}};
  IKVRGUISkin* skin = nullptr;
  ASSERT_EQ(gui->GetSkin("default", &skin), S_OK);
  skin->SetEditColours(&colours);
  skin->Release();
  edit->SetEnabled(false);
  renderer.drawCalls.clear();
  gui->Draw();
  EXPECT_EQ(QuadColours(), (std::vector<uint32_t>{0x010203, 0xC8C8FA}));
  EXPECT_EQ(edit->SetVisible(false), S_OK);
  renderer.drawCalls.clear();
  gui->Draw();
  EXPECT_TRUE(renderer.drawCalls.empty());
}

TEST_F(EditTest, KeysFireKeyDownAndFailWithoutThePlugin) {
  gui_test::Watch(edit);
  Focus();
  Events().clear();
  Key(A);
  EXPECT_EQ(Events(), (std::vector<std::string>{"ed:KeyDown"}));

  // Refusals: unfocused or disabled fields answer 1; without the input plugin keys and clicks fail.
  IInputSystem* plugin = KVR_Scenes::g_module.input;
  KVR_Scenes::g_module.input = nullptr;
  Events().clear();
  EXPECT_EQ(field->OnKeyDown(nullptr), E_FAIL);
  KVR_Scenes::g_inputSnapshot.mouse.held = 1;
  EXPECT_EQ(field->OnMouseDown(nullptr), E_FAIL);
  KVR_Scenes::g_module.input = plugin;
  EXPECT_EQ(field->Text(), "a ");
  edit->SetEnabled(false);
  EXPECT_EQ(field->OnKeyDown(nullptr), 1);
  EXPECT_EQ(field->OnMouseUp(nullptr), 1);
  edit->SetEnabled(true);
  edit->SetVisible(false);  // hidden, it takes no typing though it keeps the focus
  Key(A);
  EXPECT_EQ(field->Text(), "a ");
}

TEST_F(EditTest, WithoutAFontTheMouseFails) {
  IKVRGUIEdit* plain = nullptr;
  const GuiRect rect(400, 100, 600, 200);
  ASSERT_EQ(gui->CreateEdit("plain", &rect, &plain), S_OK);
  held.push_back(plain);
  plain->SetFont("fnt_none");
  logger.Clear();
  Down(450, 150);
  auto* own = dynamic_cast<KVRGUIEdit*>(plain);
  EXPECT_EQ(own->OnMouseDown(nullptr), E_FAIL);
  EXPECT_EQ(own->OnMouseMove(nullptr), E_FAIL);
  Up(450, 150);
  Key(A);  // still types, without a caret block to place
  EXPECT_EQ(own->Text(), "a ");
}

TEST_F(EditTest, SetTextKeepsTheCaretWithinTheText) {
  Start("abcdef");
  Keys({END});
  input.keys[kLeftShift] = true;
  Keys({LEFT});
  edit->SetText("ab");
  EXPECT_LE(field->Caret(), 2);
  EXPECT_LE(field->Anchor(), 2);
  Keys({LEFT, BACK});  // the selection 1 to 2 holds only the kept last character
  input.keys[kLeftShift] = false;
  EXPECT_EQ(field->Text(), "ab");
  EXPECT_EQ(field->Caret(), 1);
  EXPECT_EQ(edit->SetText(nullptr), S_OK);
  EXPECT_EQ(field->Caret(), 0);
  Keys({A, RIGHT, DEL, BACK, BACK});
  EXPECT_EQ(field->Text(), "");
}

TEST_F(EditTest, TheManagerCreatesAndFindsEditFields) {
  int type = 0;
  edit->GetType(&type);
  EXPECT_EQ(type, 34);
  IKVRGUIEdit* again = nullptr;
  EXPECT_EQ(gui->CreateEdit("ed", &kFieldRect, &again), 1);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"KVRGUIManager: edit **ed** is already added."}));
  ASSERT_EQ(gui->GetEdit("ed", &again), S_OK);
  EXPECT_EQ(again, edit);
  again->Release();
  logger.Clear();
  EXPECT_EQ(gui->GetEdit("none", &again), E_FAIL);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"KVRGUIManager: Edit **none** doesn't exist."}));
  Button("btn", GuiRect(0, 0, 50, 20));
  EXPECT_EQ(gui->GetEdit("btn", &again), E_NOINTERFACE);
  IKVRGUIButton* button = nullptr;
  EXPECT_EQ(gui->GetButton("ed", &button), E_NOINTERFACE);
  // Limits of the field: 100 x 100 at least, not dragged.
  edit->SetWidth(10);
  EXPECT_EQ(RectOf(edit).right - RectOf(edit).left, 100);
  Down(150, 150);
  MoveTo(250, 250);
  Up(250, 250);
  EXPECT_EQ(RectOf(edit).top, 100);
}
