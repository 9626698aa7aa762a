// The question box as a player on an X desktop meets it: SDL's own X11 box (no zenity) under a
// window manager on an Xvfb server of the test's own, its screenshot read back. The Cyrillic
// body is drawn as its 16 characters, also when the environment names no UTF-8 locale.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <cstdlib>
#include <unordered_map>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "../game/xvfb_display.h"

namespace {

// "На поЛныЙ m0ниk?" and "Как ПопРЁм?" in Windows-1251, as the game asks its question.
const char kQuestion[] = "\xCD\xE0 \xEF\xEE\xCB\xED\xFB\xC9 m0\xED\xE8k?";
const char kCaption[] = "\xCA\xE0\xEA \xCF\xEE\xEF\xD0\xA8\xEC?";

pid_t Spawn(const std::string& display, void (*body)()) {
  const pid_t child = fork();
  if (child == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    body();
    _exit(0);
  }
  return child;
}

// Starts `body` on the display again once the last one has ended: on a loaded machine a client
// now and then fails to connect and exits, and the test would wait for what it never shows.
void KeepRunning(pid_t& child, const std::string& display, void (*body)()) {
  if (child > 0 && waitpid(child, nullptr, WNOHANG) == 0) return;
  child = Spawn(display, body);
}

void Stop(pid_t child) {
  if (child <= 0) return;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// Waits until the window manager manages windows: it frames a probe window mapped after it
// started. A window mapped while openbox is still starting can wait unmanaged and undrawn until
// the next event reaches the manager, so each poll also sends it one (a root property change).
// The manager or the probe that ended (a client that could not connect) is started again.
bool ManagerIsUp(const game_test::XvfbDisplay& display, pid_t& manager) {
  pid_t probe = -1;
  const bool up = game_test::WaitUntil([&] {
    KeepRunning(manager, display.Name(), [] { execlp("openbox", "openbox", nullptr); });
    KeepRunning(probe, display.Name(), [] {
      execlp("xmessage", "xmessage", "-title", "kvr_manager_probe", "probe", nullptr);
    });
    display.Ask("xprop -root -f KVR_MANAGER_NUDGE 8s -set KVR_MANAGER_NUDGE 1");
    return display.Ask("xprop -name kvr_manager_probe WM_STATE").find("window state: Normal") != std::string::npos;
  });
  Stop(probe);
  return up;
}

struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

Shot Grab(const std::string& display, const std::string& path) {
  Shot shot;
  const std::string command = std::string(KVR_PYTHON3) + " -c \"from PIL import ImageGrab; ImageGrab.grab(xdisplay='" + display +
                              "').convert('RGB').save('" + path + "')\" 2>/dev/null";
  if (std::system(command.c_str()) != 0) return shot;
  int channels = 0;
  if (uint8_t* data = stbi_load(path.c_str(), &shot.width, &shot.height, &channels, 3)) {
    shot.rgb.assign(data, data + static_cast<size_t>(shot.width) * shot.height * 3);
    stbi_image_free(data);
  }
  return shot;
}

// The box's content: the most common colour of the screen that is not the black root window.
struct Content {
  int left, top, right, bottom;
  int background;  // packed rgb
};

int Pack(const uint8_t* p) { return p[0] << 16 | p[1] << 8 | p[2]; }

bool FindContent(const Shot& s, Content* c) {
  std::unordered_map<int, int> counts;
  for (int y = 0; y < s.height; y += 2)
    for (int x = 0; x < s.width; x += 2)
      if (Pack(s.At(x, y)) != 0) ++counts[Pack(s.At(x, y))];
  if (counts.empty()) return false;
  int best = 0, most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) best = colour, most = n;
  *c = {s.width, s.height, 0, 0, best};
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (Pack(s.At(x, y)) == best)
        c->left = std::min(c->left, x), c->top = std::min(c->top, y), c->right = std::max(c->right, x),
        c->bottom = std::max(c->bottom, y);
  return most > 500;
}

// How many character cells the body's ink spans, measured in the cells of the "Yes" button's
// caption; -1 when the shot shows no box with text above its buttons. Text pixels are grey and
// much lighter than the content's background; rows of them form bands, the body first and the
// buttons' captions last.
double BodyCharacters(const Shot& shot) {
  Content content{};
  if (shot.rgb.empty() || !FindContent(shot, &content)) return -1;
  const int bg = content.background >> 16;
  auto text = [&](int x, int y) {
    const uint8_t* p = shot.At(x, y);
    return p[0] > bg + 90 && std::abs(p[0] - p[1]) < 24 && std::abs(p[1] - p[2]) < 24;
  };
  std::vector<std::pair<int, int>> bands;  // first and last row
  for (int y = content.top; y <= content.bottom; ++y) {
    bool any = false;
    for (int x = content.left; x <= content.right && !any; ++x) any = text(x, y);
    if (any && (bands.empty() || bands.back().second != y - 1)) bands.push_back({y, y});
    if (any) bands.back().second = y;
  }
  if (bands.size() < 2) return -1;
  auto columns = [&](std::pair<int, int> band) {
    std::vector<int> xs;
    for (int x = content.left; x <= content.right; ++x)
      for (int y = band.first; y <= band.second; ++y)
        if (text(x, y)) {
          xs.push_back(x);
          break;
        }
    return xs;
  };
  const std::vector<int> body = columns(bands.front()), buttons = columns(bands.back());
  // "Yes": the first run of the buttons' ink, up to a gap wider than a character.
  size_t yesEnd = 0;
  while (yesEnd + 1 < buttons.size() && buttons[yesEnd + 1] - buttons[yesEnd] < 12) ++yesEnd;
  const double cell = (buttons[yesEnd] - buttons[0] + 2) / 3.0;
  return (body.back() - body.front() + 2) / cell;
}

TEST(MessageBoxOnX, TheCyrillicQuestionIsDrawnAsItsCharacters) {
  if (!game_test::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed";
  if (std::system("command -v openbox >/dev/null 2>&1") != 0) GTEST_SKIP() << "openbox is not installed";
  if (std::system("command -v xprop xmessage >/dev/null 2>&1") != 0) GTEST_SKIP() << "x11-utils are not installed";
  const game_test::XvfbDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
  pid_t manager = -1;
  if (!ManagerIsUp(display, manager)) {
    Stop(manager);
    FAIL() << "openbox did not manage a window";
  }
  pid_t box = -1;
  const std::string path = testing::TempDir() + "message_box_x11_" + std::to_string(getpid()) + ".png";
  // Shots until one shows the box painted (the window may be mapped before its text is drawn).
  double characters = -1;
  game_test::WaitUntil([&] {
    KeepRunning(box, display.Name(), [] {  // a desktop session without a UTF-8 locale
      for (const char* name : {"LANG", "LC_ALL", "LC_CTYPE", "KVR_MSGBOX", "WAYLAND_DISPLAY"}) unsetenv(name);
      setenv("SDL_VIDEODRIVER", "x11", 1);
      MessageBoxA(nullptr, kQuestion, kCaption, MB_YESNO | MB_ICONQUESTION);
    });
    characters = BodyCharacters(Grab(display.Name(), path));
    return std::abs(characters - 16) <= 2;
  });
  Stop(box);
  Stop(manager);
  ASSERT_GE(characters, 0) << "no box with a body above its buttons: " << path;
  EXPECT_NEAR(characters, 16, 2) << "the body is not drawn as its 16 characters: " << path;
}

}  // namespace
