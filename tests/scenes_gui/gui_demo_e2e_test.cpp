// The GUI as a person meets it: the demo program run through the real core, plugins and GL device
// (offscreen), driven by the core's input script, seen through its screenshots and its log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

extern char** environ;

namespace {

// The demo's fixed layout: the window (100, 100)-(500, 400), its title bar from y 102 to 127, the
// button (250, 250)-(350, 290) with its caption in the middle, the close button at (476, 104).
constexpr int kButtonX = 265, kButtonY = 270;  // inside the button, left of its caption

// The list box (570, 100)-(770, 300) with twelve items: its item area starts at (572, 102); with
// the vertical bar shown the area ends at x 741 and y 298, and the bar's track (20 high) travels
// from y 126 to 227.
constexpr int kListTop = 102, kListBottom = 298, kListProbeX = 700;  // right of the item texts
constexpr int kTrackX = 755, kTrackTopY = 136, kTrackEndY = 237;
// The demo's skin: dark shades under its white texts.
constexpr uint32_t kItemNormal = 0x3C3C78, kItemHovered = 0x2A2A5A, kItemSelected = 0x16163A;
constexpr uint32_t kButtonNormal = 0x3A3A6E, kButtonHovered = 0x505090, kButtonPressed = 0xB03A00;
constexpr uint32_t kBody = 0x4B4B78, kTitleBar = 0x8A3C00;
constexpr uint32_t kTrack = kButtonNormal, kBar = 0xC8C8FA;

// The height of a list box item with the demo's font: the tallest glyph of "A" and of the item
// texts with the margin of 2 above and below (the glyph table of the kft file: x, y, width,
// height from byte 12, for the characters from 32 on).
int DemoItemHeight() {
  std::ifstream file(KVR_DEMO_FONT, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto glyphHeight = [&](char c) {
    const size_t at = 12 + 16 * size_t(static_cast<unsigned char>(c) - 32) + 12;
    if (bytes.size() < at + 4) return 0;
    int32_t height = 0;
    std::memcpy(&height, bytes.data() + at, 4);
    return int(height);
  };
  int text = 0;
  for (char c : std::string("item 0123456789")) text = std::max(text, glyphHeight(c));
  return std::max(glyphHeight('A'), text + 4);
}

struct Shot {
  int width = 0, height = 0;
  unsigned char* pixels = nullptr;
  explicit Shot(const std::string& path) {
    int channels = 0;
    pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
  }
  ~Shot() { stbi_image_free(pixels); }
  Shot(const Shot&) = delete;
  Shot& operator=(const Shot&) = delete;
  uint32_t At(int x, int y) const {
    const unsigned char* p = pixels + (y * width + x) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

// The contrast ratio of white text on the colour.
double WhiteOn(uint32_t rgb) {
  auto linear = [](uint32_t v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double l = 0.2126 * linear(rgb >> 16 & 0xFF) + 0.7152 * linear(rgb >> 8 & 0xFF) + 0.0722 * linear(rgb & 0xFF);
  return 1.05 / (l + 0.05);
}

std::string Hex(uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06X", rgb);
  return text;
}

// Within one step per channel.
::testing::AssertionResult Near(uint32_t actual, uint32_t expected) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > 1) return ::testing::AssertionFailure() << Hex(actual) << " is not " << Hex(expected);
  }
  return ::testing::AssertionSuccess();
}

class GuiDemo : public ::testing::Test {
 protected:
  GuiDemo() {
    dir_ = testing::TempDir() + "gui_demo_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(dir_.c_str(), 0755);
    // The demo takes its font from data.zip in its working directory, as the game does.
    const std::string archive = dir_ + "/data.zip";
    std::remove(archive.c_str());
    EXPECT_EQ(symlink(KVR_DATA_ZIP, archive.c_str()), 0);
  }

  // Runs the demo for `frames` frames with the script lines and screenshots of the given frames;
  // its exit status.
  int Run(int frames, const std::vector<std::string>& script, const std::vector<int>& shots) {
    std::ofstream(dir_ + "/script.txt") << [&] {
      std::string text;
      for (const std::string& line : script) text += line + "\n";
      return text;
    }();
    std::string screenshots;
    for (int frame : shots) {
      const std::string path = Path(frame);
      std::remove(path.c_str());
      screenshots += (screenshots.empty() ? "" : ",") + std::to_string(frame) + ":" + path;
    }
    std::remove((dir_ + "/guidemo.log").c_str());
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "KVR_FRAME_MS=0",
                                    "KVR_FRAMES=" + std::to_string(frames), "KVR_SCRIPT=" + dir_ + "/script.txt",
                                    "KVR_SCREENSHOT=" + screenshots};
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable = *entry;
      if (variable.rfind("KVR_", 0) != 0 && variable.rfind("SDL_", 0) != 0) env.push_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(126);
      char* argv[] = {const_cast<char*>(KVR_GUIDEMO), nullptr};
      execve(KVR_GUIDEMO, argv, envp.data());
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Path(int frame) const { return dir_ + "/frame" + std::to_string(frame) + ".png"; }

  // How many log lines contain the text.
  int LogLines(const std::string& text) const {
    std::ifstream log(dir_ + "/guidemo.log");
    int count = 0;
    for (std::string line; std::getline(log, line);) count += line.find(text) != std::string::npos;
    return count;
  }

 private:
  std::string dir_;
};

}  // namespace

TEST_F(GuiDemo, TheButtonShowsHoverPressAndReleaseAndClicksOnce) {
  ASSERT_EQ(Run(5, {"2 mouse 300 270", "3 button 1 down", "4 button 1 up", "5 mouse 600 500"}, {1, 2, 3, 4, 5}), 0);
  const uint32_t expected[] = {kButtonNormal, kButtonHovered, kButtonPressed, kButtonNormal, kButtonNormal};
  const char* const steps[] = {"normal", "hovered", "pressed", "released", "left"};
  for (int frame = 1; frame <= 5; ++frame) {
    Shot shot(Path(frame));
    ASSERT_NE(shot.pixels, nullptr) << Path(frame);
    EXPECT_TRUE(Near(shot.At(kButtonX, kButtonY), expected[frame - 1])) << steps[frame - 1];
    // Its white caption reads in every state.
    EXPECT_GE(WhiteOn(shot.At(kButtonX, kButtonY)), 4.5) << steps[frame - 1];
  }
  EXPECT_EQ(LogLines("clicked btn_ok"), 1);
}

TEST_F(GuiDemo, TheTitleBarDragsTheWindowAndTheCloseButtonHidesIt) {
  ASSERT_EQ(Run(8,
                {"2 mouse 200 110", "3 button 1 down", "4 mouse 260 150", "5 button 1 up",  // drag by (60, 40)
                 "6 mouse 546 154", "7 button 1 down", "8 button 1 up"},                    // its close button
                {1, 5, 7, 8}),
            0);
  Shot before(Path(1)), moved(Path(5)), closing(Path(7)), closed(Path(8));
  ASSERT_NE(before.pixels, nullptr);
  ASSERT_NE(moved.pixels, nullptr);
  ASSERT_NE(closing.pixels, nullptr);
  ASSERT_NE(closed.pixels, nullptr);
  const uint32_t background = before.At(790, 590), body = kBody;
  EXPECT_TRUE(Near(before.At(120, 300), body));
  // The white caption reads on the title bar (right of the caption, left of the close button).
  EXPECT_TRUE(Near(before.At(440, 114), kTitleBar));
  EXPECT_GE(WhiteOn(before.At(440, 114)), 4.5);
  EXPECT_TRUE(Near(before.At(530, 420), background));
  // Moved to (160, 140)-(560, 440): its old left strip is background, the new corner is body.
  EXPECT_TRUE(Near(moved.At(120, 300), background));
  EXPECT_TRUE(Near(moved.At(530, 420), body));
  EXPECT_TRUE(Near(moved.At(kButtonX + 60, kButtonY + 40), kButtonNormal));
  // The click on the close button takes the window away at the GUI update that follows it (the
  // demo updates its input first, then the GUI, in the same frame).
  EXPECT_TRUE(Near(closing.At(300, 300), body));
  for (int y = 150; y < 440; y += 20)
    for (int x = 170; x < 560; x += 20) ASSERT_TRUE(Near(closed.At(x, y), background)) << x << "," << y;
  EXPECT_EQ(LogLines("clicked btn_ok"), 0);
}

TEST_F(GuiDemo, TheListBoxHighlightsSelectsStepsAndScrolls) {
  const int h = DemoItemHeight();
  ASSERT_GT(h, 16) << "twelve items must overflow the 196-pixel area";
  // Item n (from 1) spans y from top + (n - 1) h + 2 to top + n h, scrolled up by scrollY.
  auto rowY = [h](int n, int scrollY) { return kListTop - scrollY + (n - 1) * h + 2 + (h - 2) / 2; };
  const int endScroll = 12 * h - (kListBottom - kListTop);  // End: the content less the area
  ASSERT_EQ(Run(10,
                {"2 mouse " + std::to_string(kListProbeX) + " " + std::to_string(rowY(3, 0)),  // over item 3
                 "3 mouse " + std::to_string(kListProbeX) + " " + std::to_string(rowY(2, 0)),  // item 2
                 "3 button 1 down", "4 button 1 up",  // a click: the focus and the selection
                 "5 key 208 down", "6 key 208 up",    // Down
                 "7 key 207 down", "8 key 207 up",    // End
                 "9 wheel 1"},                         // one notch up
                {1, 2, 4, 5, 7, 9}),
            0);
  Shot first(Path(1)), hovered(Path(2)), clicked(Path(4)), down(Path(5)), end(Path(7)), wheel(Path(9));
  for (const Shot* shot : {&first, &hovered, &clicked, &down, &end, &wheel}) ASSERT_NE(shot->pixels, nullptr);
  EXPECT_TRUE(Near(first.At(kListProbeX, rowY(3, 0)), kItemNormal));
  EXPECT_TRUE(Near(hovered.At(kListProbeX, rowY(3, 0)), kItemHovered)) << "hovered";
  EXPECT_TRUE(Near(clicked.At(kListProbeX, rowY(2, 0)), kItemSelected)) << "clicked";
  EXPECT_TRUE(Near(clicked.At(kListProbeX, rowY(3, 0)), kItemNormal));
  EXPECT_TRUE(Near(down.At(kListProbeX, rowY(3, 0)), kItemSelected)) << "down";
  EXPECT_TRUE(Near(down.At(kListProbeX, rowY(2, 0)), kItemNormal));
  EXPECT_TRUE(Near(down.At(kTrackX, kTrackTopY), kTrack)) << "the track at the start";
  // End: item 12 is the bottom row, selected, and the track stands at the end of its travel.
  EXPECT_TRUE(Near(end.At(kListProbeX, rowY(12, endScroll)), kItemSelected)) << "end";
  EXPECT_TRUE(Near(end.At(kListProbeX, rowY(11, endScroll)), kItemNormal));
  EXPECT_TRUE(Near(end.At(kTrackX, kTrackEndY), kTrack)) << "the track at the end";
  EXPECT_TRUE(Near(end.At(kTrackX, kTrackTopY), kBar));
  EXPECT_TRUE(Near(wheel.At(kListProbeX, rowY(11, endScroll)), kItemSelected)) << "wheel";
  EXPECT_TRUE(Near(wheel.At(kListProbeX, rowY(12, endScroll)), kItemNormal));
  // The items' white texts read in every state.
  for (uint32_t item : {first.At(kListProbeX, rowY(3, 0)), hovered.At(kListProbeX, rowY(3, 0)),
                        clicked.At(kListProbeX, rowY(2, 0))})
    EXPECT_GE(WhiteOn(item), 4.5) << Hex(item);
  // The texts are written in the rows (white glyphs on the item colour, left of the probe).
  int textPixels = 0;
  for (int y = kListTop + 2; y < kListTop + h; ++y)
    for (int x = 576; x < kListProbeX - 20; ++x) textPixels += !Near(first.At(x, y), kItemNormal);
  EXPECT_GT(textPixels, 20) << "item 1's text";
}
