// The scenes plugin started against the doubles (with an input plugin) and its GUI manager at
// hand; input is raised through the plugin's event system as the core's dispatcher delivers it.
// Watch() records every handler list of a control as "sender:Kind" lines, and a probe extended
// sprite in the 2D manager records what reaches the 2D side as "2D:Kind" lines, in one log.
#pragma once

#include <string>
#include <vector>

#include <IKVRGUIManager.h>
#include <IManager2D.h>

#include "2D/KVRSpriteEx.h"
#include "fixture.h"

namespace gui_test {

// Every recorded line since the last clear.
std::vector<std::string>& Events();
// The kind names by ControlEventType.
const char* KindName(uint32_t type);
// Adds a recorder to all seventeen lists of the control.
void Watch(IKVRGUIControl* control);

// Records the input that reaches the 2D manager and takes none of it.
class ProbeSprite : public KVR_Scenes::KVRSpriteEx {
 public:
  ProbeSprite() : KVRSpriteEx("probe2d") {}
  HRESULT OnKeyDown(IKeyEvent*) override { return Note("KeyDown"); }
  HRESULT OnKeyUp(IKeyEvent*) override { return Note("KeyUp"); }
  HRESULT OnKeyPress(IKeyEvent*) override { return Note("KeyPress"); }
  HRESULT OnMouseMove(IMouseEvent*) override { return Note("MouseMove"); }
  HRESULT OnMouseDown(IMouseEvent*) override { return Note("MouseDown"); }
  HRESULT OnMouseUp(IMouseEvent*) override { return Note("MouseUp"); }
  HRESULT OnMousePress(IMouseEvent*) override { return Note("MousePress"); }
  HRESULT OnMouseWheel(IMouseEvent*) override { return Note("MouseWheel"); }

 private:
  static HRESULT Note(const char* kind) {
    Events().push_back(std::string("2D:") + kind);
    return 1;
  }
};

}  // namespace gui_test

class GuiTest : public ScenesPluginTest {
 protected:
  void SetUp() override {
    ScenesPluginTest::SetUp();
    core.input = &input;
    ASSERT_EQ(Start(), S_OK);
    ASSERT_EQ(factory->GetGUIManager(&gui), S_OK);
    ASSERT_EQ(factory->GetManager2D(&manager2D), S_OK);
    logger.Clear();
    gui_test::Events().clear();
  }
  void TearDown() override {
    for (IKVRGUIControl* control : held) control->Release();
    held.clear();
    ScenesPluginTest::TearDown();
    EXPECT_EQ(input.refs, 1);
  }

 public:
  IKVRGUIWindow* Window(const char* name, const KVR_Scenes::Rect& rect) {
    IKVRGUIWindow* window = nullptr;
    EXPECT_EQ(gui->CreateWindow(name, &rect, &window), S_OK);
    if (window != nullptr) held.push_back(window);
    return window;
  }
  IKVRGUIButton* Button(const char* name, const KVR_Scenes::Rect& rect) {
    IKVRGUIButton* button = nullptr;
    EXPECT_EQ(gui->CreateButton(name, &rect, &button), S_OK);
    if (button != nullptr) held.push_back(button);
    return button;
  }
  // The probe sprite, attached to the 2D manager and covering the screen.
  void AddProbe() {
    auto* probe = new gui_test::ProbeSprite();
    probe->SetSize(800, 600);
    EXPECT_EQ(manager2D->Attach(probe->AsObject2D()), S_OK);
    probe->Release();
  }

  // Mouse input as the input plugin raises it: a press or release comes after a move to its spot.
  void MoveTo(int32_t x, int32_t y) {
    doubles::RaiseMouseMove(x, y, x - mouseX, y - mouseY, buttonHeld);
    mouseX = x, mouseY = y;
  }
  void Down(int32_t x, int32_t y, int32_t button = 1) {
    if (x != mouseX || y != mouseY) MoveTo(x, y);
    buttonHeld = true;
    doubles::RaiseMouseButton("input_OnMouseDown", x, y, button, true);
  }
  void Up(int32_t x, int32_t y, int32_t button = 1) {
    if (x != mouseX || y != mouseY) MoveTo(x, y);
    buttonHeld = false;
    doubles::RaiseMouseButton("input_OnMouseUp", x, y, button, false);
  }
  void Click(int32_t x, int32_t y, int32_t button = 1) {
    Down(x, y, button);
    Up(x, y, button);
  }
  // One notch away from the user by default; negative amounts turn it towards the user.
  void Wheel(int32_t amount = 120) {
    doubles::RaiseMouseEvent("input_OnMouseWheel", MouseState{0, 0, mouseX, mouseY, amount, 0, {0, 0, 0}}, 0);
  }
  void Press() {
    doubles::RaiseMouseEvent("input_OnMousePress",
                             MouseState{0, 0, mouseX, mouseY, 0, uint8_t(buttonHeld ? 1 : 0), {0, 0, 0}}, 1);
  }
  void Key(uint32_t scanCode) { doubles::RaiseKeyEvent("input_OnKeyDown", scanCode); }

  static KVR_Scenes::Rect RectOf(IKVRGUIControl* control) {
    KVR_Scenes::Rect rect(0, 0, 0, 0);
    control->GetRect(&rect);
    return rect;
  }
  static int32_t Refs(IUnknown* object) {
    object->AddRef();
    return static_cast<int32_t>(object->Release());
  }
  // The colour of a vertex as 0xRRGGBB (channels back to bytes, rounded).
  static uint32_t Colour(const Vertex2D& vertex) {
    auto byte = [](float channel) { return static_cast<uint32_t>(channel * 255.0f + 0.5f); };
    return byte(vertex.r) << 16 | byte(vertex.g) << 8 | byte(vertex.b);
  }
  // The first vertex colour of every filled quad drawn since the last clear, in drawing order.
  std::vector<uint32_t> QuadColours() const {
    std::vector<uint32_t> colours;
    for (const doubles::DrawCall* call : renderer.Calls(doubles::DrawKind::Polygons))
      colours.push_back(Colour(call->vertices.at(0)));
    return colours;
  }

  // The index among the filled quads drawn of the one whose first corner is (x, y), or -1.
  int QuadAt(int32_t x, int32_t y) const {
    const auto quads = renderer.Calls(doubles::DrawKind::Polygons);
    for (size_t i = 0; i < quads.size(); ++i)
      if (quads[i]->vertices.at(0).x == x && quads[i]->vertices.at(0).y == y) return static_cast<int>(i);
    return -1;
  }

  doubles::FakeInputSystem input;
  IKVRGUIManager* gui = nullptr;
  IManager2D* manager2D = nullptr;
  std::vector<IKVRGUIControl*> held;
  int32_t mouseX = 0, mouseY = 0;
  bool buttonHeld = false;
};
