// Runs the real game executable headless in a working folder of its own: the data it finds there
// (links to the built data set, or variants a test writes), a KVR_SCRIPT of input, screenshots,
// the log and the audio recordings it leaves. A run may take as long as the machine's load makes
// it, but one that stops making progress is killed and fails.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <stb/stb_image.h>

extern char** environ;

namespace game_test {

const std::string kBin = KVR_BIN_DIR;
const std::string kFlatData = KVR_FLAT_DATA_DIR;
const std::string kGame = GAME_EXECUTABLE;

inline std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

// A screenshot as RGBA; empty when it was not written.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  explicit Image(const std::string& path) {
    int channels = 0;
    if (uint8_t* data = stbi_load(path.c_str(), &width, &height, &channels, 4)) {
      pixels.assign(data, data + static_cast<size_t>(width) * height * 4);
      stbi_image_free(data);
    }
  }
  bool Empty() const { return pixels.empty(); }
  const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
  bool Near(int x, int y, int r, int g, int b, int tolerance = 3) const {
    const uint8_t* p = At(x, y);
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
  }
  std::string Describe(int x, int y) const {
    const uint8_t* p = At(x, y);
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ") at (" +
           std::to_string(x) + ", " + std::to_string(y) + ")";
  }
};

class GameRun : public testing::Test {
 protected:
  GameRun() {
    dir = testing::TempDir() + "game_e2e_" + testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "/sound'").c_str());
  }

  // The player's copy of the game: its executable beside the engine in this folder, so that the
  // data it finds is the folder's own, and what a test leaves out is missing rather than found
  // beside the build's executable.
  void OwnCopy() {
    executable = dir + kGame.substr(kGame.rfind('/'));
    std::system(("cp '" + kGame + "' '" + executable + "'").c_str());
    for (const char* library : {"libCore.so", "libKVR_Renderer.so", "libKVR_Input.so", "libKVR_FileFormats.so",
                                "libKVR_Scenes.so"})
      symlink((kBin + "/" + library).c_str(), (dir + "/" + library).c_str());
  }

  // The data the player's copy has: the flat-colour data.zip (so probe pixels follow from the
  // drawing formulas) and every sound file but those named in `withoutSounds`.
  void UseData(const std::string& zip = kFlatData + "/data.zip", const std::vector<std::string>& withoutSounds = {}) {
    OwnCopy();
    symlink(zip.c_str(), (dir + "/data.zip").c_str());
    for (const char* name : {"menu.xm", "normal.xm", "paranoy.xm", "psix.wav", "uu.wav", "bil.wav", "collide.wav"}) {
      bool skip = false;
      for (const std::string& without : withoutSounds) skip = skip || without == name;
      if (!skip) symlink((kBin + "/sound/" + name).c_str(), (dir + "/sound/" + name).c_str());
    }
  }

  void Script(const std::string& lines) { WriteFile(dir + "/script.txt", lines); }

  // The last frame done as the progress file tells it; -1 before the game wrote one.
  static long FrameDone(const std::string& progress) {
    const std::string text = ReadFile(progress);
    if (text.empty() || text[0] < '0' || text[0] > '9') return -1;
    return std::strtol(text.c_str(), nullptr, 10);
  }

  // Runs the game for `frames` frames; its exit status (128 + signal when killed) and, in peakRssKb,
  // its peak resident memory. On a loaded machine the game's one drawing thread gets a small share,
  // so no total time is set: the game reports each frame done (KVR_PROGRESS_FILE), and a run whose
  // frame count stands still for `stallSeconds` is killed and fails, naming the last frame reached
  // (also kept in `hang`).
  int Run(int frames, const std::vector<std::string>& extra = {}, int stallSeconds = 120) {
    const std::string progress = dir + "/progress.txt";
    std::remove(progress.c_str());
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "KVR_MSGBOX=no",
                                    "KVR_FRAME_MS=0", "KVR_TICK_MS=33", "KVR_GLOW_SEED=1",
                                    "KVR_FRAMES=" + std::to_string(frames), "KVR_PROGRESS_FILE=" + progress};
    if (access((dir + "/script.txt").c_str(), F_OK) == 0) env.push_back("KVR_SCRIPT=" + dir + "/script.txt");
    if (!shots.empty()) env.push_back("KVR_SCREENSHOT=" + shots);
    // A variable given in `extra` replaces the default of the same name; a bare name ("DISPLAY")
    // leaves the variable unset.
    std::vector<std::string> unset;
    for (const std::string& entry : extra) {
      const bool bare = entry.find('=') == std::string::npos;
      const std::string name = bare ? entry + "=" : entry.substr(0, entry.find('=') + 1);
      env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                env.end());
      if (bare)
        unset.push_back(name);
      else
        env.push_back(entry);
    }
    // The rest of the test's environment, but none of its KVR_ and SDL_ switches and nothing set above.
    for (char** entry = environ; *entry; ++entry) {
      const std::string variable = *entry, name = variable.substr(0, variable.find('=') + 1);
      const auto named = [&](const std::string& e) { return e.rfind(name, 0) == 0; };
      const bool set = std::any_of(env.begin(), env.end(), named) || std::any_of(unset.begin(), unset.end(), named);
      if (!set && name.rfind("KVR_", 0) != 0 && name.rfind("SDL_", 0) != 0) env.push_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
      // Killed with the test, also when the test itself is killed.
      if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(124);
      if (chdir(WorkingFolder().c_str()) != 0) _exit(126);
      std::freopen((dir + "/stderr.txt").c_str(), "w", stderr);
      if (fileSizeLimit > 0) {
        // A real limit, with SIGXFSZ as a player's shell leaves it (an ignored signal would be
        // inherited from the test's own starter).
        const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
        if (signal(SIGXFSZ, SIG_DFL) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
      }
      char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
      execve(executable.c_str(), argv, envp.data());
      _exit(127);
    }
    hang.clear();
    lastFrame = -1;
    auto lastMove = std::chrono::steady_clock::now();
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, WNOHANG, &usage) == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (const long frame = FrameDone(progress); frame != lastFrame) {
        lastFrame = frame;
        lastMove = now;
        if (onProgress) onProgress(child, frame);
      } else if (now - lastMove > std::chrono::seconds(stallSeconds)) {
        // SIGKILL ends a stopped process too; waiting reaps it.
        kill(child, SIGKILL);
        wait4(child, &status, 0, &usage);
        hang = "the game made no progress for " + std::to_string(stallSeconds) + " s " +
               (lastFrame > 0 ? "after frame " + std::to_string(lastFrame) : std::string("before its first frame"));
        ADD_FAILURE() << hang;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    peakRssKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Asks for a screenshot after frame `frame`'s draw; the path to read it from.
  std::string Shot(int frame) {
    const std::string path = dir + "/frame" + std::to_string(frame) + ".png";
    shots += (shots.empty() ? "" : ",") + std::to_string(frame) + ":" + path;
    return path;
  }

  // Where the game runs (and leaves its log): the test's folder unless `workingFolder` is set.
  const std::string& WorkingFolder() const { return workingFolder.empty() ? dir : workingFolder; }
  std::string Log() { return ReadFile(WorkingFolder() + "/kvr.log"); }
  std::string Stderr() { return ReadFile(dir + "/stderr.txt"); }

  std::string dir;
  std::string executable = kGame;
  std::string workingFolder;
  std::string shots;
  long fileSizeLimit = 0;  // bytes: no file the game writes grows past it (ulimit -f); 0 for none
  long peakRssKb = 0;      // the last run's peak resident memory
  long lastFrame = -1;     // the last frame the last run reported done (-1: none)
  std::string hang;        // why the last run was killed for making no progress; empty if it was not
  std::function<void(pid_t child, long frame)> onProgress;  // called whenever the frame count moves
};

// The menu window's top left as the player sees it before the events of the k-th menu update
// (k = 0 is the first update after the menu was entered): it starts at (350, 0) and every update
// moves it by (trunc(2 cos(c/60)), trunc(1.5 sin(c/70))), c counting on from 501.
inline std::pair<int, int> MainWindowAt(int k) {
  int x = 350, y = 0;
  for (int c = 501; c < 501 + k; ++c) {
    x += static_cast<int>(2.0 * std::cos(c / 60.0));
    y += static_cast<int>(1.5 * std::sin(c / 70.0));
  }
  return {x, y};
}

// Script lines that click at (x, y) in frame `frame`: move, press, release one frame later.
inline std::string ClickAt(int frame, int x, int y) {
  return std::to_string(frame) + " mouse " + std::to_string(x) + " " + std::to_string(y) + "\n" +
         std::to_string(frame) + " button 1 down\n" + std::to_string(frame + 1) + " button 1 up\n";
}

}  // namespace game_test
