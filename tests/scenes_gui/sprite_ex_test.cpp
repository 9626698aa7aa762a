// Extended sprites as the 2D manager hands them the input the GUI leaves: hover, the handler
// lists, dragging, the first-registered rule for mouse-downs, hidden sprites, cloning.
#include <gtest/gtest.h>

#include <IKVRSpriteEx.h>

#include "gui_fixture.h"

using gui_test::Events;
using KVR_Scenes::Point;

namespace {

// Handler that records "name:kind" into the shared event list. It asks the sender for IKVRObject
// to read its name, and falls back to "?" when there is no sender or no such interface. It
// releases both references it took.
template <uint32_t kType>
void Note(IEvent* event) {
  IUnknown* sender = nullptr;
  if (event != nullptr) static_cast<IInputEvent*>(event)->GetSender(&sender);
  std::string name = "?";
  if (IKVRObject* object = nullptr;
      sender != nullptr && SUCCEEDED(sender->QueryInterface(IID_IKVRObject, reinterpret_cast<void**>(&object)))) {
    char buffer[64] = {};
    object->GetName(buffer);
    name = buffer;
    object->Release();
  }
  if (sender != nullptr) sender->Release();
  Events().push_back(name + ":" + gui_test::KindName(kType));
}

// A fold expression registers Note once for each kind in the sequence, each instantiation stamped
// with its own kind.
template <uint32_t... kTypes>
void WatchSprite(IKVRSpriteEx* sprite, std::integer_sequence<uint32_t, kTypes...>) {
  (sprite->AddHandler(kTypes, &Note<kTypes>), ...);
}

}  // namespace

class SpriteExTest : public GuiTest {
 protected:
  // The sprites are released before the base teardown runs.
  void TearDown() override {
    for (IKVRSpriteEx* sprite : sprites) sprite->Release();
    sprites.clear();
    GuiTest::TearDown();
  }
  // A 64 x 32 extended sprite at (x, y) with every list watched.
  IKVRSpriteEx* Sprite(const char* name, int x, int y) {
    IKVRSpriteEx* sprite = nullptr;
    EXPECT_EQ(manager2D->CreateSpriteEx(name, &sprite), S_OK);
    if (sprite == nullptr) return nullptr;
    sprites.push_back(sprite);
    sprite->SetSize(64, 32);
    sprite->SetPositionXY(x, y);
    // Watches kinds 0 to 12.
    WatchSprite(sprite, std::make_integer_sequence<uint32_t, 13>());
    return sprite;
  }
  // Sprites whose references TearDown releases. A test that hands a reference elsewhere removes it
  // from here.
  std::vector<IKVRSpriteEx*> sprites;
};

// The sprite spans 100..164 by 100..132. The far corner fires MouseEnter, and x 165 still counts
// as over the sprite and gives the second MouseMove. Only (300, 300) gives MouseLeave.
TEST_F(SpriteExTest, HoverFiresEnterMoveAndLeave) {
  Sprite("spr", 100, 100);
  MoveTo(164, 132);  // the far corner is on it
  MoveTo(120, 110);
  MoveTo(165, 100);  // one past the right edge
  MoveTo(300, 300);
  EXPECT_EQ(Events(), (std::vector<std::string>{"spr:MouseEnter", "spr:MouseMove", "spr:MouseMove", "spr:MouseLeave"}));
}

// The sprite moves by each mouse step: 10, 5, then 280, 285, ending at 390, 390. The Click still
// fires though the release is off the sprite, because the press was on it. After the release, a
// move leaves it in place.
TEST_F(SpriteExTest, ADraggableSpriteFollowsTheMouseUntilTheRelease) {
  IKVRSpriteEx* sprite = Sprite("spr", 100, 100);
  sprite->SetDraggable(true);
  Down(110, 110);
  Events().clear();
  MoveTo(120, 115);
  MoveTo(400, 400);  // off the sprite, still dragging
  Point position(0, 0);
  sprite->GetPosition(&position);
  EXPECT_EQ(position.x, 100 + 10 + 280);
  EXPECT_EQ(position.y, 100 + 5 + 285);
  Up(400, 400);
  EXPECT_EQ(Events(), (std::vector<std::string>{"spr:MouseMove", "spr:Move", "spr:MouseLeave", "spr:Move",
                                                "spr:MouseUp", "spr:Click"}));
  MoveTo(500, 500);
  sprite->GetPosition(&position);
  EXPECT_EQ(position.x, 390);
}

// The two sprites overlap. The mouse-down goes only to the first registered, while a key event
// reaches both.
TEST_F(SpriteExTest, TheFirstRegisteredTakesTheMouseDownAndAllSeeTheRest) {
  Sprite("first", 100, 100);
  Sprite("second", 100, 100);
  MoveTo(110, 110);
  Events().clear();
  Down(110, 110);
  EXPECT_EQ(Events(), (std::vector<std::string>{"first:MouseDown"}));
  Events().clear();
  Up(110, 110);
  Key(57);
  // Only the first was pressed: the second's release is no click.
  EXPECT_EQ(Events(), (std::vector<std::string>{"first:MouseUp", "first:Click", "first:KeyDown", "second:KeyDown"}));
}

// A press that began off the sprite gives no MouseUp and no Click when released over it.
TEST_F(SpriteExTest, AMouseDownElsewhereLeavesNoClickToCome) {
  Sprite("spr", 100, 100);
  Down(300, 300);
  MoveTo(110, 110);
  Events().clear();
  Up(110, 110);
  EXPECT_TRUE(Events().empty());
}

// Hidden, the sprite answers its handlers directly with 1 and records nothing.
TEST_F(SpriteExTest, AHiddenSpriteTakesNothing) {
  IKVRSpriteEx* sprite = Sprite("spr", 100, 100);
  sprite->SetVisible(false);
  MoveTo(110, 110);
  Click(110, 110);
  Key(57);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(sprite->OnKeyDown(nullptr), 1);
  EXPECT_EQ(sprite->OnMouseMove(nullptr), 1);
}

// Registering kind 13 succeeds, yet nothing is recorded for it.
TEST_F(SpriteExTest, HandlerKindsBeyondTwelveAndKindSevenDoNothing) {
  IKVRSpriteEx* sprite = Sprite("spr", 100, 100);
  EXPECT_EQ(sprite->AddHandler(13, &Note<13>), S_OK);
  EXPECT_EQ(sprite->RemoveHandler(0, &Note<0>), S_OK);
  MoveTo(110, 110);
  Click(110, 110);
  EXPECT_EQ(Events(), (std::vector<std::string>{"spr:MouseEnter", "spr:MouseDown", "spr:MouseUp", "spr:Click"}));
}

// The window covers the sprite, so the sprite gets no MouseDown, MouseUp or Click. It sees only
// the hover events.
TEST_F(SpriteExTest, AWindowOverTheSpriteKeepsTheClick) {
  Sprite("spr", 100, 100);
  Window("win", KVR_Scenes::Rect(50, 50, 300, 300));
  MoveTo(110, 110);
  Click(110, 110);
  // The move and the release reach the 2D side too; the press went to the window.
  EXPECT_EQ(Events(), (std::vector<std::string>{"spr:MouseEnter", "spr:MouseMove"}));
}

// Cloning from an unknown name fails with a warning. Cloning "spr" copies its draggable flag, so
// dragging the copy by 10 moves it by 10.
TEST_F(SpriteExTest, CreateTwiceGetAndClone) {
  IKVRSpriteEx* sprite = Sprite("spr", 100, 100);
  sprite->SetDraggable(true);
  IKVRSpriteEx* again = nullptr;
  EXPECT_EQ(manager2D->CreateSpriteEx("spr", &again), E_FAIL);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(manager2D->GetSpriteEx("none", &again), E_FAIL);
  IKVRSpriteEx* copy = Sprite("copy", 0, 0);
  EXPECT_EQ(copy->Clone("nothing"), E_FAIL);
  EXPECT_EQ(logger.Warnings(), (std::vector<std::string>{"Manager2D: failed to create SpriteEx **spr**. Set an other name.",
                                                         "Manager2D: SpriteEx **none** doesn't exist.",
                                                         "KVRSprite: Failed to clone. SpriteEx **nothing** doesn`t created."}));
  EXPECT_EQ(copy->Clone("spr"), S_OK);  // the draggable flag comes along
  copy->SetPositionXY(0, 0);
  Down(10, 10);
  MoveTo(20, 20);
  Up(20, 20);
  Point position(0, 0);
  copy->GetPosition(&position);
  EXPECT_EQ(position.x, 10);
}

namespace {
// The sprite the click handler frees. It is set back to null so the test can see that the handler
// ran.
IKVRSpriteEx* g_doomed = nullptr;
void FreeTheSprite(IEvent*) {
  EXPECT_EQ(g_doomed->Free(), S_OK);
  g_doomed->Release();
  g_doomed = nullptr;
}
}  // namespace

TEST_F(SpriteExTest, AClickHandlerMayFreeItsOwnSprite) {
  IKVRSpriteEx* sprite = Sprite("spr", 100, 100);
  // Cleared so that TearDown does not release the reference the handler already dropped.
  sprites.clear();  // the handler takes over the test's reference
  g_doomed = sprite;
  sprite->AddHandler(CONTROL_EVENT_CLICK, FreeTheSprite);
  Click(110, 110);
  EXPECT_EQ(g_doomed, nullptr);
  IKVRSpriteEx* found = nullptr;
  EXPECT_EQ(manager2D->GetSpriteEx("spr", &found), E_FAIL);
}

// The first click leaves the order as registered. After SetBringToFrontOnClick, the clicked
// "second" comes first in the child iteration.
TEST_F(SpriteExTest, AClickedSpriteComesToTheStartWhenAsked) {
  Sprite("first", 0, 0);
  Sprite("second", 200, 200);
  auto firstChild = [&] {
    IObject2DIterator* children = nullptr;
    manager2D->GetChildIterator(&children);
    IObject2D* child = nullptr;
    children->GetCurrent(&child);
    char name[32] = {};
    child->GetName(name);
    child->Release();
    children->Release();
    return std::string(name);
  };
  Click(210, 210);
  EXPECT_EQ(firstChild(), "first");
  manager2D->SetBringToFrontOnClick(true);
  Click(210, 210);
  EXPECT_EQ(firstChild(), "second");
}
