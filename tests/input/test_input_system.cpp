/*
 * Feeds raw records into a CInputSystem and checks the named events its Update raises. Events go
 * out through the singleton CEventSystem, which is set as its own target, so they come back to
 * OnInput. OnInput writes one text line per event into g_events, and the Update helper returns the
 * lines from one update. Records queue between updates. The system keeps a key table, a mouse
 * state and an acquired flag, which the tests also query directly.
 */
#include <IInputEvent.h>
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CEventSystem.h"
#include "CInputSystem.h"
#include "crc32.h"

namespace {

const char* const kEvents[] = {"input_OnKeyDown",   "input_OnKeyUp",   "input_OnKeyPress",   "input_OnMouseMove",
                               "input_OnMouseDown", "input_OnMouseUp", "input_OnMousePress", "input_OnMouseWheel"};

std::vector<std::string> g_events;
CInputSystem* g_probe = nullptr;  // the system whose key table the key handler reads

std::string Short(const char* name) { return std::string(name).substr(8); }  // after "input_On"

// Checks that each event's id is the CRC-32 of its name. It then writes the name without its
// prefix, plus details: for key events, the key code, and for KeyDown, whether the table already
// shows the key down; for mouse events, position, delta, wheel, held flag and button.
void OnInput(IEvent* event) {
  const char* name = "";
  uint32_t id = 0;
  event->GetName(&name);
  event->GetId(&id);
  EXPECT_EQ(id, CalcCRC32(name));
  std::string line = Short(name);
  if (line.rfind("Key", 0) == 0) {
    uint32_t key = 0;
    static_cast<IKeyEvent*>(event)->GetKey(&key);  // receivers cast straight to IKeyEvent*
    line += " " + std::to_string(key);
    bool down = false;
    // Reading the table inside the KeyDown handler shows that the table changes before the event
    // is raised.
    if (g_probe && line.rfind("KeyDown", 0) == 0) {
      g_probe->IsKeyDown(key, &down);
      line += down ? " (down)" : " (up)";
    }
  } else {
    MouseState state{};
    int32_t button = -1;
    static_cast<IMouseEvent*>(event)->GetMouseState(&state, &button);
    line += " " + std::to_string(state.x) + "," + std::to_string(state.y) + " d" + std::to_string(state.dx) + "," +
            std::to_string(state.dy) + " w" + std::to_string(state.wheel) + " h" + std::to_string(state.held) + " b" +
            std::to_string(button);
  }
  g_events.push_back(line);
}

class InputSystemTest : public testing::Test {
 protected:
  // The event system is a singleton, so the handler is subscribed to all eight names once for the
  // whole suite.
  static void SetUpTestSuite() {
    CEventSystem* events = CEventSystem::GetInstance();
    events->SetTarget(events);  // raised events come straight back to this event system
    for (const char* name : kEvents) events->Subscribe(name, CreateDelegate(&OnInput));
  }
  InputSystemTest() {
    g_events.clear();
    // Each test gets a fresh system, acquired so that Feed takes records. The destructor clears
    // g_probe so that no handler reads a destroyed system.
    g_probe = &input;
    input.Acquire(1, 1, 0);
  }
  ~InputSystemTest() override { g_probe = nullptr; }

  void Key(uint32_t dik, bool down) {
    input.Feed(InputRecord{InputRecord::Key, static_cast<int32_t>(dik), 0, 0, down, false});
  }
  void Move(int32_t x, int32_t y) { input.Feed(InputRecord{InputRecord::MouseMove, 0, x, y, false, false}); }
  void Button(int32_t button, bool down) { input.Feed(InputRecord{InputRecord::Button, button, 0, 0, down, false}); }
  void ButtonAt(int32_t button, bool down, int32_t x, int32_t y) {
    input.Feed(InputRecord{InputRecord::Button, button, x, y, down, true});
  }
  std::vector<std::string> Update() {
    // Clearing first keeps earlier events out of this update's result.
    g_events.clear();
    input.Update();
    return g_events;
  }

  CInputSystem input;
};

typedef std::vector<std::string> Events;

TEST_F(InputSystemTest, KeysChangeTheTableBeforeTheirEventAndHeldKeysPressEachUpdate) {
  Key(42, true);
  Key(57, true);
  Key(57, true);  // a repeated down is no event
  // Downs are raised in feed order, and the repeated down of 57 adds nothing. After the downs,
  // every held key raises KeyPress on each update, here 42 then 57.
  EXPECT_EQ(Update(), (Events{"KeyDown 42 (down)", "KeyDown 57 (down)", "KeyPress 42", "KeyPress 57"}));
  bool down = false;
  EXPECT_EQ(input.IsKeyDown(57, &down), S_OK);
  EXPECT_TRUE(down);
  EXPECT_EQ(Update(), (Events{"KeyPress 42", "KeyPress 57"}));
  Key(57, false);
  Key(30, false);  // never down: no event
  // A release raises KeyUp before the presses of keys still held. A release of a key that was
  // never down raises nothing.
  EXPECT_EQ(Update(), (Events{"KeyUp 57", "KeyPress 42"}));
  input.IsKeyDown(57, &down);
  EXPECT_FALSE(down);
  // Codes of 256 and up are outside the table: they return E_INVALIDARG and set the result to
  // false. A null out pointer gives E_FAIL.
  EXPECT_EQ(input.IsKeyDown(256, &down), E_INVALIDARG);
  EXPECT_FALSE(down);
  EXPECT_EQ(input.IsKeyDown(1, nullptr), E_FAIL);
}

TEST_F(InputSystemTest, AButtonAtANewPositionIsPrecededByAMove) {
  ButtonAt(1, true, 100, 200);
  // A button record at a position other than the current one first raises a MouseMove to it. The
  // button shows as held (h1) in MouseDown and MousePress, and as released (h0) in MouseUp. Events
  // after the move report a delta of 0,0.
  EXPECT_EQ(Update(), (Events{"MouseMove 100,200 d0,0 w0 h0 b0", "MouseDown 100,200 d0,0 w0 h1 b1",
                              "MousePress 100,200 d0,0 w0 h1 b1"}));
  Move(110, 190);
  ButtonAt(1, false, 110, 190);  // same position: no further move
  // The move from 100,200 to 110,190 reports d10,-10. The button's position equals the new one, so
  // no second move is raised.
  EXPECT_EQ(Update(), (Events{"MouseMove 110,190 d10,-10 w0 h1 b1", "MouseUp 110,190 d0,0 w0 h0 b1"}));
  Move(110, 190);  // no change: no event
  ButtonAt(3, true, 5, 5);
  Button(1, true);
  Button(3, false);
  // Events keep feed order: downs of 3 and 1, then the up of 3, whose h1 shows button 1 still
  // held. Only button 1, still held when the update ends, raises MousePress.
  EXPECT_EQ(Update(),
            (Events{"MouseMove 5,5 d-105,-185 w0 h0 b1", "MouseDown 5,5 d0,0 w0 h1 b3", "MouseDown 5,5 d0,0 w0 h1 b1",
                    "MouseUp 5,5 d0,0 w0 h1 b3", "MousePress 5,5 d0,0 w0 h1 b1"}));
}

TEST_F(InputSystemTest, PositionsAreClampedAndTheStateSumsMovesOfOneUpdate) {
  input.SetViewSize(800, 600);
  Move(10, 10);
  Update();
  Move(-50, 9999);
  Move(20, 30);
  input.Feed(InputRecord{InputRecord::Wheel, -2, 0, 0, false, false});
  // With an 800 by 600 view, -50 clamps to 0 and 9999 clamps to 599. Each move raises its own
  // event with its own delta. A wheel record of -2 reports -240, which is 120 per step.
  EXPECT_EQ(Update(), (Events{"MouseMove 0,599 d-10,589 w0 h0 b0", "MouseMove 20,30 d20,-569 w0 h0 b0",
                              "MouseWheel 20,30 d0,0 w-240 h0 b0"}));
  MouseState state{};
  EXPECT_EQ(input.GetMouseState(&state), S_OK);
  EXPECT_EQ(state.x, 20);
  EXPECT_EQ(state.y, 30);
  // The state's delta sums all moves of the update: 10,10 to 20,30 makes 10,20, while each event
  // carried only its own part.
  EXPECT_EQ(state.dx, 10);
  EXPECT_EQ(state.dy, 20);
  EXPECT_EQ(state.wheel, -240);
  EXPECT_EQ(state.held, 0);
  // The next update resets delta and wheel to 0.
  Update();
  input.GetMouseState(&state);
  EXPECT_EQ(state.dx, 0);
  EXPECT_EQ(state.wheel, 0);
}

TEST_F(InputSystemTest, FocusLossLetsGoOfEverythingHeld) {
  Key(1, true);
  ButtonAt(2, true, 50, 60);
  Update();
  input.Feed(InputRecord{InputRecord::FocusLost, 0, 0, 0, false, false});
  // Losing focus raises KeyUp for the held key and MouseUp for the held button at its last
  // position. The button is then no longer down in the state.
  EXPECT_EQ(Update(), (Events{"KeyUp 1", "MouseUp 50,60 d0,0 w0 h0 b2"}));
  bool down = true;
  input.IsMouseButtonDown(2, &down);
  EXPECT_FALSE(down);
}

TEST_F(InputSystemTest, NothingIsRaisedOrKeptWhileUnacquired) {
  Key(57, true);
  input.Update();
  // Unacquiring clears the key table. Records fed meanwhile are refused with S_FALSE and are not
  // raised, even after acquiring again.
  EXPECT_EQ(input.Unacquire(), S_OK);
  bool down = true;
  input.IsKeyDown(57, &down);
  EXPECT_FALSE(down);
  EXPECT_EQ(input.Feed(InputRecord{InputRecord::Key, 28, 0, 0, true, false}), S_FALSE);
  EXPECT_TRUE(Update().empty());
  input.Acquire(1, 1, 0);
  EXPECT_TRUE(Update().empty());
}

TEST_F(InputSystemTest, PhysicalKeysMapToDirectInputCodes) {
  const std::pair<SDL_Scancode, uint32_t> keys[] = {
      {SDL_SCANCODE_ESCAPE, 1},     {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_RETURN, 28},
      {SDL_SCANCODE_SPACE, 57},     {SDL_SCANCODE_LSHIFT, 42},    {SDL_SCANCODE_RSHIFT, 54},
      {SDL_SCANCODE_LCTRL, 29},     {SDL_SCANCODE_RCTRL, 157},    {SDL_SCANCODE_LALT, 56},
      {SDL_SCANCODE_RALT, 184},     {SDL_SCANCODE_CAPSLOCK, 58},  {SDL_SCANCODE_HOME, 199},
      {SDL_SCANCODE_UP, 200},       {SDL_SCANCODE_PAGEUP, 201},   {SDL_SCANCODE_LEFT, 203},
      {SDL_SCANCODE_RIGHT, 205},    {SDL_SCANCODE_END, 207},      {SDL_SCANCODE_DOWN, 208},
      {SDL_SCANCODE_PAGEDOWN, 209}, {SDL_SCANCODE_DELETE, 211},   {SDL_SCANCODE_Q, 16},
      {SDL_SCANCODE_A, 30},         {SDL_SCANCODE_Z, 44},         {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_F12, 88},       {SDL_SCANCODE_APPLICATION, 221},
  };
  for (const auto& key : keys) {
    // A down and an up in one update raise KeyDown and KeyUp with the mapped code and no KeyPress,
    // since the key is not held when the update ends.
    input.Feed(InputRecord{InputRecord::ScanKey, key.first, 0, 0, true, false});
    input.Feed(InputRecord{InputRecord::ScanKey, key.first, 0, 0, false, false});
    EXPECT_EQ(Update(),
              (Events{"KeyDown " + std::to_string(key.second) + " (down)", "KeyUp " + std::to_string(key.second)}))
        << SDL_GetScancodeName(key.first);
  }
  // A scancode without a mapping raises nothing.
  input.Feed(InputRecord{InputRecord::ScanKey, SDL_SCANCODE_AUDIOPLAY, 0, 0, true, false});
  EXPECT_TRUE(Update().empty());
}

TEST_F(InputSystemTest, KeyTextIsTheUnshiftedUsCharacter) {
  std::string typed;
  for (uint32_t dik : {2u,  3u,  4u,  5u,  6u,  7u,  8u,  9u,  10u, 11u, 12u, 13u, 16u, 25u,
                       26u, 27u, 30u, 38u, 39u, 40u, 41u, 43u, 44u, 50u, 51u, 52u, 53u, 57u}) {
    const char* text = nullptr;
    EXPECT_EQ(input.GetKeyText(dik, &text), S_OK) << dik;
    typed += text;
  }
  // The chosen codes give the digit row, letter and punctuation keys and space, each as its
  // unshifted character.
  EXPECT_EQ(typed, "1234567890-=qp[]al;'`\\zm,./ ");
  // Codes without a character, 256 and far above included, give E_FAIL and an empty string rather
  // than null.
  for (uint32_t dik : {0u, 1u, 14u, 28u, 42u, 59u, 203u, 255u, 256u, 100000u}) {
    const char* text = nullptr;
    EXPECT_EQ(input.GetKeyText(dik, &text), E_FAIL) << dik;
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
  }
}

}  // namespace
