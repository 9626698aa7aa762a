// An X server of a test's own: Xvfb on a display number it picks itself (-displayfd), so a run
// never clashes with a desktop or another test's server. Stopped when the object goes, killed if
// it lingers; every wait is bounded, and long enough for a heavily loaded machine.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace game_test {

inline bool XvfbInstalled() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

// Polls `ready` until it holds or a minute has passed; whether it held. Another process's window or
// server comes when it comes: a test waits for it, never for a fixed time.
template <typename Ready>
bool WaitUntil(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

class XvfbDisplay {
 public:
  XvfbDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      if (fds[1] != 3) {
        dup2(fds[1], 3);
        close(fds[1]);
      }
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts clients.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fds[0], POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      char c = 0;
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') {
        name_ = ":" + number;
        break;
      }
      number += c;
    }
    close(fds[0]);
  }

  ~XvfbDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":N" once the server runs; empty when it did not start.
  const std::string& Name() const { return name_; }

  // What an X client `command` (xwininfo, xprop, ...) prints about this display; empty when it fails.
  std::string Ask(const std::string& command) const {
    std::string out;
    if (FILE* pipe = popen(("DISPLAY=" + name_ + " " + command + " 2>/dev/null").c_str(), "r")) {
      char buffer[4096];
      for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
      pclose(pipe);
    }
    return out;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The lines of `xwininfo -root -tree` that name `title`, taken over and over on a thread of its
// own from construction until Stop (for a minute at most): how the server showed that window
// while another process ran.
class WindowWatch {
 public:
  WindowWatch(const XvfbDisplay& display, const std::string& title)
      : thread_([this, &display, name = "\"" + title + "\":"] {
          WaitUntil([&] {
            const std::string windows = display.Ask("xwininfo -root -tree");
            for (size_t at = windows.find(name); at != std::string::npos; at = windows.find(name, at + 1))
              lines_.push_back(windows.substr(at, windows.find('\n', at) - at));
            return stop_.load();
          });
        }) {}
  ~WindowWatch() { Stop(); }

  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  // Ends the watch; every line taken, in order.
  std::vector<std::string> Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return lines_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::string> lines_;  // the thread's own until it is joined
  std::thread thread_;  // last: starts once the members it uses exist
};

}  // namespace game_test
