// The check box: its box, tick and caption for either side, skin shapes and colours, alpha,
// toggling by mouse-ups with the Click handlers seeing the old state, the disabled and hidden
// cases, its textured part, and its creation and lookup through the GUI manager.
#include <gtest/gtest.h>

#include <IKVRGUICheckBox.h>

#include "GUI/KVRGUICheckBox.h"
#include "TextureManager.h"
#include "ff_fixtures.h"
#include "gui_fixture.h"

using GuiRect = KVR_Scenes::Rect;

namespace {

// Handlers are plain functions with no context, so the box they read is kept here; SetUp resets it
// and the recorded states before each test.
IKVRGUICheckBox* g_watched = nullptr;
std::vector<HRESULT> g_statesSeenByClick;
// Records IsChecked at the moment the Click handler runs, which lets the toggle test see whether
// the state changes before or after handlers.
void NoteStateOnClick(IEvent*) { g_statesSeenByClick.push_back(g_watched->IsChecked()); }

class CheckBoxTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    g_statesSeenByClick.clear();
    g_watched = nullptr;
  }
  // Uses EXPECT rather than ASSERT so a failed creation still returns, leaving box null and
  // keeping it out of held.
  IKVRGUICheckBox* Box(const char* name, const GuiRect& rect) {
    IKVRGUICheckBox* box = nullptr;
    EXPECT_EQ(gui->CreateCheckBox(name, &rect, &box), S_OK);
    if (box != nullptr) held.push_back(box);
    return box;
  }
  // The returned pointers point into renderer.drawCalls, so they are only valid until the next
  // Drawn or clear of that vector.
  std::vector<const doubles::DrawCall*> Drawn() {
    renderer.drawCalls.clear();
    gui->Draw();
    std::vector<const doubles::DrawCall*> calls;
    for (const doubles::DrawCall& call : renderer.drawCalls) calls.push_back(&call);
    return calls;
  }
  // Vertices are expected in the order top-left, top-right, bottom-right, bottom-left; the ASSERT
  // only leaves this helper, not the test.
  static void ExpectCorners(const doubles::DrawCall* call, const GuiRect& r) {
    ASSERT_EQ(call->vertices.size(), 4u);
    const auto& v = call->vertices;
    EXPECT_EQ(std::vector<int32_t>({v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, v[3].x, v[3].y}),
              std::vector<int32_t>({r.left, r.top, r.right, r.top, r.right, r.bottom, r.left, r.bottom}));
  }
};

struct SideCase {
  int32_t side;
  GuiRect box, tick, captionArea;
};

// With the 10..160 by 10..34 control, side 1 puts the 20-pixel box 2 pixels in from the left
// (12..32), the tick 4 further in (16..28), and the caption area from the box's right edge to the
// control's; side 0 mirrors this to 138..158 with the caption area 10..138.
TEST_F(CheckBoxTest, BoxTickAndCaptionAreaForEitherSide) {
  IKVRGUICheckBox* box = Box("cb", GuiRect(10, 10, 160, 34));
  auto* own = dynamic_cast<KVR_Scenes::KVRGUICheckBox*>(box);
  ASSERT_NE(own, nullptr);
  box->SetCaptionMargin(0);  // with no text measured, the caption lands on the area's corners
  const SideCase cases[] = {
      {1, {12, 12, 32, 32}, {16, 16, 28, 28}, {32, 10, 160, 34}},
      {0, {138, 12, 158, 32}, {142, 16, 154, 28}, {10, 10, 138, 34}},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.side);
    ASSERT_EQ(box->SetBoxSide(c.side), S_OK);
    const auto calls = Drawn();
    ASSERT_EQ(calls.size(), 5u);  // background, frame, box, box outline, tick
    ExpectCorners(calls[0], GuiRect(10, 10, 160, 34));
    ExpectCorners(calls[1], GuiRect(10, 10, 160, 34));
    ExpectCorners(calls[2], c.box);
    ExpectCorners(calls[3], c.box);
    ExpectCorners(calls[4], c.tick);
    // Re-aligning after each side change refreshes textPosition from the new caption area.
    box->SetCaptionAlignment(EDGE_LEFT | EDGE_TOP);
    EXPECT_EQ(own->textPosition.x, c.captionArea.left);
    EXPECT_EQ(own->textPosition.y, c.captionArea.top);
    box->SetCaptionAlignment(EDGE_RIGHT | EDGE_BOTTOM);
    EXPECT_EQ(own->textPosition.x, c.captionArea.right);
    EXPECT_EQ(own->textPosition.y, c.captionArea.bottom);
  }
  EXPECT_EQ(box->SetBoxSide(2), E_INVALIDARG);  // nothing changes
  // The refused side leaves the box where the last case, side 0, put it.
  EXPECT_EQ(own->BoxRect().left, 138);
}

TEST_F(CheckBoxTest, SkinColoursTickOnlyWhileCheckedAndAlpha) {
  IKVRGUICheckBox* box = Box("cb", GuiRect(10, 10, 160, 34));
  auto calls = Drawn();
  ASSERT_EQ(calls.size(), 5u);
  const doubles::DrawKind polygons = doubles::DrawKind::Polygons, lines = doubles::DrawKind::Lines;
  const std::vector<doubles::DrawKind> kinds = {polygons, lines, polygons, lines, polygons};
  // The default skin's colour per shape, in draw order: background, frame, box, box outline, tick.
  const std::vector<uint32_t> colours = {0xC8C8FA, 0x55556E, 0xC8C8FA, 0xFFAA00, 0xFF5000};
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i]->kind, kinds[i]);
    EXPECT_EQ(Colour(calls[i]->vertices.at(0)), colours[i]);
    EXPECT_EQ(calls[i]->endFlags, (std::vector<uint32_t>{0, 0, 0, kinds[i] == polygons ? 1u : 2u}));
    EXPECT_TRUE(calls[i]->blend);
    EXPECT_TRUE(calls[i]->clipped);
    EXPECT_EQ(calls[i]->clip.right, 160);
  }
  // IsChecked answers S_OK (0) while checked and 1 while unchecked, so 1 here means
  // SetChecked(false) took effect.
  ASSERT_EQ(box->SetChecked(false), S_OK);
  EXPECT_EQ(box->IsChecked(), 1);
  EXPECT_EQ(Drawn().size(), 4u);  // no tick

  // Disabled sets of a skin that has distinct ones, then alpha on all five shapes.
  CheckBoxColours skinColours = {};
  ColourPair* pairs[] = {&skinColours.background, &skinColours.frame, &skinColours.box, &skinColours.boxOutline,
                         &skinColours.tick};
  // Every shape gets its index plus one, in blue for the enabled sets and in red for the disabled
  // ones, so one Colour value identifies both the shape and the set: the frame (index 1) reads
  // 0x020000 disabled and 0x000002 enabled.
  for (int pair = 0; pair < 5; ++pair)
    for (int corner = 0; corner < 4; ++corner) {
      pairs[pair]->enabled.rgb[corner][2] = uint8_t(pair + 1);
      pairs[pair]->disabled.rgb[corner][0] = uint8_t(pair + 1);
    }
  IKVRGUISkin* skin = nullptr;
  ASSERT_EQ(gui->CreateSkin("plain", &skin), S_OK);
  skin->SetCheckBoxColours(&skinColours);
  skin->Release();
  box->SetSkin("plain");
  box->SetChecked(true);
  // Alpha is on a 0..255 scale: 102 / 255 gives the 0.4 checked on every vertex.
  box->SetAlpha(102);
  box->SetEnabled(false);
  calls = Drawn();
  ASSERT_EQ(calls.size(), 5u);
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(Colour(calls[i]->vertices.at(3)), uint32_t(i + 1) << 16);
    for (const Vertex2D& vertex : calls[i]->vertices) EXPECT_FLOAT_EQ(vertex.a, 0.4f);
  }
  box->SetEnabled(true);
  calls = Drawn();
  // Re-enabling switches all five shapes back to the enabled sets, with the same alpha still set.
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(Colour(calls[i]->vertices.at(0)), uint32_t(i + 1));
  box->SetVisible(false);
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(CheckBoxTest, MouseUpsToggleAfterTheClickHandlers) {
  IKVRGUICheckBox* box = Box("cb", GuiRect(10, 10, 160, 34));
  g_watched = box;
  box->AddHandler(CONTROL_EVENT_CLICK, NoteStateOnClick);
  EXPECT_EQ(box->IsChecked(), 0);  // a new check box is checked
  Click(50, 20);
  EXPECT_EQ(box->IsChecked(), 1);
  Click(50, 20);
  EXPECT_EQ(box->IsChecked(), 0);
  EXPECT_EQ(g_statesSeenByClick, (std::vector<HRESULT>{0, 1}));  // each saw the state before it

  // Disabled: neither the mouse nor SetChecked changes it.
  box->SetEnabled(false);
  Click(50, 20);
  // A disabled box refuses SetChecked with 1, and so does a direct OnMouseUp.
  EXPECT_EQ(box->SetChecked(false), 1);
  EXPECT_EQ(box->OnMouseUp(nullptr), 1);
  EXPECT_EQ(box->IsChecked(), 0);
  box->SetEnabled(true);

  // Hidden while it holds the focus: a release elsewhere leaves it alone.
  Click(50, 20);
  EXPECT_EQ(box->IsChecked(), 1);
  // The press gives the box the focus; once it is hidden, a release off the box neither toggles it
  // nor fires Click, so the count stays at three.
  Down(50, 20);
  box->SetVisible(false);
  Up(500, 500);
  EXPECT_EQ(box->IsChecked(), 1);
  EXPECT_EQ(g_statesSeenByClick.size(), 3u);
}

TEST_F(CheckBoxTest, AChildInAWindowTogglesUnderTheMouse) {
  IKVRGUIWindow* window = Window("win", GuiRect(100, 100, 400, 300));
  // The rectangle is relative to the window once included: absolute 120..270 by 140..164.
  IKVRGUICheckBox* box = Box("cb", GuiRect(20, 40, 170, 64));
  ASSERT_EQ(window->Include(box), S_OK);
  // The update settles the inclusion before the mouse is used.
  gui->Update(1.0f);
  Click(150, 150);
  EXPECT_EQ(box->IsChecked(), 1);
  Click(350, 250);  // on the window, away from the check box
  EXPECT_EQ(box->IsChecked(), 1);
  const auto calls = Drawn();
  ASSERT_GE(calls.size(), 5u);
  // Window origin plus child offset plus the 2-pixel inset: 100 + 20 + 2 = 122 and 100 + 40 + 2 =
  // 142.
  ExpectCorners(calls[calls.size() - 4], GuiRect(122, 142, 142, 162));  // the box, after the window
}

TEST_F(CheckBoxTest, TexturedPartShowsTheStateAndTurnsForTheRightSide) {
  // A 32 x 16 RGBA image, all white.
  std::vector<uint8_t> pixels(32 * 16 * 4, 0xFF);
  ASSERT_EQ(KVR_Scenes::TextureManager::GetInstance()->CreateFromPixels(pixels.data(), 32, 16, "tex_cb"), S_OK);
  IKVRGUICheckBox* box = Box("cb", GuiRect(10, 10, 160, 34));
  // Turning the skin off is refused with 1 until a part texture is set.
  EXPECT_EQ(box->SetUseSkin(false), 1);  // no texture yet
  ASSERT_EQ(box->SetPartTexture(0, "tex_cb", 1, 5), S_OK);
  ASSERT_EQ(box->SetUseSkin(false), S_OK);
  IKVRSprite* part = nullptr;
  ASSERT_EQ(box->GetPart(0, &part), S_OK);
  auto frame = [&] {
    int index = -1;
    part->GetFrame(&index);
    return index;
  };
  // The part's frame tracks the state: 1 checked, 0 unchecked, 4 disabled, and back to 1 on
  // re-enabling while still checked.
  EXPECT_EQ(frame(), 1);  // checked
  Click(50, 20);
  EXPECT_EQ(frame(), 0);
  box->SetChecked(true);
  EXPECT_EQ(frame(), 1);
  box->SetEnabled(false);
  EXPECT_EQ(frame(), 4);
  box->SetEnabled(true);
  EXPECT_EQ(frame(), 1);  // still checked
  part->Release();

  // Without the skin the control draws as one sprite frame covering the whole 150 x 24 control.
  auto calls = Drawn();
  ASSERT_EQ(calls.size(), 1u);
  const auto& record = calls[0]->frames.at(0);
  EXPECT_EQ(record.head.x, 10);
  EXPECT_EQ(record.width, 150);
  EXPECT_EQ(record.height, 24);
  EXPECT_FLOAT_EQ(record.head.angle, 0.0f);
  // Side 0 turns the part by pi about the control's centre, 10 + 150 / 2 = 85 and 10 + 24 / 2 =
  // 22, rather than moving it.
  ASSERT_EQ(box->SetBoxSide(0), S_OK);
  calls = Drawn();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FLOAT_EQ(calls[0]->frames.at(0).head.angle, 3.1415927f);
  EXPECT_EQ(calls[0]->pivots.at(0), (std::vector<float>{85.0f, 22.0f}));  // the centre
  EXPECT_EQ(calls[0]->frames.at(0).head.x, 10);                            // still over the control
}

TEST_F(CheckBoxTest, CaptionBesideTheBoxAndTheManagersAnswers) {
  const uint8_t version[4] = {1, 0, 0, 0};
  fileSystem.files["data.zip;font.kft"] = ff_fixtures::Kft(16, 8, version);  // glyphs 1 x 1
  ASSERT_EQ(resources->Load("data.zip;font.kft", "fnt_main", nullptr), S_OK);
  ASSERT_EQ(gui->SetFont("fnt_main"), S_OK);
  IKVRGUICheckBox* box = Box("cb_sound", GuiRect(10, 10, 160, 34));
  EXPECT_EQ(Drawn().size(), 5u);  // no text without a caption
  box->SetCaption("OK");
  box->SetCaptionColor(0x336699);
  Drawn();
  const auto texts = renderer.Calls(doubles::DrawKind::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->strings.at(0), "OK");
  // 34 is the box's right edge, 32, plus the 2-pixel margin.
  EXPECT_EQ(texts[0]->texts.at(0).head.x, 34);  // middle-left beside the box, margin 2
  EXPECT_EQ(texts[0]->texts.at(0).head.y, 21);
  EXPECT_EQ(Colour(Vertex2D{0, 0, texts[0]->texts.at(0).head.r, texts[0]->texts.at(0).head.g,
                            texts[0]->texts.at(0).head.b, 1.0f}),
            0x336699u);
  EXPECT_EQ(texts[0]->clip.left, 10);

  int type = 0;
  box->GetType(&type);
  EXPECT_EQ(type, 32);
  // Pointing again at itself gives a non-null starting value, so the check below proves a refused
  // creation clears the out pointer.
  IKVRGUICheckBox* again = reinterpret_cast<IKVRGUICheckBox*>(&again);
  EXPECT_EQ(gui->CreateCheckBox("cb_sound", nullptr, &again), 1);
  EXPECT_EQ(again, nullptr);
  IKVRGUICheckBox* found = nullptr;
  ASSERT_EQ(gui->GetCheckBox("cb_sound", &found), S_OK);
  EXPECT_EQ(found, box);
  found->Release();
  EXPECT_EQ(gui->GetCheckBox("cb_none", &found), E_FAIL);
  Window("win", GuiRect(300, 300, 500, 500));
  // A name held by another kind of control answers E_NOINTERFACE and logs one "Failed to query
  // interface." error, not the "doesn't exist" warning.
  EXPECT_EQ(gui->GetCheckBox("win", &found), E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"KVRGUIManager: checkbox **cb_sound** is already added.",
                                                         "KVRGUIManager: Check box **cb_none** doesn't exist."}));
  EXPECT_EQ(logger.CountEntries("Failed to query interface.", LOG_ERROR), 1);
}

}  // namespace
