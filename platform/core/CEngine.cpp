/*
 * Implements the engine as one process-wide object whose lifetime follows its reference count and
 * three flags. initialized_ is set only at the end of a fully successful Initialize, ran_ once Run
 * starts, and quit_ ends the frame loop after the frame in progress. Initialize checks its
 * arguments before touching SDL, and every later failure unwinds through Shutdown, so a failed
 * call leaves nothing open. Run paces frames against a steady clock, feeds input before the game's
 * update and draw, and ends with the destroy callback and Shutdown.
 */
#include "CEngine.h"

#include <SDL.h>
#include <dlfcn.h>
#include <kvr_win32_host.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "CEvent.h"
#include "IInputFeed.h"
#include "cp1251.h"
#include "layer_hooks.h"
#include "log_text.h"

namespace {

// The one engine of the process; Release clears it when the count reaches zero, so a later Get
// builds a fresh engine.
CEngine* g_engine = nullptr;

// A fixed-size framed window: WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX.
constexpr LONG kWindowStyle = 0x00CA0000;
// Largest accepted window width or height; Initialize refuses any side above this, or a side of
// zero.
constexpr uint32_t kMaxWindowSide = 16384;

// Finds the folder of the module holding this code by asking dladdr about one of its own
// functions. For example, "/opt/game/libcore.so" gives "/opt/game". It falls back to "." when the
// lookup fails or the path has no slash.
std::string CoreFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&CoreFolder), &info) || !info.dli_fname) return ".";
  const std::string path = info.dli_fname;
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

// The first call creates the engine with a count of 1; every later call adds a reference to the
// same object, so each Get needs its own Release.
CEngine* CEngine::Get() {
  if (g_engine)
    g_engine->AddRef();
  else
    g_engine = new CEngine;
  return g_engine;
}

// fileSystem_, core_ and host_ receive pointers to members declared before them (logger_,
// fileSystem_, dispatcher_, core_), so every pointee already exists when the pointer is taken.
CEngine::CEngine()
    : fileSystem_(&logger_), core_(&logger_, &fileSystem_), host_(&logger_, &fileSystem_, &dispatcher_, &core_) {
  // Past a file size limit (ulimit -f) a write then fails with EFBIG instead of SIGXFSZ killing
  // the process: the log, a screenshot or a recording reports the failure, and a screenshot or a
  // recording removes what it cut. A handler the program set itself is kept.
  struct sigaction current {};
  // Only a plain default disposition is replaced; an SA_SIGINFO handler, an installed handler or
  // SIG_IGN is left as it is.
  if (sigaction(SIGXFSZ, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL)
    signal(SIGXFSZ, SIG_IGN);
  // core_ is built before host_ yet must reach it, so the link is made once both exist.
  core_.SetHost(&host_);
}

// Every step of Shutdown checks and clears its own pointer or flag, so reaching it here after Run
// or a failed Initialize does not free anything twice.
CEngine::~CEngine() { Shutdown(); }

HRESULT CEngine::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  // The file system, for a program that checks its data before it asks for resources.
  if (iid == IID_IFileSystem) return fileSystem_.QueryInterface(iid, out);
  // Only IUnknown and the file system are answered; the engine's own interface is returned under
  // IID_IUnknown.
  if (iid != IID_IUnknown) return E_NOINTERFACE;
  *out = static_cast<IEngine*>(this);
  AddRef();
  return S_OK;
}

ULONG CEngine::AddRef() { return static_cast<ULONG>(__atomic_add_fetch(&refCount_, 1, __ATOMIC_SEQ_CST)); }

ULONG CEngine::Release() {
  const int32_t count = __atomic_sub_fetch(&refCount_, 1, __ATOMIC_SEQ_CST);
  if (count == 0) {
    // The global is cleared before deletion so that Get never hands out a freed engine.
    if (g_engine == this) g_engine = nullptr;
    delete this;
  }
  return static_cast<ULONG>(count);
}

HRESULT CEngine::Initialize(int32_t, const char* title, RenderSettings settings, int32_t updatePeriodMs,
                            const char* logName, int32_t) {
  // initialized_ is set only on full success, so a failed Initialize may be called again; any call
  // once Run has started is refused.
  if (initialized_ || ran_) {
    logger_.Warning("Core: Initialize called twice; refused.");
    return E_FAIL;
  }
  // A null or empty log name selects "kvr.log".
  const std::string logPath = logName && *logName ? logName : "kvr.log";
  // A log path that is too long or cannot be opened is not fatal: Initialize warns and carries on.
  if (logPath.size() >= CFileSystem::kMaxPath || !logger_.OpenFile(logPath))
    logger_.Warning(
        ("Core: cannot create the log file \"" + logPath.substr(0, 200) + "\"; logging to stderr only.").c_str());
  options_ = ReadHeadlessOptions(&logger_);

  periodMs_ = updatePeriodMs;
  // The accepted range is 0 to 10000 ms, and 0 means Run never sleeps. For example, -5 becomes 33.
  if (periodMs_ < 0 || periodMs_ > 10000) {
    logger_.Warning(
        ("Core: update period " + std::to_string(updatePeriodMs) + " ms out of range; 33 ms used.").c_str());
    periodMs_ = 33;
  }
  // A non-negative frameMs from the headless options wins over both the game's value and the 33 ms
  // fallback.
  if (options_.frameMs >= 0) periodMs_ = options_.frameMs;

  // Sizes are checked before SDL starts, so a refusal leaves nothing to undo.
  if (settings.width == 0 || settings.height == 0 || settings.width > kMaxWindowSide ||
      settings.height > kMaxWindowSide) {
    logger_.Write(
        ("Core: window size " + std::to_string(settings.width) + "x" + std::to_string(settings.height) + " refused.")
            .c_str(),
        LOG_FATAL);
    return E_FAIL;
  }
  settings_ = settings;

  // Unless a video driver is named, SDL falls back to its offscreen driver when it reaches no
  // display, and the program would run with no window anyone sees until it is killed. A run
  // without a display names the driver.
  const char* namedDriver = std::getenv("SDL_VIDEODRIVER");
  const bool driverNamed = namedDriver && *namedDriver;  // SDL takes an empty name for none
  const auto noDisplay = [this](const char* why) {
    logger_.Write(
        (std::string("Core: no display (") + why + "); to run without one, set SDL_VIDEODRIVER=offscreen.").c_str(),
        LOG_FATAL);
  };
  if (!driverNamed && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    noDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return E_FAIL;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    logger_.BeginEntry("Core: SDL video could not be initialised.", LOG_FATAL);
    logger_.AddLine((std::string("description: ") + SDL_GetError()).c_str());
    logger_.EndEntry();
    return E_FAIL;
  }
  sdlStarted_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  // SDL chose an offscreen or dummy driver on its own, which means no display was reached;
  // Shutdown undoes the SDL start made just above.
  if (!driverNamed && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    noDisplay("none reachable at DISPLAY or WAYLAND_DISPLAY");
    Shutdown();
    return E_FAIL;
  }
  const std::string caption = Cp1251ToUtf8(title ? title : "");
  Uint32 flags = SDL_WINDOW_OPENGL;
  // Only a fullScreen value of exactly 1 selects full screen; every other value opens a window.
  if (settings.fullScreen == 1) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Full screen is asked of the window manager; without one nobody answers, and the window kept
  // its size while SDL took it for the display's (the picture, scaled to the display, was cropped).
  // Made as large as the display from the start, it covers the display either way.
  SDL_Rect area{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(settings.width),
                static_cast<int>(settings.height)};
  SDL_Rect display{};
  // If display 0's bounds cannot be read, or are empty, the window keeps the requested size.
  if (settings.fullScreen == 1 && SDL_GetDisplayBounds(0, &display) == 0 && display.w > 0 && display.h > 0)
    area = display;
  auto createWindow = [&] { return SDL_CreateWindow(caption.c_str(), area.x, area.y, area.w, area.h, flags); };
  KvrPrepareDeviceWindow();
  window_ = createWindow();
  if (!window_) {
    // A display without those buffers: SDL's defaults, and the renderer draws into textures.
    SDL_GL_ResetAttributes();
    window_ = createWindow();
  }
  if (!window_) {
    logger_.BeginEntry("Core: the window could not be created.", LOG_FATAL);
    logger_.AddLine((std::string("description: ") + SDL_GetError()).c_str());
    logger_.EndEntry();
    Shutdown();
    return E_FAIL;
  }
  // The handle is made after the window exists and is what the plugins and the layer functions
  // receive.
  windowHandle_ = KvrCreateWindowHandle(window_, kWindowStyle);

  // Plugins come from the pluginDir option when it is set, otherwise from this module's own
  // folder.
  const std::string folder = options_.pluginDir.empty() ? CoreFolder() : options_.pluginDir;
  HRESULT result = host_.Load(folder);
  // Plugins are started only if loading succeeded; either failure unwinds through Shutdown and
  // returns the host's own result.
  if (SUCCEEDED(result)) result = host_.Start(windowHandle_, settings_);
  if (FAILED(result)) {
    Shutdown();
    return result;
  }
  // With no input plugin, no feed is taken and no warning is given. The feed reference taken here
  // is held until Shutdown releases it.
  if (ICommonPlugin* input = host_.Find(PLUGIN_KIND_INPUT)) {
    void* feed = nullptr;
    if (SUCCEEDED(input->QueryInterface(IID_IInputFeed, &feed)) && feed) {
      feed_ = static_cast<IInputFeed*>(feed);
      // The view size is the back-buffer size, the same space into which PumpInput scales mouse
      // positions.
      feed_->SetViewSize(static_cast<int32_t>(settings.width), static_cast<int32_t>(settings.height));
    } else {
      logger_.Warning("Core: the input plugin takes no input feed; keyboard and mouse are not delivered.");
    }
  }
  initialized_ = true;
  return S_OK;
}

// A slot with no callback is skipped.
void CEngine::Call(EngineCallback id) {
  if (callbacks_[id]) callbacks_[id]();
}

// Without a feed, all window and scripted input is dropped.
void CEngine::Feed(int type, int32_t code, int32_t x, int32_t y, bool down, bool positioned) {
  if (!feed_) return;
  InputRecord record{static_cast<InputRecord::Type>(type), code, x, y, down, positioned};
  feed_->Feed(record);
}

void CEngine::PumpInput(uint32_t frame, size_t* nextCommand) {
  int windowWidth = 0, windowHeight = 0;
  SDL_GetWindowSize(window_, &windowWidth, &windowHeight);
  // Positions reach the plugins in back-buffer pixels, also when the window has another size.
  auto scaleX = [&](int x) {
    // The widening to 64 bits keeps x*width from overflowing. For example, with a back buffer 800
    // wide in a 1600-wide window, x=400 becomes 400*800/1600 = 200.
    return windowWidth > 0 ? static_cast<int32_t>(int64_t(x) * settings_.width / windowWidth) : x;
  };
  auto scaleY = [&](int y) {
    return windowHeight > 0 ? static_cast<int32_t>(int64_t(y) * settings_.height / windowHeight) : y;
  };

  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      // The loop ends only after the current frame has finished.
      case SDL_QUIT: quit_ = true; break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          const bool lost = event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
          // Only losing focus goes to the input plugin; in full screen, both losing and regaining
          // focus go to the layer's window-lost hook when the layer offers it.
          if (lost) Feed(InputRecord::FocusLost, 0, 0, 0, false, false);
          if (settings_.fullScreen == 1)
            if (auto setLost = reinterpret_cast<SetWindowLostFunc>(FindLayerFunction("KvrD3D9SetWindowLost")))
              setLost(windowHandle_, lost ? TRUE : FALSE);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Auto-repeat events are dropped, so each physical press reaches the plugin as one down
        // and one up, carrying the SDL scancode.
        if (!event.key.repeat)
          Feed(InputRecord::ScanKey, event.key.keysym.scancode, 0, 0, event.type == SDL_KEYDOWN, false);
        break;
      case SDL_MOUSEMOTION:
        Feed(InputRecord::MouseMove, 0, scaleX(event.motion.x), scaleY(event.motion.y), false, false);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Real button records carry a position (positioned = true); scripted buttons carry none.
        Feed(InputRecord::Button, event.button.button, scaleX(event.button.x), scaleY(event.button.y),
             event.type == SDL_MOUSEBUTTONDOWN, true);
        break;
      case SDL_MOUSEWHEEL: {
        // A flipped wheel is negated so that a given notch sign always means the same physical
        // direction; a purely horizontal scroll gives 0 and is not fed.
        const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches) Feed(InputRecord::Wheel, notches, 0, 0, false, false);
        break;
      }
      default: break;
    }
  }

  // The cursor stops at the first command whose frame lies ahead, so commands must be listed in
  // frame order.
  for (; *nextCommand < options_.script.size() && options_.script[*nextCommand].frame <= frame; ++*nextCommand) {
    const ScriptCommand& command = options_.script[*nextCommand];
    // Commands for past frames are passed over, not replayed late. A frame-0 command is skipped at
    // frame 1, and a command listed after one with a later frame is reached only at that frame and
    // skipped then.
    if (command.frame < frame) continue;
    switch (command.type) {
      // Scripted keys go out as Key records with the script's code, while window keys go out as
      // ScanKey records.
      case ScriptCommand::Key: Feed(InputRecord::Key, command.a, 0, 0, command.down, false); break;
      case ScriptCommand::Mouse: Feed(InputRecord::MouseMove, 0, command.a, command.b, false, false); break;
      case ScriptCommand::Button: Feed(InputRecord::Button, command.a, 0, 0, command.down, false); break;
      case ScriptCommand::Wheel: Feed(InputRecord::Wheel, command.a, 0, 0, false, false); break;
      case ScriptCommand::Quit: quit_ = true; break;
    }
  }
}

void CEngine::TakeScreenshots(uint32_t frame) {
  for (const Screenshot& shot : options_.screenshots) {
    if (shot.frame != frame) continue;
    // The lookup is repeated for each due shot, so a missing layer warns once for each shot.
    auto save = reinterpret_cast<SaveScreenshotFunc>(FindLayerFunction("KvrD3D9SaveScreenshot"));
    if (!save) {
      logger_.Warning(("KVR_SCREENSHOT: screenshots unavailable (the Direct3D 9 layer offers no "
                       "KvrD3D9SaveScreenshot); " +
                       shot.path + " not written.")
                          .c_str());
      continue;
    }
    const HRESULT result = save(windowHandle_, shot.path.c_str());
    // errno is taken immediately, before building the log text can change it.
    const int error = errno;  // the file's failure, with E_FAIL
    if (FAILED(result))
      logger_.Warning(("KVR_SCREENSHOT: " + shot.path + " not written (" + HexResult(result) +
                       (result == E_FAIL ? std::string(": ") + std::strerror(error) : "") + ").")
                          .c_str());
    else
      logger_.Info(("KVR_SCREENSHOT: frame " + std::to_string(frame) + " saved to " + shot.path + ".").c_str());
  }
}

void CEngine::RaiseFpsTimer() {
  // The event goes to every attached event system synchronously; the engine drops its own
  // reference once Dispatch returns.
  CEvent* event = new CEvent("Fps Timer");
  dispatcher_.Dispatch(event);
  event->Release();
}

HRESULT CEngine::Run() {
  if (!initialized_ || ran_) {
    logger_.Warning("Core: Run without a successful Initialize, or twice; refused.");
    return E_FAIL;
  }
  ran_ = true;
  // The progress file is optional; with no path, Record has nothing open to write to.
  if (!options_.progressPath.empty()) progress_.Open(options_.progressPath, &logger_);
  Call(ENGINE_CALLBACK_CREATE);

  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::milliseconds(periodMs_);
  auto nextFrame = Clock::now();
  // Tick counts are unsigned, so now - lastFpsTimer stays correct across a wraparound of the
  // counter.
  DWORD lastFpsTimer = GetTickCount();
  size_t nextCommand = 0;
  // Frames are numbered from 1, the numbering that scripts, screenshots and the frame cap refer
  // to.
  for (uint32_t frame = 1; !quit_; ++frame) {
    PumpInput(frame, &nextCommand);
    Call(ENGINE_CALLBACK_UPDATE);
    Call(ENGINE_CALLBACK_DRAW);
    TakeScreenshots(frame);
    if (ICoreRenderer* renderer = host_.Renderer()) {
      const HRESULT result = renderer->Present();
      // Present results are logged only when they change. A steady S_OK logs nothing, and a run of
      // failures logs once when it starts.
      if (result != lastPresent_)
        logger_.Write(
            ("Core: Present returns " + HexResult(result) + " from frame " + std::to_string(frame) + ".").c_str(),
            LOG_DETAIL);
      lastPresent_ = result;
    }
    KvrSetFrameNumber(frame);
    progress_.Record(frame);
    // At the frame boundary, never inside a callback.
    const DWORD now = GetTickCount();
    if (now - lastFpsTimer >= 1000) {
      // Resetting to now, not adding 1000, gives one event per boundary even after a 2500 ms
      // stall, with no burst to catch up.
      lastFpsTimer = now;
      RaiseFpsTimer();
    }
    // With a cap of 100, the loop quits after frame 100 has been fully drawn and presented.
    if (options_.frames != 0 && frame >= options_.frames) quit_ = true;
    if (periodMs_ > 0 && !quit_) {
      // With a 33 ms period, a frame that ends 10 ms late gets no sleep and the schedule is kept.
      // A frame that ends 67 ms late (more than one period) restarts the schedule from now.
      nextFrame += period;
      const auto current = Clock::now();
      if (nextFrame > current)
        std::this_thread::sleep_until(nextFrame);
      else if (current - nextFrame > period)
        nextFrame = current;  // fell behind: carry on from now instead of rushing to catch up
    }
  }

  Call(ENGINE_CALLBACK_DESTROY);
  // Run always finishes with everything closed, and ran_ keeps a second Run from starting.
  Shutdown();
  return S_OK;
}

HRESULT CEngine::Quit() {
  // Only a request: the loop finishes the current frame, then runs destroy and Shutdown.
  quit_ = true;
  return S_OK;
}

HRESULT CEngine::GetLogger(ILogger** out) {
  if (!out) return E_FAIL;
  // The caller receives its own reference and must Release it.
  logger_.AddRef();
  *out = &logger_;
  return S_OK;
}

HRESULT CEngine::SetCallback(int32_t id, void (*callback)()) {
  // Ids outside UPDATE to DESTROY are refused with a warning; a null callback clears a slot.
  if (id < ENGINE_CALLBACK_UPDATE || id > ENGINE_CALLBACK_DESTROY) {
    logger_.Warning(("Core: SetCallback: unknown callback number " + std::to_string(id) + ".").c_str());
    return E_FAIL;
  }
  callbacks_[id] = callback;
  return S_OK;
}

HRESULT CEngine::GetPlugin(void** out, int32_t kind, int32_t reserved) { return core_.GetPlugin(out, kind, reserved); }

// The order is the reverse of setup. The input feed goes before the plugins that own it, the
// plugins close before the window they draw into, SDL stops after its window, and the log closes
// last so every message above still reaches it.
void CEngine::Shutdown() {
  if (feed_) {
    feed_->Release();
    feed_ = nullptr;
  }
  host_.Close();
  if (windowHandle_) {
    KvrDestroyWindowHandle(windowHandle_);
    windowHandle_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (sdlStarted_) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdlStarted_ = false;
  }
  // With initialized_ cleared, a later Run is refused.
  initialized_ = false;
  logger_.CloseFile();
}
