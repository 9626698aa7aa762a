// The real game, played headless as a player would meet it: frames read back from the GL device
// through the core's screenshots, the music recorded from the wave output, the log and the exit
// code. The flat-colour data set makes every probed pixel follow from the drawing formulas.
#include <SDL.h>
#include <kvr_audio_convert.h>

#include <algorithm>
#include <map>
#include <random>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include "autopilot.h"
#include "game_anim.h"
#include "game_doubles.h"
#include "game_run.h"
#include "wav_file.h"
#include "xvfb_display.h"

namespace {

using game_test::ClickAt;
using game_test::GameRun;
using game_test::Image;
using game_test::MainWindowAt;

constexpr char kLogStarted[] = "\xD4\xF3\xD4\xEB\xE0 \xEF\xEE\xEF\xA8\xF0\xEB\xEE!!!";  // ФуФла попЁрло!!!
constexpr char kLogFreed[] = "\xD4\xF3\xD4\xEB \xF1\xE2\xEE\xE1\xEE\xE4\xE5\xED!!!";      // ФуФл свободен!!!

int Wave(double x) { return std::abs(static_cast<int>(x * 254.0)) % 255; }

// The menu's background tile at a spot nothing else covers: white bg2 tinted by the waves of c.
void ExpectMenuTile(const Image& shot, int c) {
  ASSERT_FALSE(shot.Empty());
  const int r = Wave(std::sin(c / 70.0)), g = Wave(std::sin(c / 60.0)), b = Wave(std::cos(c / 30.0));
  EXPECT_TRUE(shot.Near(750, 5, r, g, b)) << "c = " << c << ": " << shot.Describe(750, 5);
}

// Flat colours of the data set's images (build/data_flat/flat_colours.txt).
struct Rgb {
  int r, g, b;
};
constexpr Rgb kBrickColours[] = {{96, 200, 64}, {224, 32, 32}, {128, 128, 160}, {128, 192, 64}};
constexpr Rgb kBall = {64, 64, 224}, kBackground = {128, 128, 128}, kCloud = {0, 0, 255};

// The first level of every run: the game's generator starts at 1, columns outer, rows inner.
constexpr int kFirstLevel[40] = {1, 3, 2, 0, 1, 0, 2, 2, 2, 0, 1, 1, 1, 3, 1, 3, 3, 2, 3, 0,
                                 3, 0, 2, 1, 0, 2, 1, 0, 2, 3, 3, 2, 3, 2, 1, 0, 3, 3, 3, 2};

// The spot probed on the brick in `column` and `row` (the branches cover the last column and the
// right of the one before).
std::pair<int, int> BrickSpot(int column, int row) {
  return {150 + 64 * column + (column == 8 ? 4 : 32), 20 + 79 * row + 12};
}

// How many of the bricks' spots show a brick of the flat-colour data set.
int BricksShown(const Image& shot) {
  int shown = 0;
  for (int column = 0; column < 9; ++column)
    for (int row = 0; row < 4; ++row) {
      const auto spot = BrickSpot(column, row);
      for (const Rgb& colour : kBrickColours)
        if (shot.Near(spot.first, spot.second, colour.r, colour.g, colour.b, 6)) {
          ++shown;
          break;
        }
    }
  return shown;
}

// "ОЧЕРЕДНОЙ УРОВЕНЬ!" in green over the playfield while the level's counter is below 90.
bool NewLevelBannerShown(const Image& shot) {
  int green = 0;
  for (int y = 200; y < 250; ++y)
    for (int x = 300; x < 320; ++x) green += shot.Near(x, y, 0, 255, 0, 8) ? 1 : 0;
  return green > 20;
}

// The balls left as the playfield shows them at its left.
int LivesShown(const Image& shot) {
  int lives = 0;
  while (lives < 4 && shot.Near(106, 134 + 32 * lives, kBall.r, kBall.g, kBall.b)) ++lives;
  return lives;
}

// Space in frame 2 ends the intro; the first menu update is frame 3. The start button's centre.
constexpr int kFirstMenuFrame = 3;
std::pair<int, int> ButtonCentre(int frame, int left, int top, int right, int bottom) {
  const auto window = MainWindowAt(frame - kFirstMenuFrame);
  return {window.first + (left + right) / 2, window.second + (top + bottom) / 2};
}
std::string ClickButton(int frame, int left, int top, int right, int bottom) {
  const auto centre = ButtonCentre(frame, left, top, right, bottom);
  return ClickAt(frame, centre.first, centre.second);
}
const std::string kSkipIntro = "2 key 57 down\n3 key 57 up\n";

TEST_F(GameRun, TheIntroPlaysToTheMenuWhichBeginsAtTheDrawAfterUpdate820) {
  UseData();
  const std::string opaque = Shot(690), lastIntro = Shot(821), firstMenu = Shot(822);
  ASSERT_EQ(Run(830), 0);
  const Image background(opaque);
  ASSERT_FALSE(background.Empty());
  // From update 578 to 700 the background covers everything, the intro's effects long gone.
  for (const auto& spot : {std::pair<int, int>{400, 50}, {240, 310}, {620, 310}, {790, 590}})
    EXPECT_TRUE(background.Near(spot.first, spot.second, kBackground.r, kBackground.g, kBackground.b))
        << background.Describe(spot.first, spot.second);
  // Frame 821 still draws the intro (the fading background, alpha 16 at c = 821) ...
  const Image intro(lastIntro);
  ASSERT_FALSE(intro.Empty());
  EXPECT_LT(intro.At(750, 5)[0], 40) << intro.Describe(750, 5);
  // ... and frame 822 the menu, its counter at 501.
  ExpectMenuTile(Image(firstMenu), 501);
  const std::string log = Log();
  EXPECT_NE(log.find(kLogStarted), std::string::npos);
  EXPECT_NE(log.find(kLogFreed), std::string::npos);
}

TEST_F(GameRun, SpaceEndsTheIntroAtOnce) {
  UseData();
  Script("5 key 57 down\n6 key 57 up\n");
  const std::string before = Shot(4), menu = Shot(5), later = Shot(6);
  ASSERT_EQ(Run(8), 0);
  const Image intro(before);
  ASSERT_FALSE(intro.Empty());
  EXPECT_LT(intro.At(750, 5)[0] + intro.At(750, 5)[1] + intro.At(750, 5)[2], 30) << intro.Describe(750, 5);
  ExpectMenuTile(Image(menu), 500);
  ExpectMenuTile(Image(later), 501);
}

TEST_F(GameRun, TheMainWindowWobblesWhereThePlayerLooksForIt) {
  UseData();
  Script(kSkipIntro);
  const std::string path = Shot(60);
  ASSERT_EQ(Run(60), 0);
  const Image shot(path);
  ASSERT_FALSE(shot.Empty());
  // After the update of frame 60 the window has moved 58 times; its start button (normal cell of
  // the button strip, dark green) sits at (50, 60)-(220, 90) inside it, under the alpha of 200.
  const auto window = MainWindowAt(60 - kFirstMenuFrame + 1);
  const uint8_t* inside = shot.At(window.first + 60, window.second + 85);
  EXPECT_LT(inside[0], 40) << shot.Describe(window.first + 60, window.second + 85);
  EXPECT_GT(inside[1], 90) << shot.Describe(window.first + 60, window.second + 85);
  EXPECT_LT(inside[2], 70) << shot.Describe(window.first + 60, window.second + 85);
  // The cloud behind the buttons is blue.
  const uint8_t* cloud = shot.At(window.first + 20, window.second + 20);
  EXPECT_GT(cloud[2], 180) << shot.Describe(window.first + 20, window.second + 20);
}

TEST_F(GameRun, TheStartButtonStartsALevelWithThreeLivesAndTheFirstLevelsBricks) {
  UseData();
  Script(kSkipIntro + ClickButton(40, 50, 60, 220, 90));
  const std::string path = Shot(45);
  ASSERT_EQ(Run(45), 0);
  const Image shot(path);
  ASSERT_FALSE(shot.Empty());
  for (int column = 0; column < 9; ++column) {
    for (int row = 0; row < 4; ++row) {
      const auto spot = BrickSpot(column, row);
      const Rgb expected = kBrickColours[kFirstLevel[column * 4 + row]];
      EXPECT_TRUE(shot.Near(spot.first, spot.second, expected.r, expected.g, expected.b))
          << "brick " << column << "," << row << ": " << shot.Describe(spot.first, spot.second);
    }
  }
  EXPECT_EQ(LivesShown(shot), 3) << shot.Describe(106, 134);
  EXPECT_TRUE(NewLevelBannerShown(shot));
}

// Nobody steers: Space is held from the start of the level and the paddle stays where the level
// put it, so ball after ball is lost. Each loss costs a life; after the last the ball falls on, and
// a new level begins with fresh bricks and three lives.
TEST_F(GameRun, LosingEveryBallEndsTheLevelAndANewOneStarts) {
  UseData();
  constexpr int kStartClick = 20, kFrames = 900, kEvery = 10;
  Script(kSkipIntro + ClickButton(kStartClick, 50, 60, 220, 90) + std::to_string(kStartClick + 5) + " key 57 down\n");
  std::vector<std::pair<int, std::string>> shots;
  for (int frame = kStartClick + 5; frame <= kFrames; frame += kEvery) shots.emplace_back(frame, Shot(frame));
  ASSERT_EQ(Run(kFrames), 0);
  std::vector<int> lives;
  bool fresh = false;
  for (const auto& shot : shots) {
    const Image image(shot.second);
    ASSERT_FALSE(image.Empty()) << shot.first;
    const int shown = LivesShown(image);
    if (!lives.empty() && lives.back() == shown) continue;
    lives.push_back(shown);
    if (lives == std::vector<int>{3, 2, 1, 0, 3}) {
      EXPECT_GE(BricksShown(image), 34) << "frame " << shot.first;
      EXPECT_TRUE(NewLevelBannerShown(image)) << "frame " << shot.first;
      fresh = true;
      break;
    }
  }
  EXPECT_EQ(lives, (std::vector<int>{3, 2, 1, 0, 3}));
  EXPECT_TRUE(fresh);
}

// The way a player starts it: the game in build/bin with the data built beside it, in a window on
// an X desktop (a server of the test's own).
TEST_F(GameRun, OnADesktopTheMenuShowsItsTwoButtonsAndStartShowsTheLevel) {
  if (!game_test::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  const game_test::XvfbDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  workingFolder = game_test::kBin;
  constexpr int kMenuShot = 30, kStartClick = 40;
  Script(kSkipIntro + ClickButton(kStartClick, 50, 60, 220, 90));
  const std::string menuPath = Shot(kMenuShot), levelPath = Shot(kStartClick + 5);
  ASSERT_EQ(Run(kStartClick + 5, {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display.Name()}), 0) << Stderr();

  // The menu: both buttons (green faces) on the cloud (grey-white) of the wobbling window.
  const Image menu(menuPath);
  ASSERT_FALSE(menu.Empty());
  const auto window = MainWindowAt(kMenuShot - kFirstMenuFrame + 1);
  auto greenAt = [&](int x, int y) {
    const uint8_t* p = menu.At(window.first + x, window.second + y);
    return p[1] > p[0] + 25 && p[1] > p[2] + 25;
  };
  EXPECT_TRUE(greenAt(60, 75)) << "start: " << menu.Describe(window.first + 60, window.second + 75);
  EXPECT_TRUE(greenAt(75, 135)) << "exit: " << menu.Describe(window.first + 75, window.second + 135);
  EXPECT_FALSE(greenAt(60, 105)) << "between: " << menu.Describe(window.first + 60, window.second + 105);

  // The level: the first level's bricks, each as its picture shows it where the picture is opaque
  // (the bricks bob by up to four pixels; the banner covers the third row, the branches the last
  // columns).
  const Image level(levelPath);
  ASSERT_FALSE(level.Empty());
  const char* pictures[] = {"hvos.png", "apple.png", "golud.png", "marrow.png"};
  for (int column = 0; column < 8; ++column)
    for (int row : {0, 1, 3}) {
      const Image brick(std::string(KVR_DATA_DIR) + "/" + pictures[kFirstLevel[column * 4 + row]]);
      ASSERT_EQ(brick.width, 64);
      ASSERT_EQ(brick.height, 79);
      const int left = 150 + 64 * column, top = 20 + 79 * row;
      bool shown = false;
      for (int bob = -4; bob <= 4 && !shown; ++bob) {
        int opaque = 0, same = 0;
        for (int y = 4; y < 75; y += 3)
          for (int x = 0; x < 64; x += 3) {
            const uint8_t* p = brick.At(x, y);
            if (p[3] != 255) continue;
            ++opaque;
            same += level.Near(left + x, top + y + bob, p[0], p[1], p[2], 8) ? 1 : 0;
          }
        shown = opaque > 0 && same * 10 >= opaque * 9;
      }
      EXPECT_TRUE(shown) << "brick " << column << "," << row;
    }
  EXPECT_TRUE(NewLevelBannerShown(level));
}

// Esc pressed and released in play opens the pause window; its buttons resume or quit.
TEST_F(GameRun, EscPausesTheGameAndThePauseButtonsResumeOrReturnToTheMenu) {
  UseData();
  constexpr int kStartClick = 20, kPlay = kStartClick + 1;  // the click lands at the release
  // The pause window starts at (280, 300) and, while paused, moves each update by
  // (trunc(2 cos(c/90)), trunc(2 sin(c/70))), c = frames since the level began.
  auto pauseWindowBefore = [&](int pausedFrom, int frame) {
    int x = 280, y = 300;
    for (int f = pausedFrom; f < frame; ++f) {
      const int c = f - kPlay;
      x += static_cast<int>(2.0 * std::cos(c / 90.0));
      y += static_cast<int>(2.0 * std::sin(c / 70.0));
    }
    return std::pair<int, int>{x, y};
  };
  const int escDown = 30, paused = 31, resumeClick = 40, secondPause = 60, quitClick = 70;
  const auto resume = pauseWindowBefore(paused, resumeClick);
  // Resumed: the window keeps its place until the next pause moves it on.
  auto second = resume;
  {
    const auto moved = pauseWindowBefore(paused, resumeClick + 1);
    second = moved;
    for (int f = secondPause; f < quitClick; ++f) {
      const int c = f - kPlay;
      second.first += static_cast<int>(2.0 * std::cos(c / 90.0));
      second.second += static_cast<int>(2.0 * std::sin(c / 70.0));
    }
  }
  Script(kSkipIntro + ClickButton(kStartClick, 50, 60, 220, 90) + std::to_string(escDown) + " key 1 down\n" +
         std::to_string(paused) + " key 1 up\n" + ClickAt(resumeClick, resume.first + 112, resume.second + 80) +
         std::to_string(secondPause - 1) + " key 1 down\n" + std::to_string(secondPause) + " key 1 up\n" +
         ClickAt(quitClick, second.first + 125, second.second + 137));
  const std::string playing = Shot(escDown), pausedShot = Shot(paused + 2), resumed = Shot(resumeClick + 5),
                    menu = Shot(quitClick + 3);
  ASSERT_EQ(Run(quitClick + 3), 0);
  const auto window = pauseWindowBefore(paused, paused + 3);
  const Image before(playing), during(pausedShot), after(resumed);
  ASSERT_FALSE(before.Empty());
  ASSERT_FALSE(during.Empty());
  ASSERT_FALSE(after.Empty());
  const int px = window.first + 225, py = window.second + 185;
  EXPECT_FALSE(before.Near(px, py, kCloud.r, kCloud.g, kCloud.b, 60)) << before.Describe(px, py);
  EXPECT_GT(during.At(px, py)[2], 190) << during.Describe(px, py);
  EXPECT_LT(during.At(px, py)[0], 60) << during.Describe(px, py);
  // Resumed: the playfield shows there again.
  EXPECT_LT(after.At(px, py)[2], 150) << after.Describe(px, py);
  // Quit (at the release, frame 71): the menu again, its counter at 500 there and 502 two frames on.
  ExpectMenuTile(Image(menu), 502);
}

TEST_F(GameRun, TheExitButtonEndsTheProgramWithCodeZeroAndFreesTheGame) {
  UseData();
  Script(kSkipIntro + ClickButton(30, 65, 120, 235, 150));
  const std::string never = Shot(100);
  EXPECT_EQ(Run(400), 0);
  EXPECT_NE(access(never.c_str(), F_OK), 0) << "the loop went on after the exit button";
  const std::string log = Log();
  const size_t freed = log.find(kLogFreed);
  ASSERT_NE(freed, std::string::npos);
  EXPECT_GT(freed, log.find(kLogStarted));
}

TEST_F(GameRun, TheFullScreenQuestionIsAskedAndItsAnswerChoosesTheMode) {
  UseData();
  ASSERT_EQ(Run(2), 0);
  EXPECT_NE(Stderr().find("На поЛныЙ m0ниk?"), std::string::npos);
  EXPECT_NE(Stderr().find("Как ПопРЁм?"), std::string::npos);
  EXPECT_NE(Log().find("mode: windowed"), std::string::npos);
  ASSERT_EQ(Run(2, {"KVR_MSGBOX=yes"}), 0);
  EXPECT_NE(Log().find("mode: fullscreen"), std::string::npos);
}

// Full screen on an X display with no window manager to grant it: the window covers the whole
// 1024 x 768 screen (it kept 800 x 600 and showed a crop of the picture scaled to the screen).
TEST_F(GameRun, FullScreenWithoutAWindowManagerCoversTheScreen) {
  if (!game_test::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  if (std::system("command -v xwininfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "xwininfo is not installed";
  const game_test::XvfbDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  UseData();
  // The window's geometry, asked of the server over and over while the game runs (about 3 s at
  // 33 ms a frame): every time the window is listed, it covers the screen.
  game_test::WindowWatch watch(display, "\xD0\xA4\xD1\x83\xD0\xA4\xD0\xBB");  // "ФуФл": its title
  const int status = Run(90, {"SDL_VIDEODRIVER=x11", "DISPLAY=" + display.Name(), "KVR_MSGBOX=yes", "KVR_FRAME_MS=33"});
  const std::vector<std::string> lines = watch.Stop();
  ASSERT_EQ(status, 0) << Stderr();
  ASSERT_FALSE(lines.empty()) << "the server never listed the game's window";
  for (const std::string& line : lines) ASSERT_NE(line.find(" 1024x768+0+0"), std::string::npos) << line;
}

// The game beside a missing or broken engine core: a fatal message and exit code 1, also when the
// core's GetEngine hands out no engine or fails.
TEST_F(GameRun, AMissingOrBrokenCoreIsReportedAndTheGameEndsWithCode1) {
  const struct {
    const char* core;  // null: none
    const char* message;
  } cases[] = {
      {nullptr, "Couldn't load \"Core.dll\"!"},
      {"noexport", "Corrupted or wrong \"Core.dll\"!"},
      {"null", "Corrupted or wrong \"Core.dll\"!"},
      {"fails", "Corrupted or wrong \"Core.dll\"!"},
  };
  for (const auto& c : cases) {
    const std::string folder = dir + "/" + (c.core ? c.core : "none");
    std::string command = "mkdir -p '" + folder + "' && cp '" + game_test::kGame + "' '" + folder + "/'";
    if (c.core) command += " && cp '" + std::string(FAKE_CORE_DIR) + "/" + c.core + "/libCore.so' '" + folder + "/'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    executable = folder + "/" + game_test::kGame.substr(game_test::kGame.rfind('/') + 1);
    EXPECT_EQ(Run(1), 1) << (c.core ? c.core : "none");
    const std::string err = Stderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_NE(err.find("FatalError!"), std::string::npos) << err;
  }
}

// An engine that cannot start (here: no video driver of that name) says why, in SDL's words, and
// ends the game with code 1.
TEST_F(GameRun, AFailedEngineStartEndsTheGameWithCode1) {
  UseData();
  EXPECT_EQ(Run(2, {"SDL_VIDEODRIVER=no_such_driver"}), 1);
  EXPECT_NE(Log().find("[fatal] Core: SDL video could not be initialised.\n  description: no_such_driver"),
            std::string::npos)
      << Log();
  EXPECT_EQ(Log().find(kLogStarted), std::string::npos);
}

// With no display and no video driver named, SDL would fall back to its offscreen driver and the
// game would run unseen until killed: with none set, or one that nothing answers at, it says there
// is no display and how to run without one, and ends with code 1 before loading a plugin. Naming
// the driver runs it as before.
TEST_F(GameRun, WithoutADisplayTheGameSaysHowToRunHeadlessAndEndsWithCode1) {
  UseData();
  const struct {
    std::vector<std::string> env;
    const char* why;
  } cases[] = {
      {{"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {{"SDL_VIDEODRIVER", "DISPLAY=:4095", "WAYLAND_DISPLAY"}, "none reachable at DISPLAY or WAYLAND_DISPLAY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Run(5, c.env), 1);
    const std::string fatal = "[fatal] Core: no display (" + std::string(c.why) +
                              "); to run without one, set SDL_VIDEODRIVER=offscreen.\n";
    EXPECT_NE(Stderr().find(fatal), std::string::npos) << Stderr();
    const std::string log = Log();
    EXPECT_NE(log.find(fatal), std::string::npos) << log;
    EXPECT_EQ(log.find("Plugin "), std::string::npos) << log;
    EXPECT_EQ(log.find(kLogStarted), std::string::npos);
  }
  EXPECT_EQ(Run(5, {"SDL_VIDEODRIVER=offscreen", "DISPLAY", "WAYLAND_DISPLAY"}), 0) << Stderr();
}

// The game cannot run without any of its plugins: missing or not a library, the run ends with
// code 1 and a fatal entry that names the plugin and what the game needs it for, as it does
// without a renderer. The game asks for nothing after it: the fatal entry is followed only by the
// game's last line.
TEST_F(GameRun, AMissingOrBrokenPluginEndsTheGameWithCode1) {
  UseData();
  const struct {
    const char* file;
    const char* entry;
  } plugins[] = {
      {"libKVR_Scenes.so", "[fatal] Game: the scenes plugin or its resource manager is missing; the game cannot run: "
                           "it loads and draws everything through it."},
      {"libKVR_FileFormats.so",
       "[fatal] Game: the file formats plugin is missing; the game cannot run: it reads data.zip through it."},
      {"libKVR_Input.so", "[fatal] Game: the input plugin is missing; the game cannot run: without keyboard and mouse "
                          "it can be neither played nor quit."},
  };
  const auto expectEndAt = [this](const std::string& entry) {
    const std::string log = Log();
    const size_t at = log.find(entry + "\n");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(at + entry.size() + 1), "[notice] " + std::string(kLogFreed) + "\n");
  };
  for (const auto& p : plugins) {
    SCOPED_TRACE(p.file);
    const std::string plugin = dir + "/" + p.file;
    std::remove(plugin.c_str());
    EXPECT_EQ(Run(5), 1) << "missing";
    expectEndAt(p.entry);
    EXPECT_NE(Log().find("[minor] Core: plugin not loaded."), std::string::npos);
    game_test::WriteFile(plugin, "not a library");
    EXPECT_EQ(Run(5), 1) << "not a library";
    expectEndAt(p.entry);
    std::remove(plugin.c_str());
    ASSERT_EQ(symlink((game_test::kBin + "/" + p.file).c_str(), plugin.c_str()), 0);
  }

  // The scenes plugin copied over the input plugin: the copy's file is named, and the genuine
  // scenes plugin loads from its own.
  const std::string input = dir + "/libKVR_Input.so";
  std::remove(input.c_str());
  ASSERT_EQ(std::system(("cp '" + game_test::kBin + "/libKVR_Scenes.so' '" + input + "'").c_str()), 0);
  EXPECT_EQ(Run(5), 1) << "scenes plugin as the input plugin";
  const std::string log = Log();
  EXPECT_NE(log.find("[minor] Core: plugin of kind 4 where the input plugin (kind 2) belongs.\n  file: " + input + "\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("libKVR_Scenes.so"), std::string::npos) << log;
  expectEndAt(plugins[2].entry);
  std::remove(input.c_str());
  ASSERT_EQ(symlink((game_test::kBin + "/libKVR_Input.so").c_str(), input.c_str()), 0);

  EXPECT_EQ(Run(5), 0) << "every plugin back";
}

// Writes that fail are not passed off as done: on a full device, or in a folder that is not there,
// the screenshot is logged as not written with the system's reason, and the log and each
// recording warn on stderr once.
TEST_F(GameRun, FailedWritesOfTheScreenshotTheLogAndTheRecordingsAreReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  UseData();
  symlink("/dev/full", (dir + "/kvr.log").c_str());
  Script(kSkipIntro);
  shots = "10:/dev/full,11:" + dir + "/no_such_folder/shot.png";
  ASSERT_EQ(Run(40, {"KVR_AUDIO_OUT_FILE=/dev/full", "KVR_WAVE_OUT_FILE=/dev/full"}), 0);
  const std::string err = Stderr();
  auto count = [&](const std::string& text) {
    int n = 0;
    for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("KVR_SCREENSHOT: /dev/full not written (0x80004005: No space left on device)"), 1) << err;
  EXPECT_EQ(count("KVR_SCREENSHOT: " + dir + "/no_such_folder/shot.png not written (0x80004005: No such file or "
                  "directory)"),
            1)
      << err;
  EXPECT_EQ(count("saved to /dev/full"), 0) << err;
  EXPECT_EQ(count("writing the log file \"kvr.log\" failed"), 1) << err;
  EXPECT_EQ(count("audio: writing /dev/full failed"), 2) << err;  // the music's and the mix's
}

// A screenshot or recording that cannot be written whole leaves no file behind: under a file size
// limit of 4 KiB (ulimit -f 4, SIGXFSZ at its default, as a player's shell has it) the game is
// not killed, a write past the limit fails as on a full disk and is reported, neither the shot
// nor the two recordings remain, and the game runs on to its end.
TEST_F(GameRun, AScreenshotOrRecordingThatCannotBeWrittenWholeIsRemoved) {
  UseData(game_test::kBin + "/data.zip");
  Script(kSkipIntro);
  const std::string shot = Shot(10), music = dir + "/music.wav", mix = dir + "/mix.wav";
  fileSizeLimit = 4096;
  const int status = Run(60, {"KVR_FRAME_MS=10", "KVR_WAVE_OUT_FILE=" + music, "KVR_AUDIO_OUT_FILE=" + mix});
  EXPECT_LT(status, 128) << "killed by signal " << status - 128 << (status == 128 + SIGXFSZ ? " (SIGXFSZ)" : "");
  EXPECT_EQ(status, 0);
  for (const std::string& path : {shot, music, mix}) EXPECT_NE(access(path.c_str(), F_OK), 0) << path << " remains";
  // Each was really attempted, and its failure reported (the log and stderr stay under the limit).
  EXPECT_NE(Log().find("KVR_SCREENSHOT: " + shot + " not written (0x80004005: File too large)"), std::string::npos)
      << Log();
  for (const std::string& path : {music, mix})
    EXPECT_NE(Stderr().find("audio: writing " + path + " failed; the recording is removed"), std::string::npos)
        << Stderr();
}

// Started from another folder, the game finds its data beside its executable: the menu is drawn
// as in the game's own folder, its music plays, and the log is written where the game runs.
TEST_F(GameRun, StartedFromAnotherFolderTheGameFindsItsDataBesideItself) {
  UseData(game_test::kBin + "/data.zip");
  Script(kSkipIntro);
  const std::string homeShot = Shot(25);
  ASSERT_EQ(Run(30), 0);
  executable = game_test::kGame;
  workingFolder = dir + "/elsewhere";
  ASSERT_EQ(mkdir(workingFolder.c_str(), 0755), 0);
  const std::string awayShot = dir + "/away.png", music = dir + "/music.wav";
  shots = "25:" + awayShot;
  ASSERT_EQ(Run(30, {"KVR_WAVE_OUT_FILE=" + music}), 0);
  const Image home(homeShot), away(awayShot);
  ASSERT_FALSE(home.Empty());
  ASSERT_FALSE(away.Empty());
  size_t lit = 0, differing = 0;
  for (int y = 0; y < home.height; ++y)
    for (int x = 0; x < home.width; ++x) {
      const uint8_t *a = home.At(x, y), *b = away.At(x, y);
      lit += a[0] + a[1] + a[2] > 60;
      differing += std::abs(a[0] - b[0]) > 8 || std::abs(a[1] - b[1]) > 8 || std::abs(a[2] - b[2]) > 8;
    }
  const size_t pixels = static_cast<size_t>(home.width) * home.height;
  EXPECT_GT(lit, pixels / 2) << "the menu is not drawn at home";
  EXPECT_LT(differing, pixels / 100) << "the menu started elsewhere differs";
  std::vector<int16_t> heard;
  EXPECT_TRUE(xmw::ReadWav(music, heard) && !heard.empty()) << "no music";
  EXPECT_FALSE(game_test::ReadFile(workingFolder + "/kvr.log").empty());
}

// A broken or incomplete data set never crashes the game: it plays on with what it has.
TEST_F(GameRun, MissingOrBrokenDataFilesRunThreeHundredFramesWithoutACrash) {
  const std::string variants = dir + "/variants";
  std::system(("mkdir -p '" + variants + "'").c_str());
  std::string files;
  for (const char* image : {"cursor.png", "cloud.png", "button.png", "grass.png", "fufl_sumka.png", "hvos.png",
                            "penek.png", "tree.png", "apple.png", "ball.png", "fufl.png", "flower1.png",
                            "flower2.png", "golud.png", "marrow.png", "planka.png", "bg2.jpg", "bg.jpg"})
    files += " '" + game_test::kFlatData + "/" + image + "'";
  // No font; sun.glow cut short; the other effects as built.
  const std::string sun = game_test::ReadFile(std::string(KVR_DATA_DIR) + "/sun.glow");
  game_test::WriteFile(variants + "/sun.glow", sun.substr(0, sun.size() / 2));
  files += " '" + variants + "/sun.glow'";
  for (const char* effect : {"hvos.glow", "Salute.glow", "expl.glow", "expl2.glow", "iskry.glow"})
    files += " '" + std::string(KVR_DATA_DIR) + "/" + effect + "'";
  ASSERT_EQ(std::system((std::string(KVR_PYTHON3) + " " + KVR_PACK_ZIP + " '" + variants + "/data.zip'" + files).c_str()),
            0);
  // The menu's song cut inside its patterns: it plays what it has and the log says so, once.
  UseData(variants + "/data.zip", {"menu.xm"});
  const std::string menuSong = game_test::ReadFile(game_test::kBin + "/sound/menu.xm");
  game_test::WriteFile(dir + "/sound/menu.xm", menuSong.substr(0, menuSong.size() / 2));
  Script(kSkipIntro + ClickButton(20, 50, 60, 220, 90) + "30 key 57 down\n");
  const std::string path = Shot(300);
  EXPECT_EQ(Run(300), 0);
  EXPECT_FALSE(Image(path).Empty());
  const std::string log = Log(), cut = "Game: XM module sound\\menu.xm ends inside ";
  const size_t at = log.find(cut);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(cut, at + 1), std::string::npos) << log;
  EXPECT_NE(log.find(kLogFreed), std::string::npos);
}

// Each input that once broke a reader, as cursor.png in data.zip (the D3DX layer picks the decoder
// by content, so the name does not protect it): the texture fails with the renderer's and the
// texture manager's entries, everything else loads, and the game runs its frames and ends.
TEST_F(GameRun, EveryHostileInputAsTheCursorFailsOnlyThatTexture) {
  const std::string variants = dir + "/variants";
  std::system(("mkdir -p '" + variants + "'").c_str());
  std::string others;
  for (const char* entry : {"cloud.png", "button.png", "grass.png", "fufl_sumka.png", "hvos.png", "penek.png",
                            "tree.png", "apple.png", "ball.png", "fufl.png", "flower1.png", "flower2.png", "golud.png",
                            "marrow.png", "planka.png", "bg2.jpg", "bg.jpg"})
    others += " '" + game_test::kFlatData + "/" + entry + "'";
  for (const char* entry : {"DrunkC_18.kft", "hvos.glow", "sun.glow", "Salute.glow", "expl.glow", "expl2.glow", "iskry.glow"})
    others += " '" + std::string(KVR_DATA_DIR) + "/" + entry + "'";
  for (const char* hostile : {"d3dx9/hostile/hdr_rle_truncated.hdr", "d3dx9/hostile/tga_header_only.png",
                              "d3dx9/hostile/fx_unnamed_param.fx", "d3dx9/hostile/fx_unnamed_member.fx",
                              "d3dx9/hostile/glslang_only.hlsl", "d3dx9/hostile/fx_macro_bomb.fx",
                              "file_formats/hostile/kft_glyph_x_intmax.kft"}) {
    SCOPED_TRACE(hostile);
    game_test::WriteFile(variants + "/cursor.png", game_test::ReadFile(std::string(KVR_TESTS_SOURCE_DIR) + "/" + hostile));
    std::remove((dir + "/data.zip").c_str());
    std::remove((dir + "/kvr.log").c_str());
    ASSERT_EQ(std::system((std::string(KVR_PYTHON3) + " " + KVR_PACK_ZIP + " '" + variants + "/data.zip' '" + variants +
                           "/cursor.png'" + others).c_str()),
              0);
    UseData(variants + "/data.zip");
    EXPECT_EQ(Run(20), 0);
    const std::string log = Log();
    EXPECT_NE(log.find("[error] failure to create texture 0"), std::string::npos) << log;
    const std::string cursorFailed = "load texture **tex_cursor** failed: Error creating texture: **data.zip;cursor.png**.";
    const size_t at = log.find(cursorFailed);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("failed", at + cursorFailed.size()), std::string::npos) << "only the cursor fails\n" << log;
    EXPECT_NE(log.find(kLogFreed), std::string::npos);
  }
}

TEST_F(GameRun, WithoutAnySoundTheGameStillRunsAndEnds) {
  UseData(game_test::kFlatData + "/data.zip",
          {"menu.xm", "normal.xm", "paranoy.xm", "psix.wav", "uu.wav", "bil.wav", "collide.wav"});
  Script(kSkipIntro + ClickButton(20, 50, 60, 220, 90) + "30 key 57 down\n");
  EXPECT_EQ(Run(300), 0);
  EXPECT_NE(Log().find(kLogFreed), std::string::npos);
}

// A data.zip that is missing, empty, cut in half, random bytes, damaged inside its entries or
// without any of the game's files ends the game at start with code 1: the archive's reader names
// the reason once, the game's fatal line follows on stderr and in the log, and nothing after it
// but the game's last line (no resource is asked for, the game never says it started).
TEST_F(GameRun, AnUnreadableDataZipEndsTheGameWithCode1) {
  const std::string whole = game_test::ReadFile(game_test::kBin + "/data.zip");
  ASSERT_GT(whole.size(), 1000u);
  std::string flipped = whole, random(4096, '\0');
  for (size_t i = flipped.size() / 4; i < 3 * flipped.size() / 4; i += 97) flipped[i] = static_cast<char>(~flipped[i]);
  std::mt19937 generator(7);
  for (char& byte : random) byte = static_cast<char>(generator());
  const std::string others = dir + "/others.zip";
  ASSERT_EQ(std::system((std::string(KVR_PYTHON3) + " " + KVR_PACK_ZIP + " '" + others + "' '" + game_test::kBin +
                         "/sound/uu.wav'").c_str()),
            0);
  struct Case {
    const char* what;
    bool written;
    std::string bytes;
    std::string reason;  // the reader's line before the game's; empty: none
  };
  const std::string cannotOpen = "[error] Cannot open archive \"data.zip\": ";
  const Case cases[] = {
      {"missing", false, "", cannotOpen + "not found.\n"},
      {"empty", true, "", cannotOpen + "not a zip archive.\n"},
      {"cut in half", true, whole.substr(0, whole.size() / 2), cannotOpen + "not a zip archive.\n"},
      {"random bytes", true, random, cannotOpen + "not a zip archive.\n"},
      {"damaged entries", true, flipped, "\" of archive \"data.zip\": damaged ("},
      {"none of the game's files", true, game_test::ReadFile(others), ""},
  };
  const std::string fatal =
      "[fatal] Game: cannot read archive \"data.zip\"; the game cannot run: its textures, font and effects are in it.\n";
  UseData(game_test::kBin + "/data.zip");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir + "/data.zip").c_str());
    if (c.written) game_test::WriteFile(dir + "/data.zip", c.bytes);
    EXPECT_EQ(Run(60), 1);
    const std::string log = Log(), err = Stderr();
    const size_t at = log.find(fatal);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(at + fatal.size()), "[notice] " + std::string(kLogFreed) + "\n");
    EXPECT_EQ(log.find(kLogStarted), std::string::npos);
    const size_t shown = err.find(fatal);
    ASSERT_NE(shown, std::string::npos) << err;
    // On stderr too only the game's last line follows (shown in UTF-8 there).
    std::istringstream after(err.substr(shown + fatal.size()));
    std::vector<std::string> records;
    for (std::string line; std::getline(after, line);)
      if (line.rfind("[", 0) == 0) records.push_back(line);
    EXPECT_EQ(records, std::vector<std::string>{"[notice] ФуФл свободен!!!"}) << err;
    if (c.reason.empty()) {
      EXPECT_EQ(log.find("[error]"), std::string::npos) << log;
      continue;
    }
    const size_t reason = log.find(c.reason);
    ASSERT_LT(reason, at) << log;
    EXPECT_EQ(log.find(c.reason, reason + 1), std::string::npos) << "named more than once\n" << log;
  }
}

// With most of the game's files missing from data.zip, the intro asks for its background in every
// frame: each missing resource is logged once, in the resource managers' words.
TEST_F(GameRun, EachMissingResourceIsLoggedOnce) {
  const std::string zip = dir + "/cursor_only.zip";
  ASSERT_EQ(std::system((std::string(KVR_PYTHON3) + " " + KVR_PACK_ZIP + " '" + zip + "' '" + game_test::kFlatData +
                         "/cursor.png'").c_str()),
            0);
  UseData(zip);
  ASSERT_EQ(Run(100), 0);
  std::map<std::string, int> lines;
  std::istringstream log(Log());
  for (std::string line; std::getline(log, line);)
    if (line.find("not found.") != std::string::npos) ++lines[line.substr(line.find("] ") + 2)];
  EXPECT_EQ(lines.count("TextureManager: texture **tex_bg** not found."), 1u) << Log().substr(0, 3000);
  for (const auto& [line, count] : lines) EXPECT_EQ(count, 1) << line;
}

// The sounds as the audio device played them, with no music in the folder: the lengths of the
// stretches of sound in the device's mix, in samples at 44.1 kHz, and those of the WAV files.
std::vector<size_t> SoundStretches(const std::vector<int16_t>& stereo, int channels, size_t rate) {
  const size_t gap = rate / 20;  // 50 ms of silence ends a stretch
  std::vector<size_t> lengths;
  size_t start = 0, lastLoud = 0;
  bool inside = false;
  for (size_t i = 0; i * channels < stereo.size(); ++i) {
    const bool loud = std::abs(stereo[i * channels]) > 64;
    if (loud && !inside) inside = true, start = i;
    if (loud) lastLoud = i;
    if (inside && !loud && i - lastLoud > gap) {
      lengths.push_back((lastLoud - start + 1) * 44100 / rate);
      inside = false;
    }
  }
  if (inside) lengths.push_back((lastLoud - start + 1) * 44100 / rate);
  return lengths;
}

size_t WavStretch(const char* name) {
  std::vector<int16_t> mono;
  EXPECT_TRUE(xmw::ReadWav(game_test::kBin + "/sound/" + name, mono));
  const std::vector<size_t> lengths = SoundStretches(mono, 1, 22050);
  return lengths.empty() ? 0 : lengths.front();
}

void ExpectStretches(const std::vector<size_t>& heard, const std::vector<const char*>& sounds) {
  ASSERT_EQ(heard.size(), sounds.size());
  for (size_t i = 0; i < sounds.size(); ++i) {
    const double expected = static_cast<double>(WavStretch(sounds[i]));
    EXPECT_NEAR(static_cast<double>(heard[i]), expected, 0.05 * 44100) << sounds[i];
  }
}

TEST_F(GameRun, TheIntroSoundsItsTwoEffectsAndTheMenuItsFirstCue) {
  UseData(game_test::kFlatData + "/data.zip", {"menu.xm"});
  const std::string mix = dir + "/mix.wav";
  // 5 ms a frame: update 250 and update 480 are more than a second apart.
  ASSERT_EQ(Run(1250, {"KVR_FRAME_MS=5", "KVR_AUDIO_OUT_FILE=" + mix}), 0);
  std::vector<int16_t> heard;
  ASSERT_TRUE(xmw::ReadWav(mix, heard));
  // psix at update 250, bil at 480, the menu from 821 on with uu 175 updates later.
  ExpectStretches(SoundStretches(heard, 2, 44100), {"psix.wav", "bil.wav", "uu.wav"});
}

TEST_F(GameRun, SpaceSkipsTheIntroSounds) {
  UseData(game_test::kFlatData + "/data.zip", {"menu.xm"});
  Script("5 key 57 down\n6 key 57 up\n");
  const std::string mix = dir + "/mix.wav";
  ASSERT_EQ(Run(360, {"KVR_FRAME_MS=5", "KVR_AUDIO_OUT_FILE=" + mix}), 0);
  std::vector<int16_t> heard;
  ASSERT_TRUE(xmw::ReadWav(mix, heard));
  ExpectStretches(SoundStretches(heard, 2, 44100), {"uu.wav"});
}

// Every sound effect in `effects` (stereo at 44.1 kHz: the device's mix, less the music if any)
// is heard to its last frame: each start of one of `names` is followed by its whole converted
// length (frames x 44100 / 22050) unless another sound replaces it, and each is heard whole once.
void ExpectSoundsWhole(const std::vector<int32_t>& effects, const std::vector<const char*>& names) {
  const size_t frames = effects.size() / 2;
  struct Sound {
    const char* name;
    std::vector<int16_t> pcm;  // as the device plays it
    size_t loud = 0;           // its first frame well above silence
  };
  std::vector<Sound> sounds;
  for (const char* name : names) {
    std::vector<int16_t> mono;
    ASSERT_TRUE(xmw::ReadWav(game_test::kBin + "/sound/" + name, mono));
    KvrAudioConverter convert(AUDIO_S16LSB, 1, 22050);
    Sound s{name, std::vector<int16_t>(4 * mono.size() + 64)};
    ASSERT_TRUE(convert.Put(mono.data(), static_cast<int>(mono.size() * 2)) && convert.Finish());
    s.pcm.resize(static_cast<size_t>(convert.Get(s.pcm.data(), static_cast<int>(s.pcm.size()))));
    ASSERT_EQ(s.pcm.size(), 2 * (mono.size() * 44100 / 22050)) << name;
    while (s.loud < s.pcm.size() / 2 && std::abs(s.pcm[2 * s.loud]) < 1000) ++s.loud;
    sounds.push_back(std::move(s));
  }
  // How many frames from `at` on follow the sound.
  auto follows = [&](const Sound& s, size_t at, size_t limit) {
    size_t n = 0;
    for (; n < std::min(limit, s.pcm.size() / 2) && at + n < frames; ++n) {
      bool same = true;
      for (int c = 0; c < 2; ++c) same = same && std::abs(effects[2 * (at + n) + c] - s.pcm[2 * n + c]) <= 2;
      if (!same) break;
    }
    return n;
  };
  struct Start {
    size_t frame;
    const Sound* sound;
  };
  std::vector<Start> starts;
  for (const Sound& s : sounds)
    for (size_t f = 0; f + s.loud + 64 < frames; ++f)
      if (follows(s, f, s.loud + 64) == s.loud + 64) starts.push_back({f, &s}), f += s.loud + 64;
  std::sort(starts.begin(), starts.end(), [](const Start& a, const Start& b) { return a.frame < b.frame; });
  std::map<std::string, int> whole;
  for (size_t i = 0; i < starts.size(); ++i) {
    const Start& start = starts[i];
    const size_t length = start.sound->pcm.size() / 2;
    const size_t next = i + 1 < starts.size() ? starts[i + 1].frame : frames;
    if (next < start.frame + length) continue;  // replaced by the next sound
    EXPECT_GE(follows(*start.sound, start.frame, length) + 1, length)
        << start.sound->name << " at frame " << start.frame << " is cut short";
    ++whole[start.sound->name];
  }
  for (const Sound& s : sounds) EXPECT_GE(whole[s.name], 1) << s.name << " was never heard whole";
}

// A scripted run with no music and no speech to cover the effects: the intro plays psix and
// bil, the menu uu, the level collide (and psix when a mushroom falls).
TEST_F(GameRun, EverySoundEffectIsHeardToItsLastFrame) {
  UseData(game_test::kFlatData + "/data.zip", {"menu.xm", "normal.xm", "paranoy.xm"});
  constexpr int kMenu = 821, kStartClick = 1180, kLaunch = kStartClick + 5;
  const auto window = MainWindowAt(kStartClick - kMenu);
  Script(ClickAt(kStartClick, window.first + 135, window.second + 75) + std::to_string(kLaunch) + " key 57 down\n");
  const std::string mix = dir + "/mix.wav";
  // 5 ms a frame, 5 ms a tick: collide.wav sounds at most every 100 frames, longer than it lasts.
  // No speech data: the voice is silent.
  ASSERT_EQ(Run(1500, {"KVR_FRAME_MS=5", "KVR_TICK_MS=5", "ESPEAK_DATA_PATH=" + dir, "KVR_AUDIO_OUT_FILE=" + mix}), 0);
  std::vector<int16_t> heard;
  ASSERT_TRUE(xmw::ReadWav(mix, heard));
  ExpectSoundsWhole(std::vector<int32_t>(heard.begin(), heard.end()), {"psix.wav", "bil.wav", "uu.wav", "collide.wav"});
}

// The music as the wave output played it: each song's first ring of blocks is exactly what
// xmrender makes of the file.
std::vector<int16_t> Render(const std::string& song, const std::string& out) {
  const std::string command = std::string(KVR_XMRENDER) + " '" + song + "' '" + out + "' --quiet --seconds 2.1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<int16_t> pcm;
  EXPECT_TRUE(xmw::ReadWav(out, pcm));
  pcm.resize(std::min<size_t>(pcm.size(), 2 * 88400));
  return pcm;
}

// Where `part` begins in `whole` at or after `from`, or npos.
size_t Find(const std::vector<int16_t>& whole, const std::vector<int16_t>& part, size_t from) {
  if (part.empty() || whole.size() < part.size()) return std::string::npos;
  for (size_t at = from; at + part.size() <= whole.size(); at += 2)
    if (std::equal(part.begin(), part.end(), whole.begin() + static_cast<long>(at))) return at;
  return std::string::npos;
}

// The keys of the autopilot clearing the first level, found by playing it in-process (the same
// rules, the same generator from state 1, no ball lost, so the real game follows the same path),
// as script lines for a level that began at frame `playFrame`.
struct ClearingRun {
  std::string script;
  int lateTuneUpdate = -1;  // the update that took the score past 50
  int clearUpdate = -1;     // the update that found no brick left
  std::vector<int> scores;  // the score after each update
};

ClearingRun PlanFirstLevel(int playFrame) {
  ClearingRun run;
  game_test::FakeEngine engine;
  g_engine = &engine;
  game* level = new game;
  level->ChangeState(STATE_PLAY);
  bool held[3] = {false, false, false};
  const uint32_t codes[3] = {game_test::kSpace, game_test::kLeft, game_test::kRight};
  for (int i = 0; i < 20000 && run.clearUpdate < 0; ++i) {
    const game_test::AutopilotKeys keys = game_test::Autopilot(*level);
    const bool want[3] = {true, keys.left, keys.right};
    engine.input.held.clear();
    for (int k = 0; k < 3; ++k) {
      if (want[k] != held[k])
        run.script += std::to_string(playFrame + i) + " key " + std::to_string(codes[k]) + (want[k] ? " down\n" : " up\n");
      held[k] = want[k];
      if (want[k]) engine.input.held.insert(codes[k]);
    }
    const bool empty = std::none_of(level->Bricks().begin(), level->Bricks().end(), [](const Brick& b) { return b.alive; });
    level->Update();
    run.scores.push_back(level->Score());
    if (run.lateTuneUpdate < 0 && level->Score() > 50) run.lateTuneUpdate = i;
    if (empty) run.clearUpdate = i;
    if (level->Lives() != 3) break;  // the plan holds only while no ball is lost
  }
  delete level;
  g_engine = nullptr;
  return run;
}

TEST_F(GameRun, ASteeredLevelIsClearedWithTheLateTuneAndANewLevelFollows) {
  UseData();
  constexpr int kStartClick = 20, kPlay = kStartClick + 1;
  const ClearingRun plan = PlanFirstLevel(kPlay);
  ASSERT_GT(plan.clearUpdate, 0) << "the autopilot did not clear the first level";
  ASSERT_GT(plan.lateTuneUpdate, 0);
  Script(kSkipIntro + ClickButton(kStartClick, 50, 60, 220, 90) + plan.script);
  const int cleared = kPlay + plan.clearUpdate;
  const std::string before = Shot(cleared - 1), after = Shot(cleared + 2);
  const std::string recording = dir + "/music.wav";
  // Paced a little, so that each song's first ring is heard before the next song starts.
  ASSERT_EQ(Run(cleared + 400, {"KVR_FRAME_MS=6", "KVR_WAVE_OUT_FILE=" + recording}), 0);

  // Before: one brick at most is left; after: a whole new level, its banner green again.
  const Image last(before), next(after);
  ASSERT_FALSE(last.Empty());
  ASSERT_FALSE(next.Empty());
  EXPECT_LE(BricksShown(last), 1);
  EXPECT_GE(BricksShown(next), 30);  // the salute's sparks may cover a few

  // The music: normal.xm, paranoy.xm once the score passed 50, normal.xm again for the new level.
  std::vector<int16_t> heard;
  ASSERT_TRUE(xmw::ReadWav(recording, heard));
  const std::vector<int16_t> normal = Render(game_test::kBin + "/sound/normal.xm", dir + "/normal.wav");
  const std::vector<int16_t> paranoy = Render(game_test::kBin + "/sound/paranoy.xm", dir + "/paranoy.wav");
  const size_t first = Find(heard, normal, 0);
  ASSERT_NE(first, std::string::npos);
  const size_t late = Find(heard, paranoy, first + normal.size());
  ASSERT_NE(late, std::string::npos) << "paranoy.xm was not heard as rendered";
  EXPECT_NE(Find(heard, normal, late + paranoy.size()), std::string::npos) << "the new level's music was not heard";
}

// The same with the music playing: the device's mix less what the wave output played, laid
// where the music's start is found in the mix, holds the intro's effects and the menu's uu whole.
TEST_F(GameRun, TheEffectsAreHeardWholeOverTheMusic) {
  UseData();
  const std::string mix = dir + "/mix.wav", music = dir + "/music.wav";
  ASSERT_EQ(Run(1250, {"KVR_FRAME_MS=5", "ESPEAK_DATA_PATH=" + dir, "KVR_AUDIO_OUT_FILE=" + mix,
                       "KVR_WAVE_OUT_FILE=" + music}),
            0);
  std::vector<int16_t> heard, played;
  ASSERT_TRUE(xmw::ReadWav(mix, heard));
  ASSERT_TRUE(xmw::ReadWav(music, played));
  ASSERT_GT(played.size(), 2u * 4096);
  const size_t at = Find(heard, std::vector<int16_t>(played.begin(), played.begin() + 2 * 4096), 0);
  ASSERT_NE(at, std::string::npos) << "the music's start is not in the mix";
  std::vector<int32_t> effects(heard.begin(), heard.end());
  for (size_t i = 0; i < played.size() && at + i < effects.size(); ++i) effects[at + i] -= played[i];
  ExpectSoundsWhole(effects, {"psix.wav", "bil.wav", "uu.wav"});
}

// Relative luminance of an sRGB pixel, as the usual contrast ratio takes it.
double Luminance(const uint8_t* p) {
  auto linear = [](int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(p[0]) + 0.7152 * linear(p[1]) + 0.0722 * linear(p[2]);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// A light text of a frame and its contrast ratio with the backdrop right around it.
struct TextContrast {
  int x, y;  // the top left of its box
  double ratio;
};

// The light texts of a frame: what the font adds to the same frame drawn without it, grouped by
// nearness into lines. Each line's contrast is the median luminance of its inked pixels against
// the median luminance of the textless frame in the line's box.
std::vector<TextContrast> LightTexts(const Image& with, const Image& without) {
  constexpr int kCell = 8, kInk = 40;
  const int columns = with.width / kCell, rows = with.height / kCell;
  auto diff = [&](int x, int y) {
    const uint8_t *a = with.At(x, y), *b = without.At(x, y);
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
  };
  std::vector<int> inked(static_cast<size_t>(columns) * rows, 0);
  for (int y = 0; y < rows * kCell; ++y)
    for (int x = 0; x < columns * kCell; ++x)
      if (diff(x, y) > kInk) inked[static_cast<size_t>(y / kCell) * columns + x / kCell] = 1;
  std::vector<TextContrast> texts;
  for (size_t seed = 0; seed < inked.size(); ++seed) {
    if (inked[seed] != 1) continue;
    // One line: the inked cells reachable through neighbouring cells.
    std::vector<size_t> cells = {seed}, todo = {seed};
    inked[seed] = 2;
    while (!todo.empty()) {
      const size_t at = todo.back();
      todo.pop_back();
      const int cx = static_cast<int>(at % columns), cy = static_cast<int>(at / columns);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = cx + dx, ny = cy + dy;
          if (nx < 0 || ny < 0 || nx >= columns || ny >= rows) continue;
          const size_t next = static_cast<size_t>(ny) * columns + nx;
          if (inked[next] == 1) inked[next] = 2, cells.push_back(next), todo.push_back(next);
        }
    }
    int left = with.width, top = with.height, right = 0, bottom = 0, strongest = 0;
    for (size_t cell : cells) {
      const int cx = static_cast<int>(cell % columns) * kCell, cy = static_cast<int>(cell / columns) * kCell;
      left = std::min(left, cx), top = std::min(top, cy);
      right = std::max(right, cx + kCell), bottom = std::max(bottom, cy + kCell);
      for (int y = cy; y < cy + kCell; ++y)
        for (int x = cx; x < cx + kCell; ++x) strongest = std::max(strongest, diff(x, y));
    }
    std::vector<double> ink, backdrop;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        if (diff(x, y) * 10 >= strongest * 6) ink.push_back(Luminance(with.At(x, y)));
        backdrop.push_back(Luminance(without.At(x, y)));
      }
    if (ink.size() < 20) continue;  // a speck, not a text
    const double text = Median(ink), around = Median(backdrop);
    if (text > around) texts.push_back({left, top, (text + 0.05) / (around + 0.05)});
  }
  return texts;
}

// The built data set packed into `zip`, with its font or without it (a frame shot without the
// font shows the frame without any text), and with another cloud.png when one is given.
std::string PackData(const std::string& zip, bool font, const std::string& cloud = "") {
  std::string files = cloud.empty() ? "" : " '" + cloud + "'";
  for (const char* entry : {"cursor.png", "cloud.png", "button.png", "grass.png", "fufl_sumka.png", "hvos.png",
                            "penek.png", "tree.png", "apple.png", "ball.png", "fufl.png", "flower1.png", "flower2.png",
                            "golud.png", "marrow.png", "planka.png", "bg2.jpg", "bg.jpg", "DrunkC_18.kft", "hvos.glow",
                            "sun.glow", "Salute.glow", "expl.glow", "expl2.glow", "iskry.glow"}) {
    const std::string name = entry;
    if ((name == "cloud.png" && !cloud.empty()) || (name == "DrunkC_18.kft" && !font)) continue;
    files += " '" + std::string(KVR_DATA_DIR) + "/" + name + "'";
  }
  EXPECT_EQ(std::system((std::string(KVR_PYTHON3) + " " + KVR_PACK_ZIP + " '" + zip + "'" + files).c_str()), 0);
  return zip;
}

std::string TextlessZip(const std::string& dir) { return PackData(dir + "/textless.zip", false); }

// Every white text the game draws reads clearly on the game's own pictures: in Play at scores 0,
// 50 and 90, at game over and in the pause window, each light text is at least 4.5:1 against its
// backdrop. Each frame is shot twice, with the game's font and with no font at all, so the texts
// are exactly what the font adds.
TEST_F(GameRun, WhiteTextsReadClearlyOnTheGamesPictures) {
  constexpr int kStartClick = 20, kPlay = kStartClick + 1;
  const ClearingRun plan = PlanFirstLevel(kPlay);
  auto firstUpdate = [&](int score) {
    for (size_t i = 95; i < plan.scores.size(); ++i)
      if (plan.scores[i] >= score) return static_cast<int>(i);
    return -1;
  };
  const int at50 = firstUpdate(50), at90 = firstUpdate(90);
  ASSERT_GT(at50, 0);
  ASSERT_GT(at90, 0) << "the autopilot did not reach 90";
  // Unsteered, the first ball falls past the paddle: game over is drawn while it falls on.
  int lost = -1;
  {
    game_test::FakeEngine engine;
    g_engine = &engine;
    game* level = new game;
    level->ChangeState(STATE_PLAY);
    engine.input.held.insert(game_test::kSpace);
    for (int i = 0; i < 5000 && lost < 0; ++i) {
      level->Update();
      if (level->BallY() > 700) lost = i;
    }
    delete level;
    g_engine = nullptr;
  }
  ASSERT_GT(lost, 95);
  const std::string textless = TextlessZip(dir);

  struct Frame {
    const char* what;
    int frame;
  };
  const std::string click = kSkipIntro + ClickButton(kStartClick, 50, 60, 220, 90);
  const int pauseFrame = kPlay + at90 + 2;  // Esc, with the ball in flight
  const std::vector<std::pair<std::string, std::vector<Frame>>> runs = {
      {click + plan.script + std::to_string(pauseFrame) + " key 1 down\n" + std::to_string(pauseFrame + 1) +
           " key 1 up\n",
       {{"score 0", kPlay + 95}, {"score 50", kPlay + at50}, {"score 90", kPlay + at90}, {"pause", pauseFrame + 6}}},
      {click + std::to_string(kPlay) + " key 57 down\n", {{"game over", kPlay + lost + 1}}},
  };
  OwnCopy();
  for (const auto& [script, frames] : runs) {
    Script(script);
    for (const std::string& zip : {game_test::kBin + "/data.zip", textless}) {
      std::remove((dir + "/data.zip").c_str());
      symlink(zip.c_str(), (dir + "/data.zip").c_str());
      shots.clear();
      for (const Frame& f : frames) Shot(f.frame);
      ASSERT_EQ(Run(frames.back().frame + 1), 0);
      for (const Frame& f : frames) {
        const std::string shot = dir + "/frame" + std::to_string(f.frame) + ".png";
        ASSERT_EQ(std::rename(shot.c_str(), (shot + (zip == textless ? ".textless" : ".text")).c_str()), 0);
      }
    }
    for (const Frame& f : frames) {
      const std::string shot = dir + "/frame" + std::to_string(f.frame) + ".png";
      const Image with(shot + ".text"), without(shot + ".textless");
      ASSERT_FALSE(with.Empty() || without.Empty()) << f.what;
      const std::vector<TextContrast> texts = LightTexts(with, without);
      EXPECT_FALSE(texts.empty()) << f.what << ": no light text found";
      for (const TextContrast& t : texts)
        EXPECT_GE(t.ratio, 4.5) << f.what << ": the text at (" << t.x << ", " << t.y << ")";
    }
  }
}

// The contrast of a text of known colour with what lies right around it in the frame as shown:
// its ink (pixels the font changed, within 24 a channel of the text's colour at its alpha over
// black, white or the textless frame) against the pixels three from the ink (past the glyphs'
// soft edges), by median luminance. 0 when fewer than 150 pixels of ink show in the box.
double TextRingContrast(const Image& with, const Image& without, int left, int top, int right, int bottom,
                        const uint8_t colour[3], int alpha) {
  const int width = right - left, height = bottom - top;
  if (width <= 0 || height <= 0) return 0;
  const double a = alpha / 255.0;
  std::vector<uint8_t> ink(static_cast<size_t>(width) * height, 0);
  auto inkAt = [&](int x, int y) { return ink[static_cast<size_t>(y - top) * width + (x - left)] != 0; };
  size_t inked = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const uint8_t *p = with.At(x, y), *q = without.At(x, y);
      bool changed = false;
      int nearest = 255;
      for (const int under : {0, 255, -1}) {
        int worst = 0;
        for (int ch = 0; ch < 3; ++ch) {
          changed = changed || std::abs(p[ch] - q[ch]) > 40;
          const double expected = a * colour[ch] + (1 - a) * (under < 0 ? q[ch] : under);
          worst = std::max(worst, static_cast<int>(std::abs(p[ch] - expected)));
        }
        nearest = std::min(nearest, worst);
      }
      if (changed && nearest <= 24) ink[static_cast<size_t>(y - top) * width + (x - left)] = 1, ++inked;
    }
  if (inked < 150) return 0;
  std::vector<double> text, ring;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      if (inkAt(x, y)) {
        text.push_back(Luminance(with.At(x, y)));
        continue;
      }
      // The nearest ink, in whole pixels either way.
      int distance = 4;
      for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= left && ny >= top && nx < right && ny < bottom && inkAt(nx, ny))
            distance = std::min(distance, std::max(std::abs(dx), std::abs(dy)));
        }
      if (distance == 3) ring.push_back(Luminance(with.At(x, y)));
    }
  const double t = Median(text), r = Median(ring);
  return (std::max(t, r) + 0.05) / (std::min(t, r) + 0.05);
}

// Where a text's glyphs lie in a box of a frame, from that frame and the same frame drawn without
// any text: their cores, the pixels the font changed by more than 40 a channel that are, within 24
// a channel, the text's colour at its alpha over the textless frame or over any grey (so over
// whatever halo lies beneath it): where the glyphs show their colour nearly whole. And the ring of
// pixels 3 to 5 px (either way) from the nearest core: the glyphs' soft edges fading into the halo
// and, where the halo thins out, whatever else the frame shows. A text drawn at the same place and
// scale covers the same pixels whatever its colour.
struct Glyphs {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> core, ring;
  size_t cores = 0;
};

Glyphs FindGlyphs(const Image& with, const Image& without, int left, int top, int right, int bottom,
                  const uint8_t colour[3], int alpha) {
  Glyphs g;
  g.left = left, g.top = top, g.width = right - left, g.height = bottom - top;
  const size_t size = static_cast<size_t>(g.width) * g.height;
  g.core.assign(size, 0);
  g.ring.assign(size, 0);
  const double a = alpha / 255.0;
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) {
      const uint8_t *p = with.At(left + x, top + y), *q = without.At(left + x, top + y);
      bool changed = false, overFrame = true;
      double rest[3];
      for (int ch = 0; ch < 3; ++ch) {
        changed = changed || std::abs(p[ch] - q[ch]) > 40;
        rest[ch] = p[ch] - a * colour[ch];  // what shows through the text
        overFrame = overFrame && std::abs(rest[ch] - (1 - a) * q[ch]) <= 24;
      }
      const double low = std::min({rest[0], rest[1], rest[2]}), high = std::max({rest[0], rest[1], rest[2]});
      const bool overGrey = high - low <= 24 && low >= -24 && high <= (1 - a) * 255 + 24;
      g.core[static_cast<size_t>(y) * g.width + x] = changed && (overFrame || overGrey);
      g.cores += g.core[static_cast<size_t>(y) * g.width + x];
    }
  // The cores grown by n px either way (a square max filter, rows then columns).
  auto grown = [&](int n) {
    std::vector<uint8_t> rows(size, 0), out(size, 0);
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        for (int d = std::max(-n, -x); d <= n && x + d < g.width; ++d)
          rows[static_cast<size_t>(y) * g.width + x] |= g.core[static_cast<size_t>(y) * g.width + x + d];
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        for (int d = std::max(-n, -y); d <= n && y + d < g.height; ++d)
          out[static_cast<size_t>(y) * g.width + x] |= rows[static_cast<size_t>(y + d) * g.width + x];
    return out;
  };
  const std::vector<uint8_t> near = grown(2), far = grown(5);
  for (size_t i = 0; i < size; ++i) g.ring[i] = far[i] && !near[i];
  return g;
}

// A text's glyph cores in a frame against the ring around them: the ratio of their mean
// luminances (0 when fewer than 150 core pixels or none of the ring lie above `bottom`), and their
// mean colours.
struct CoreContrast {
  double ratio = 0;
  int ink[3] = {0, 0, 0}, around[3] = {0, 0, 0};
};

CoreContrast CoreRingContrast(const Image& frame, const Glyphs& g, int bottom) {
  CoreContrast result;
  double luminance[2] = {0, 0}, sum[2][3] = {{0, 0, 0}, {0, 0, 0}};
  size_t count[2] = {0, 0};
  for (int y = 0; y < std::min(g.height, bottom - g.top); ++y)
    for (int x = 0; x < g.width; ++x) {
      const size_t i = static_cast<size_t>(y) * g.width + x;
      const uint8_t* p = frame.At(g.left + x, g.top + y);
      for (const int part : {0, 1}) {
        if (!(part == 0 ? g.core[i] : g.ring[i])) continue;
        ++count[part];
        luminance[part] += Luminance(p);
        for (int ch = 0; ch < 3; ++ch) sum[part][ch] += p[ch];
      }
    }
  if (count[0] < 150 || count[1] == 0) return result;
  for (int ch = 0; ch < 3; ++ch) {
    result.ink[ch] = static_cast<int>(std::lround(sum[0][ch] / count[0]));
    result.around[ch] = static_cast<int>(std::lround(sum[1][ch] / count[1]));
  }
  const double t = luminance[0] / count[0], r = luminance[1] / count[1];
  result.ratio = (std::max(t, r) + 0.05) / (std::min(t, r) + 0.05);
  return result;
}

// The menu title cycles its colour over tiles tinted by related waves, so no backdrop keeps clear
// of it: it reads over a halo of its own, held through short stretches where the other halo would
// be a little better. Its waves repeat after 420 pi, about 1320 updates. The frames of every fourth
// update across it (frames 4 to 1324, counters 502 to 1822) show it so: its glyph cores stand at
// least 3:1 (large text) from what lies 3 to 5 px around them in 95% of the frames and never below
// 2:1. A halo of 3 px, whose colour was picked from the ink alone, left the title below 3:1 in a
// fifth of them and at 1.95:1 at worst (counter 1578): thin and soft, it let the dark tile show
// through a white halo. Where the glyphs lie comes from the first of those frames and the same
// frame drawn without any text.
TEST_F(GameRun, TheMenuTitleReadsOverItsWholeCycle) {
  // Space ends the intro in frame 2; the menu draws counter c in frame c - 498. The main window
  // (drawn over the title, and wandering across it) is made clear: its cloud a transparent pixel.
  constexpr int kEvery = 4, kFrames = 1324;
  OwnCopy();
  Script(kSkipIntro);
  const std::string cloud = dir + "/clear/cloud.png";
  ASSERT_EQ(mkdir((dir + "/clear").c_str(), 0755), 0);
  const uint8_t clear[4] = {0, 0, 0, 0};
  ASSERT_NE(stbi_write_png(cloud.c_str(), 1, 1, 4, clear, 4), 0);
  const std::string text = PackData(dir + "/text.zip", true, cloud), textless = PackData(dir + "/textless.zip", false, cloud);
  std::remove((dir + "/data.zip").c_str());
  symlink(textless.c_str(), (dir + "/data.zip").c_str());
  const std::string first = Shot(kEvery);
  ASSERT_EQ(Run(kEvery), 0);
  ASSERT_EQ(std::rename(first.c_str(), (first + ".textless").c_str()), 0);
  std::remove((dir + "/data.zip").c_str());
  symlink(text.c_str(), (dir + "/data.zip").c_str());
  shots.clear();
  for (int frame = kEvery; frame <= kFrames; frame += kEvery) Shot(frame);
  ASSERT_EQ(Run(kFrames), 0);

  // The title runs from x 250 along the top, above the window's first button (60 below its top).
  auto bottom = [](int frame) { return std::min(60, MainWindowAt(frame - 3).second + 60 - 3); };
  uint8_t colour[3];
  TitleColour(kEvery + 498, colour);
  const Image with(first), without(first + ".textless");
  ASSERT_FALSE(with.Empty() || without.Empty());
  const Glyphs title = FindGlyphs(with, without, 240, 0, 800, bottom(kEvery), colour, 200);
  ASSERT_GE(title.cores, 1000u);
  int frames = 0, at3 = 0, at45 = 0, worstFrame = 0;
  CoreContrast worst;
  worst.ratio = 100;
  for (int frame = kEvery; frame <= kFrames; frame += kEvery) {
    const Image shot(dir + "/frame" + std::to_string(frame) + ".png");
    ASSERT_FALSE(shot.Empty()) << frame;
    const CoreContrast t = CoreRingContrast(shot, title, bottom(frame));
    EXPECT_GT(t.ratio, 0) << "frame " << frame << ": too little of the title shows above the window";
    if (t.ratio <= 0) continue;
    ++frames;
    at3 += t.ratio >= 3;
    at45 += t.ratio >= 4.5;
    if (t.ratio < worst.ratio) worst = t, worstFrame = frame;
  }
  char figures[200];
  std::snprintf(figures, sizeof figures,
                "of %d frames %.1f%% at least 3:1, %.1f%% at least 4.5:1; the worst %.2f:1 (frame %d, counter %d: "
                "cores %d,%d,%d, around them %d,%d,%d)",
                frames, 100.0 * at3 / std::max(frames, 1), 100.0 * at45 / std::max(frames, 1), worst.ratio, worstFrame,
                worstFrame + 498, worst.ink[0], worst.ink[1], worst.ink[2], worst.around[0], worst.around[1],
                worst.around[2]);
  RecordProperty("figures", figures);
  EXPECT_GE(at3 * 100, frames * 95) << figures;
  EXPECT_GE(worst.ratio, 2.0) << figures;
}

// "ОЧЕРЕДНОЙ УРОВЕНЬ!" crosses the bricks' third row in green, the colour of the mushrooms: it
// reads over them at least 4.5:1 through the level's first 90 updates.
TEST_F(GameRun, TheLevelCaptionReadsOverTheBricks) {
  constexpr int kStartClick = 20, kPlay = kStartClick + 1;
  const std::vector<int> frames = {kPlay + 5, kPlay + 45, kPlay + 85};
  OwnCopy();
  Script(kSkipIntro + ClickButton(kStartClick, 50, 60, 220, 90));
  const std::string textless = TextlessZip(dir);
  for (const std::string& zip : {game_test::kBin + "/data.zip", textless}) {
    std::remove((dir + "/data.zip").c_str());
    symlink(zip.c_str(), (dir + "/data.zip").c_str());
    shots.clear();
    for (int frame : frames) Shot(frame);
    ASSERT_EQ(Run(frames.back()), 0);
    for (int frame : frames) {
      const std::string shot = dir + "/frame" + std::to_string(frame) + ".png";
      ASSERT_EQ(std::rename(shot.c_str(), (shot + (zip == textless ? ".textless" : ".text")).c_str()), 0);
    }
  }
  const uint8_t green[3] = {0, 255, 0};
  for (int frame : frames) {
    const std::string shot = dir + "/frame" + std::to_string(frame) + ".png";
    const Image with(shot + ".text"), without(shot + ".textless");
    ASSERT_FALSE(with.Empty() || without.Empty()) << frame;
    // The bricks span x 150 to 726; the caption's glyphs stand from y 200 on.
    EXPECT_GE(TextRingContrast(with, without, 150, 190, 726, 270, green, 255), 4.5) << "frame " << frame;
  }
}

TEST_F(GameRun, EachSongStartIsHeardExactlyAsXmrenderRendersIt) {
  UseData();
  // Menu music from frame 2; the level's music from the start click on. Paced at 33 ms a frame,
  // so that the wave output plays each song's first ring before the next starts.
  constexpr int kStartClick = 75;
  Script(kSkipIntro + ClickButton(kStartClick, 50, 60, 220, 90));
  const std::string recording = dir + "/music.wav";
  ASSERT_EQ(Run(kStartClick + 80, {"KVR_FRAME_MS=33", "KVR_WAVE_OUT_FILE=" + recording}), 0);
  std::vector<int16_t> heard;
  ASSERT_TRUE(xmw::ReadWav(recording, heard));
  const std::vector<int16_t> menu = Render(game_test::kBin + "/sound/menu.xm", dir + "/menu.wav");
  const std::vector<int16_t> normal = Render(game_test::kBin + "/sound/normal.xm", dir + "/normal.wav");
  ASSERT_EQ(menu.size(), 2u * 88400);
  ASSERT_EQ(normal.size(), 2u * 88400);
  ASSERT_GE(heard.size(), menu.size());
  EXPECT_TRUE(std::equal(menu.begin(), menu.end(), heard.begin())) << "menu.xm differs from its render";
  // The level's song cut the menu's short; its first ring follows somewhere after the menu's.
  EXPECT_NE(Find(heard, normal, 2 * 884), std::string::npos) << "normal.xm's first ring was not heard as rendered";
}

}  // namespace
