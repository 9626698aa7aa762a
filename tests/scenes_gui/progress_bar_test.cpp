// The progress bar: the fill for its value, its skin shapes and colours, alpha, its two textured
// parts, and its creation and lookup through the GUI manager.
#include <gtest/gtest.h>

#include <IKVRGUIProgressBar.h>

#include "TextureManager.h"
#include "gui_fixture.h"

using GuiRect = KVR_Scenes::Rect;

namespace {

// Fixture for progress bar tests: it makes bars through the GUI manager and reads back what one
// draw of the GUI produced.
class ProgressBarTest : public GuiTest {
 protected:
  // Creates a bar through the manager and expects S_OK. Every bar it makes is added to held, which
  // the fill test uses to hide all bars except the current one.
  IKVRGUIProgressBar* Bar(const char* name, const GuiRect& rect) {
    IKVRGUIProgressBar* bar = nullptr;
    EXPECT_EQ(gui->CreateProgressBar(name, &rect, &bar), S_OK);
    if (bar != nullptr) held.push_back(bar);
    return bar;
  }
  // The shapes drawn now: background quad, frame, fill quad.
  std::vector<const doubles::DrawCall*> DrawnShapes() {
    // Clearing first leaves only this frame's calls. The returned pointers point into drawCalls,
    // so they are valid only until the next clear.
    renderer.drawCalls.clear();
    gui->Draw();
    std::vector<const doubles::DrawCall*> shapes;
    for (const doubles::DrawCall& call : renderer.drawCalls) shapes.push_back(&call);
    return shapes;
  }
  // Checks that the call is an axis-aligned quad. Vertices 0 and 1 share a y, 1 and 2 share an x,
  // and so on around the quad. It returns the rectangle from vertex 0 to vertex 2.
  static GuiRect Corners(const doubles::DrawCall* call) {
    const auto& v = call->vertices;
    EXPECT_EQ(v.size(), 4u);
    EXPECT_TRUE(v[0].x == v[3].x && v[1].x == v[2].x && v[0].y == v[1].y && v[2].y == v[3].y);
    return GuiRect(v[0].x, v[0].y, v[2].x, v[2].y);
  }
};

// One row of the fill table: the bar's rectangle, the value passed to SetValue, the value GetValue
// must return after clamping to 0..100, and the expected fill quad.
struct FillCase {
  GuiRect bar;
  int32_t value;
  int32_t stored;
  GuiRect fill;
};

TEST_F(ProgressBarTest, TheFillFollowsTheValueAndStaysInsideTheBar) {
  // The expected fill is inset 4 px on each side, with width = inside width * value / 100. For a
  // 208-wide bar the inside is 4..204, so 200 wide, and value 50 gives right edge 4 + 100 = 104.
  // When the bar is narrower than the two insets, the inside collapses to the centre: 7 wide gives
  // 3..4, and 6 wide gives 3..3.
  const FillCase cases[] = {
      {{0, 0, 208, 20}, 50, 50, {4, 4, 104, 16}},
      {{0, 0, 208, 20}, 0, 0, {4, 4, 4, 16}},
      {{0, 0, 208, 20}, 100, 100, {4, 4, 204, 16}},
      {{0, 0, 208, 20}, 150, 100, {4, 4, 204, 16}},
      {{0, 0, 208, 20}, -5, 0, {4, 4, 4, 16}},
      {{10, 20, 118, 50}, 33, 33, {14, 24, 47, 46}},  // 100 x 33 / 100
      {{0, 0, 208, 20}, 99, 99, {4, 4, 202, 16}},     // 198: truncated, not rounded
      // Too small for the inset: the inside shrinks to the middle, the fill never leaves the bar.
      {{0, 0, 6, 20}, 100, 100, {3, 4, 3, 16}},
      {{0, 0, 7, 5}, 100, 100, {3, 2, 4, 3}},
      {{50, 50, 50, 50}, 100, 100, {50, 50, 50, 50}},
  };
  int index = 0;
  for (const FillCase& c : cases) {
    SCOPED_TRACE(index);
    // Each bar gets its own name, because the manager refuses a second control with a name it
    // already holds.
    const std::string name = "pb" + std::to_string(index++);
    IKVRGUIProgressBar* bar = Bar(name.c_str(), c.bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->SetValue(c.value), S_OK);
    int32_t value = -1;
    EXPECT_EQ(bar->GetValue(&value), S_OK);
    EXPECT_EQ(value, c.stored);
    // Earlier bars stay registered, so they are hidden. Otherwise their shapes would also appear
    // in the draw below.
    for (IKVRGUIControl* other : held) other->SetVisible(other == bar);
    const auto shapes = DrawnShapes();
    ASSERT_EQ(shapes.size(), 3u);
    // Shape 2 is the fill; shape 0 is the background and shape 1 the frame.
    const GuiRect fill = Corners(shapes[2]);
    EXPECT_EQ(fill.left, c.fill.left);
    EXPECT_EQ(fill.top, c.fill.top);
    EXPECT_EQ(fill.right, c.fill.right);
    EXPECT_EQ(fill.bottom, c.fill.bottom);
    // Containment is checked apart from the table values, so every row must keep the fill inside
    // the bar.
    EXPECT_TRUE(c.bar.left <= fill.left && fill.left <= fill.right && fill.right <= c.bar.right);
    EXPECT_TRUE(c.bar.top <= fill.top && fill.top <= fill.bottom && fill.bottom <= c.bar.bottom);
  }
}

TEST_F(ProgressBarTest, SkinShapesColoursAndAlpha) {
  IKVRGUIProgressBar* bar = Bar("pb", GuiRect(10, 10, 218, 30));
  bar->SetValue(50);
  auto shapes = DrawnShapes();
  ASSERT_EQ(shapes.size(), 3u);
  // Background, frame, fill; quads as one closed polygon, the frame as one closed outline.
  EXPECT_EQ(shapes[0]->kind, doubles::DrawKind::Polygons);
  EXPECT_EQ(shapes[1]->kind, doubles::DrawKind::Lines);
  EXPECT_EQ(shapes[2]->kind, doubles::DrawKind::Polygons);
  // The default skin's colours for background, frame and fill.
  EXPECT_EQ(Colour(shapes[0]->vertices.at(0)), 0xC8C8FAu);
  EXPECT_EQ(Colour(shapes[1]->vertices.at(0)), 0x55556Eu);
  EXPECT_EQ(Colour(shapes[2]->vertices.at(0)), 0xFF5000u);
  // Both quads end with flag 1 on their last vertex, while the frame outline ends with flag 2.
  for (int i : {0, 2}) EXPECT_EQ(shapes[i]->endFlags, (std::vector<uint32_t>{0, 0, 0, 1}));
  EXPECT_EQ(shapes[1]->endFlags, (std::vector<uint32_t>{0, 0, 0, 2}));
  for (const doubles::DrawCall* shape : shapes) {
    EXPECT_TRUE(shape->blend);
    EXPECT_TRUE(shape->clipped);
    // Each shape is clipped horizontally to the bar's own extent, 10..218.
    EXPECT_EQ(shape->clip.left, 10);
    EXPECT_EQ(shape->clip.right, 218);
    EXPECT_FLOAT_EQ(shape->vertices.at(3).a, 1.0f);
  }
  const GuiRect background = Corners(shapes[0]);
  EXPECT_EQ(background.left, 10);
  EXPECT_EQ(background.bottom, 30);

  // A skin whose disabled sets differ, and a gradient across the corners.
  ProgressBarColours colours = {};
  for (int corner = 0; corner < 4; ++corner) {
    colours.background.enabled.rgb[corner][2] = uint8_t(corner + 1);
    colours.background.disabled.rgb[corner][2] = uint8_t(corner + 11);
    colours.frame.disabled.rgb[corner][1] = 21;
    colours.fill.disabled.rgb[corner][0] = 31;
  }
  IKVRGUISkin* skin = nullptr;
  ASSERT_EQ(gui->CreateSkin("grey", &skin), S_OK);
  skin->SetProgressBarColours(&colours);
  // The bar later takes this skin by name through SetSkin, so the local reference is released
  // straight away.
  skin->Release();
  bar->SetSkin("grey");
  // Alpha 51 of 255 gives 0.2 on every vertex.
  bar->SetAlpha(51);
  // A disabled bar draws the disabled sets, so the background shows corner + 11 per corner.
  bar->SetEnabled(false);
  shapes = DrawnShapes();
  ASSERT_EQ(shapes.size(), 3u);
  for (int corner = 0; corner < 4; ++corner) EXPECT_EQ(Colour(shapes[0]->vertices.at(corner)), uint32_t(corner + 11));
  EXPECT_EQ(Colour(shapes[1]->vertices.at(0)), 21u << 8);
  EXPECT_EQ(Colour(shapes[2]->vertices.at(0)), 31u << 16);
  for (const doubles::DrawCall* shape : shapes)
    for (const Vertex2D& vertex : shape->vertices) EXPECT_FLOAT_EQ(vertex.a, 0.2f);
  // Enabling again switches back to the enabled set (corner + 1), while alpha 51 stays.
  bar->SetEnabled(true);
  shapes = DrawnShapes();
  for (int corner = 0; corner < 4; ++corner) EXPECT_EQ(Colour(shapes[0]->vertices.at(corner)), uint32_t(corner + 1));
  bar->SetAlpha(255);
  // The second background corner must still be 1 + 1 = 2 after the value changes.
  bar->SetValue(60);  // a new value keeps the colours
  shapes = DrawnShapes();
  EXPECT_EQ(Colour(shapes[0]->vertices.at(1)), 2u);
  EXPECT_FLOAT_EQ(shapes[2]->vertices.at(0).a, 1.0f);

  bar->SetVisible(false);
  EXPECT_TRUE(DrawnShapes().empty());
}

TEST_F(ProgressBarTest, TexturedPartsCoverTheBarAndTheFill) {
  std::vector<uint8_t> pixels(16 * 16 * 4, 0xFF);
  // A 16x16 all-0xFF RGBA texture, registered under the name SetPartTexture uses below.
  ASSERT_EQ(KVR_Scenes::TextureManager::GetInstance()->CreateFromPixels(pixels.data(), 16, 16, "tex_pb"), S_OK);
  IKVRGUIProgressBar* bar = Bar("pb", GuiRect(100, 200, 308, 220));
  IKVRSprite* form = nullptr;
  IKVRSprite* progress = nullptr;
  // Part 0 is the background sprite and part 1 the fill sprite, named after the bar with the
  // suffixes _form and _progress.
  ASSERT_EQ(bar->GetPart(0, &form), S_OK);
  ASSERT_EQ(bar->GetPart(1, &progress), S_OK);
  char name[260] = {};
  form->GetName(name);
  EXPECT_STREQ(name, "pb_form");
  progress->GetName(name);
  EXPECT_STREQ(name, "pb_progress");
  // GetPart handed out references, which are released here.
  form->Release();
  progress->Release();
  // Only indices 0 and 1 exist.
  EXPECT_EQ(bar->GetPart(2, &form), E_FAIL);

  ASSERT_EQ(bar->SetPartTexture(0, "tex_pb", 1, 1), S_OK);
  ASSERT_EQ(bar->SetPartTexture(1, "tex_pb", 1, 1), S_OK);
  // With the skin off, only the two sprites are drawn.
  ASSERT_EQ(bar->SetUseSkin(false), S_OK);
  bar->SetValue(25);
  const auto drawn = DrawnShapes();
  ASSERT_EQ(drawn.size(), 2u);  // the background first, then the fill; no skin shapes
  const auto& back = drawn[0]->frames.at(0);
  const auto& fill = drawn[1]->frames.at(0);
  EXPECT_EQ(drawn[0]->kind, doubles::DrawKind::Sprites);
  EXPECT_EQ(back.head.x, 100);
  EXPECT_EQ(back.head.y, 200);
  EXPECT_EQ(back.width, 208);
  EXPECT_EQ(back.height, 20);
  // The inside is 104..304, 200 wide. Value 25 gives 200 * 25 / 100 = 50 wide, and 20 - 2 * 4 = 12
  // high.
  EXPECT_EQ(fill.head.x, 104);
  EXPECT_EQ(fill.head.y, 204);
  EXPECT_EQ(fill.width, 50);
  EXPECT_EQ(fill.height, 12);
}

TEST_F(ProgressBarTest, CreateAndGetThroughTheManager) {
  IKVRGUIProgressBar* bar = Bar("pb_load", GuiRect(0, 0, 208, 20));
  int type = 0;
  bar->GetType(&type);
  EXPECT_EQ(type, 33);
  EXPECT_EQ(Refs(bar), 3);
  EXPECT_EQ(bar->GetValue(nullptr), E_POINTER);
  // A new bar is empty and takes no part in dragging.
  int32_t value = -1;
  bar->GetValue(&value);
  EXPECT_EQ(value, 0);
  // A press and drag starting on the bar leaves it in place, so its left edge stays 0.
  Down(100, 10);
  MoveTo(150, 60);
  Up(150, 60);
  EXPECT_EQ(RectOf(bar).left, 0);

  // Starts as a non-null value, which proves that a failed create writes nullptr into the out
  // pointer.
  IKVRGUIProgressBar* again = reinterpret_cast<IKVRGUIProgressBar*>(&again);
  // A duplicate name returns 1, not S_OK, and logs the first warning checked below.
  EXPECT_EQ(gui->CreateProgressBar("pb_load", nullptr, &again), 1);
  EXPECT_EQ(again, nullptr);
  IKVRGUIProgressBar* found = nullptr;
  ASSERT_EQ(gui->GetProgressBar("pb_load", &found), S_OK);
  EXPECT_EQ(found, bar);
  found->Release();
  EXPECT_EQ(gui->GetProgressBar("pb_none", &found), E_FAIL);
  EXPECT_EQ(found, nullptr);
  Button("btn", GuiRect(0, 100, 50, 130));
  // A name held by another control type gives E_NOINTERFACE in both directions. Each case logs one
  // query error, which is why the count below is 2.
  EXPECT_EQ(gui->GetProgressBar("btn", &found), E_NOINTERFACE);
  IKVRGUIButton* notAButton = nullptr;
  EXPECT_EQ(gui->GetButton("pb_load", &notAButton), E_NOINTERFACE);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"KVRGUIManager: progressbar **pb_load** is already added.",
                                                         "KVRGUIManager: Progress bar **pb_none** doesn't exist."}));
  EXPECT_EQ(logger.CountEntries("Failed to query interface.", LOG_ERROR), 2);
  IKVRGUIControl* control = nullptr;
  // Asking for the base control interface returns the same object as the static upcast and adds a
  // reference, released below.
  ASSERT_EQ(bar->QueryInterface(IID_IKVRGUIControl, reinterpret_cast<void**>(&control)), S_OK);
  EXPECT_EQ(control, static_cast<IKVRGUIControl*>(bar));
  control->Release();
}

}  // namespace
