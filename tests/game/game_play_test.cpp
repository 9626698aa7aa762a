// The playfield's rules in-process: the game object over an engine that offers an input plugin
// whose keys the test holds, and no scenes plugin (so nothing is drawn and every texture, window
// and emitter is absent, which the game must survive). The game's generator starts at 1 in every
// process, and the first test relies on being the first to draw from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <kvr_audio_host.h>
#include <kvr_speech_host.h>

#include "autopilot.h"
#include "game_doubles.h"
#include "speech.h"

namespace {

using game_test::FakeEngine;

class Playfield : public testing::Test {
 protected:
  Playfield() {
    g_engine = &engine;
    play = new game;
    play->ChangeState(STATE_PLAY);
  }
  ~Playfield() override {
    delete play;
    g_engine = nullptr;
  }
  void Updates(int n) {
    for (int i = 0; i < n; ++i) play->Update();
  }

  FakeEngine engine;
  game* play = nullptr;
};

TEST_F(Playfield, TheFirstLevelAndTheFirstLaunchFollowTheGeneratorFromStateOne) {
  const int kinds[40] = {1, 3, 2, 0, 1, 0, 2, 2, 2, 0, 1, 1, 1, 3, 1, 3, 3, 2, 3, 0,
                         3, 0, 2, 1, 0, 2, 1, 0, 2, 3, 3, 2, 3, 2, 1, 0, 3, 3, 3, 2};
  const int hits[4] = {1, 2, 3, 1};
  const std::vector<Brick>& bricks = play->Bricks();
  ASSERT_EQ(bricks.size(), 40u);
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(bricks[i].kind, kinds[i]) << i;
    EXPECT_EQ(bricks[i].x, 150 + 64 * (i / 4));
    EXPECT_EQ(bricks[i].y, 20 + 79 * (i % 4));
    EXPECT_EQ(bricks[i].hitsLeft, hits[kinds[i]]);
    EXPECT_TRUE(bricks[i].alive);
  }
  EXPECT_EQ(play->Lives(), 3);
  EXPECT_EQ(play->Score(), 0);

  Updates(1);
  EXPECT_FLOAT_EQ(play->BallX(), 464.0f);
  EXPECT_NEAR(play->BallY(), 4 * std::sin(40.0) + 520, 1e-4);
  // Speed 0 at launch: S = 6, dx = 28703 mod 6 + 1.5, dy = -1.5 - 23811 mod 6, then one step.
  engine.input.held = {57};
  const float heldY = play->BallY();
  Updates(1);
  EXPECT_FLOAT_EQ(play->BallDx(), 6.5f);
  EXPECT_FLOAT_EQ(play->BallDy(), -4.5f);
  EXPECT_FLOAT_EQ(play->BallX(), 464.0f + 6.5f);
  EXPECT_FLOAT_EQ(play->BallY(), heldY - 20 - 4.5f);
}

// Every mushroom is worth 100 / m (12 in the first level, whose 8 mushrooms make 96); when the last
// brick goes, a new level begins at once. The autopilot never loses a ball.
TEST_F(Playfield, ClearingALevelScoresEachMushroomAndStartsANewLevel) {
  const int mushrooms = static_cast<int>(
      std::count_if(play->Bricks().begin(), play->Bricks().end(), [](const Brick& b) { return b.kind == BRICK_MUSHROOM; }));
  ASSERT_GT(mushrooms, 0);
  std::vector<int> expected;
  for (int m = 0; m <= mushrooms; ++m) expected.push_back(m * (100 / mushrooms));
  expected.push_back(0);
  std::vector<int> scores = {0};
  bool cleared = false;
  for (int i = 0; i < 20000 && !cleared; ++i) {
    const game_test::AutopilotKeys keys = game_test::Autopilot(*play);
    engine.input.held = {game_test::kSpace};
    if (keys.left) engine.input.held.insert(game_test::kLeft);
    if (keys.right) engine.input.held.insert(game_test::kRight);
    const size_t alive = std::count_if(play->Bricks().begin(), play->Bricks().end(), [](const Brick& b) { return b.alive; });
    Updates(1);
    if (play->Score() != scores.back()) scores.push_back(play->Score());
    cleared = alive == 0;
    ASSERT_EQ(play->Lives(), 3) << "update " << i;
  }
  ASSERT_TRUE(cleared);
  EXPECT_EQ(scores, expected);
  EXPECT_EQ(play->Bricks().size(), 40u);
  for (const Brick& brick : play->Bricks()) EXPECT_TRUE(brick.alive);
}

TEST_F(Playfield, ThePaddleStaysBetween150And665) {
  engine.input.held = {203};
  Updates(100);
  EXPECT_EQ(play->PaddleX(), 150);
  engine.input.held = {205};
  Updates(100);
  EXPECT_EQ(play->PaddleX(), 665);
}

// The ball flies off with the paddle held at the far left; each fall below 650 costs a life and
// holds the ball again; after the last one it falls on, and past 1100 a new level begins.
TEST_F(Playfield, LosingEveryBallEndsTheLevelAndANewOneBegins) {
  std::vector<std::u16string> spoken;
  KvrSetSpeechHook([](void* context, LPCWSTR text, BOOL) { static_cast<std::vector<std::u16string>*>(context)->push_back(text); },
                   &spoken);
  std::vector<int> lives;
  bool rebuilt = false;
  for (int i = 0; i < 5000 && !rebuilt; ++i) {
    engine.input.held = {57, play->BallX() > 400 ? 203u : 205u};  // away from the ball
    const int before = play->Lives();
    Updates(1);
    if (play->Lives() < before) lives.push_back(play->Lives());
    if (play->Lives() == 3 && before == 0) rebuilt = true;
  }
  EXPECT_EQ(lives, (std::vector<int>{2, 1, 0}));
  EXPECT_TRUE(rebuilt);
  // Each lost ball is remarked upon; no knocked-out mushroom is, because without the scenes
  // plugin its effect cannot be created, and then the remark is skipped too.
  if (SpeechAvailable()) {
    EXPECT_EQ(spoken, (std::vector<std::u16string>(3, kRemarkLostBall)));
  }
  EXPECT_EQ(play->Score(), 0);
  EXPECT_EQ(play->Bricks().size(), 40u);
  KvrSetSpeechHook(nullptr, nullptr);
}

struct Played {
  std::vector<std::pair<int, std::string>> sounds;  // update, path
  int update = 0;
};

// The intro's two sounds come at its updates 250 and 480; a key ends the intro before them.
TEST_F(Playfield, TheIntroSoundsAtUpdates250And480UnlessAKeyEndsIt) {
  Played played;
  KvrSetSoundHook([](void* context, const char* path, BOOL) {
    auto* p = static_cast<Played*>(context);
    p->sounds.emplace_back(p->update, path);
  }, &played);
  play->ChangeState(STATE_INTRO);
  for (played.update = 1; played.update <= 600; ++played.update) play->Update();
  EXPECT_EQ(played.sounds, (std::vector<std::pair<int, std::string>>{{250, "sound\\psix.wav"}, {480, "sound\\bil.wav"}}));
  EXPECT_EQ(play->State(), STATE_INTRO);  // the intro ends at a draw, and nothing draws here

  played.sounds.clear();
  play->ChangeState(STATE_INTRO);
  engine.input.held = {28};  // Enter
  for (played.update = 1; played.update <= 600; ++played.update) play->Update();
  EXPECT_EQ(play->State(), STATE_MENU);
  // The menu's first cue: 175 updates after it was entered.
  EXPECT_EQ(played.sounds, (std::vector<std::pair<int, std::string>>{{176, "sound\\uu.wav"}, {526, "sound\\uu.wav"}}));
  KvrSetSoundHook(nullptr, nullptr);
}

TEST_F(Playfield, WithoutTheScenesPluginTheGameSaysWhyAndQuits) {
  EXPECT_EQ(engine.quits, 1);
  bool fatal = false;
  for (const auto& line : engine.logger.lines) fatal = fatal || line.second == LOG_FATAL;
  EXPECT_TRUE(fatal);
  EXPECT_EQ(engine.input.acquired, 1);
  delete play;
  play = nullptr;
  EXPECT_EQ(engine.input.acquired, 0);
}

}  // namespace
