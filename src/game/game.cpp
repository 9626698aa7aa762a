// The game object's life and its Intro and Menu states; the Play state is in game_play.cpp.
#include "game.h"

#include <IFileSystem.h>
#include <mmsystem.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "game_anim.h"
#include "game_texts.h"
#include "speech.h"
#include "xm_player.h"

// Set by the core's GetEngine in WinMain before the engine runs; every use in this file still
// tests it for null.
IEngine* g_engine = nullptr;

// The game's constructor adds one delegate to each list, and the click handlers below invoke them.
CDelegateList0 startHandlers;
CDelegateList0 quitToMenuHandlers;
CDelegateList0 resumeHandlers;

using KVR_Scenes::Point;

namespace {

constexpr uint32_t kControlClick = 6;

// Nulls the pointer after releasing it, so a second call on the same field does nothing.
template <typename T>
void SafeRelease(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// A list refuses an equal of a delegate it holds, which then stays ours to delete.
void AddDelegate(CDelegateList0& list, IDelegate0* delegate) {
  // The count tells whether Add kept the delegate: if it is unchanged, a null or an equal was
  // refused. Deleting a null does nothing.
  const size_t before = list.Count();
  list.Add(delegate);
  if (list.Count() == before) delete delegate;
}

// Each click handler ignores its event and runs whatever its list holds. For Start, that is
// game::OnStart.
void OnStartClick(IEvent*) {
  if (!startHandlers.IsEmpty()) startHandlers.Invoke();
}
void OnResumeClick(IEvent*) {
  if (!resumeHandlers.IsEmpty()) resumeHandlers.Invoke();
}
void OnQuitToMenuClick(IEvent*) {
  if (!quitToMenuHandlers.IsEmpty()) quitToMenuHandlers.Invoke();
}
// Exit needs no game method: it only asks the engine to quit.
void OnExitClick(IEvent*) {
  if (g_engine) g_engine->Quit();
}

// The files of data.zip in load order, each under its resource name.
const char* const kResources[][2] = {
    {"cursor.png", "tex_cursor"},   {"cloud.png", "tex_cloud"},       {"button.png", "tex_btn"},
    {"grass.png", "tex_grass"},     {"fufl_sumka.png", "tex_fufl_s"}, {"hvos.png", "tex_hvos"},
    {"penek.png", "tex_penek"},     {"tree.png", "tex_vetka"},        {"apple.png", "tex_apple"},
    {"ball.png", "tex_ball"},       {"fufl.png", "tex_fufl"},         {"flower1.png", "tex_flower1"},
    {"flower2.png", "tex_flower2"}, {"golud.png", "tex_golud"},       {"marrow.png", "tex_marrow"},
    {"planka.png", "tex_planka"},   {"bg2.jpg", "tex_bg2"},           {"bg.jpg", "tex_bg"},
    {"DrunkC_18.kft", "fnt_main"},  {"hvos.glow", "fx_hvos"},         {"sun.glow", "fx_sun"},
    {"Salute.glow", "fx_salute"},   {"expl.glow", "fx_expl"},         {"expl2.glow", "fx_expl2"},
    {"iskry.glow", "fx_iskry"},
};

// The textures the game keeps, in the order it fetches them (KeptTextures() gives the fields).
const char* const kKeptTextures[kKeptTextureCount] = {
    "tex_apple", "tex_ball",   "tex_fufl", "tex_flower1", "tex_flower2", "tex_golud", "tex_marrow", "tex_planka",
    "tex_cursor", "tex_grass", "tex_fufl_s", "tex_hvos",  "tex_vetka",   "tex_penek", "tex_bg2"};

// A button that was not created is skipped. The click function is registered under kControlClick.
void SetupButton(IKVRGUIButton* button, const char* caption, void (*onClick)(IEvent*)) {
  if (!button) return;
  button->SetCaption(caption);
  button->AddHandler(kControlClick, onClick);
}

void SkinButton(IKVRGUIButton* button) {
  if (button) button->SetPartTexture(0, "tex_btn", 1, 3);
}

void UseSkin(IKVRGUIControl* control, bool use) {
  if (control) control->SetUseSkin(use);
}

void Include(IKVRGUIWindow* window, IKVRGUIButton* button) {
  if (window && button) window->Include(button);
}

// A new reference to the engine's plugin of that kind, or null.
void* Plugin(int32_t kind) {
  // On success the caller owns the reference. On failure null is returned, whatever GetPlugin
  // wrote.
  void* plugin = nullptr;
  if (!g_engine || FAILED(g_engine->GetPlugin(&plugin, kind, 0))) return nullptr;
  return plugin;
}

// Only tests presence: the reference Plugin took is released at once.
bool HasPlugin(int32_t kind) {
  void* plugin = Plugin(kind);
  if (plugin) static_cast<ICommonPlugin*>(plugin)->Release();
  return plugin != nullptr;
}

// The archive, then the entry after ';'. For example, "cursor.png" gives "data.zip;cursor.png".
std::string DataPath(const char* file) { return std::string("data.zip;") + file; }

// Whether the file reads to its end: an archive checks an entry's bytes as its last ones are read.
bool ReadsWhole(IFileSystem* files, const std::string& path) {
  // Reads in 16 KB chunks up to the reported size, so a 40000-byte file takes 16384, 16384 and
  // 7232. The first failed GetSize or Read makes the result false. An empty file counts as whole
  // once GetSize succeeds.
  IFile* file = nullptr;
  if (FAILED(files->Open(path.c_str(), &file)) || !file) return false;
  uint32_t size = 0;
  bool whole = SUCCEEDED(file->GetSize(&size));
  char chunk[16384];
  for (uint32_t done = 0; whole && done < size;) {
    const uint32_t count = std::min<uint32_t>(sizeof chunk, size - done);
    whole = SUCCEEDED(file->Read(chunk, count));
    done += count;
  }
  file->Release();
  return whole;
}

// Whether data.zip holds the game's data: it opens, holds some of the game's files and each of
// them it holds reads whole. A file it lacks is left to the resource managers to report; the
// game plays without it.
bool DataReadable() {
  // held stays false when Exists fails for every kResources file, and the data then counts as
  // unreadable.
  void* view = nullptr;
  if (!g_engine || FAILED(g_engine->QueryInterface(IID_IFileSystem, &view)) || !view) return false;
  IFileSystem* files = static_cast<IFileSystem*>(view);
  bool held = false, readable = true;
  for (const auto& entry : kResources) {
    const std::string path = DataPath(entry[0]);
    if (FAILED(files->Exists(path.c_str()))) continue;
    held = true;
    // readable is overwritten for each file, so the break is what keeps a false result.
    readable = ReadsWhole(files, path);
    if (!readable) break;
  }
  files->Release();
  return held && readable;
}

}  // namespace

game::game() {
  XmSetFileCallbacks();
  SpeechStartup();
  escapeWasDown = false;
  frameCounter = 0;
  state = STATE_NONE;
  // AddDelegate deletes the new delegate when the list already holds an equal one (same object and
  // method).
  AddDelegate(startHandlers, new CMethodDelegate0<game, void>(this, &game::OnStart));
  AddDelegate(quitToMenuHandlers, new CMethodDelegate0<game, void>(this, &game::OnQuitToMenu));
  AddDelegate(resumeHandlers, new CMethodDelegate0<game, void>(this, &game::OnResume));

  if (g_engine) {
    // The logger, input, factory and the three managers are released in the destructor.
    g_engine->GetLogger(&logger);
    // What is wrong with a song (a module cut short) goes to the game's log.
    XmSetWarningCallback([](const char* text) {
      ILogger* log = nullptr;
      if (!g_engine || FAILED(g_engine->GetLogger(&log)) || !log) return;
      log->Write((std::string("Game: ") + text + ".").c_str(), LOG_MINOR);
      log->Release();
    });
    input = static_cast<IInputSystem*>(Plugin(PLUGIN_KIND_INPUT));
    if (input) input->Acquire(1, 1, 1);
    factory = static_cast<ISceneManagerFactory*>(Plugin(PLUGIN_KIND_SCENES));
  }
  if (factory) {
    factory->GetResourceManager(&resources);
    factory->GetGUIManager(&gui);
    factory->GetManager2D(&manager2D);
  }
  // Without any of these the game would run on and could not be played (no data, nothing drawn, no
  // keys): each missing one is named with what the game needs it for, and the run ends, failed,
  // before any resource is asked for (each would only add a line of its own to the fatal one).
  if (!factory || !resources)
    CannotRunWithout("the scenes plugin or its resource manager is missing; the game cannot run: it loads and "
                     "draws everything through it.");
  // CannotRunWithout may run for several reasons. Each reason is logged, but Quit is asked only
  // once.
  if (!HasPlugin(PLUGIN_KIND_FILE_FORMATS))
    CannotRunWithout("the file formats plugin is missing; the game cannot run: it reads data.zip through it.");
  if (!input)
    CannotRunWithout("the input plugin is missing; the game cannot run: without keyboard and mouse it can be "
                     "neither played nor quit.");
  // Nor can it run on what data.zip does not give: the one fatal line, before any resource fails.
  if (!cannotRun && !DataReadable())
    CannotRunWithout("cannot read archive \"data.zip\"; the game cannot run: its textures, font and effects are "
                     "in it.");
  // Once any reason was found, nothing below runs: no resource is loaded and no emitter, texture
  // or window is made.
  if (cannotRun) return;

  // Resources must load first: the emitters name the fx_ effects and the kept textures the tex_
  // names that these loads register.
  LoadResources();

  // The sun stays hidden until EnterState shows it for the menu. The menu emitter is shown by
  // UpdateMenu.
  sunEmitter = CreateEmitter("sun", "fx_sun");
  if (sunEmitter) {
    sunEmitter->SetVisible(false);
    sunEmitter->SetPositionXY(35, 25);
    sunEmitter->SetScale(2.0f);
  }
  menuEmitter = CreateEmitter("hvosmenu", "fx_hvos");
  if (menuEmitter) {
    menuEmitter->SetVisible(false);
    menuEmitter->SetSpeed(0.02f);
    menuEmitter->SetPositionXY(310, 320);
  }

  if (resources) {
    // KeptTextures and kKeptTextures share one order, so the i-th name fills the i-th field.
    const auto kept = KeptTextures();
    for (size_t i = 0; i < kKeptTextureCount; ++i) resources->GetTexture(kKeptTextures[i], kept[i]);
  }

  if (gui) {
    gui->SetFont("fnt_main");
    // BuildWindows uses gui without testing it, so it is called only inside this test.
    BuildWindows();
  }

  lastCollideTime = GetTickCount();
  if (logger) logger->Write(fufl_text::kLogStarted, LOG_NOTICE);
}

game::~game() {
  // The mixer thread and the wave device end before anything else goes.
  XmFreeSong(song);
  song = nullptr;
  SafeRelease(font);
  SpeechShutdown();
  SafeRelease(sunEmitter);
  SafeRelease(menuEmitter);
  // Each kept texture is released and nulled through its field's address.
  for (ITexture** texture : KeptTextures()) SafeRelease(*texture);
  // Input is unacquired before its reference is released.
  if (input) input->Unacquire();
  SafeRelease(input);
  SafeRelease(gui);
  SafeRelease(resources);
  SafeRelease(manager2D);
  SafeRelease(factory);
  // The last line is written before the logger's reference goes.
  if (logger) logger->Write(fufl_text::kLogFreed, LOG_NOTICE);
  SafeRelease(logger);
  bricks.clear();
}

// Must list the fields in the same order as kKeptTextures. kKeptTextureCount fixes both lengths.
std::array<ITexture**, kKeptTextureCount> game::KeptTextures() {
  return {&texApple,   &texBall, &texFufl, &texFlower1, &texFlower2, &texGolud, &texMarrow, &texPlanka,
          &texCursor, &texGrass, &texFuflSumka, &texHvos, &texVetka, &texPenek, &texBg2};
}

// Loads every kResources entry in table order; the font is fetched as soon as fnt_main has loaded.
// Load results are not looked at: a missing file is left to the resource manager to report.
void game::LoadResources() {
  if (!resources) return;
  for (const auto& entry : kResources) {
    resources->Load(DataPath(entry[0]).c_str(), entry[1], nullptr);
    if (std::string(entry[1]) == "fnt_main") resources->GetFont("fnt_main", &font);
  }
}

// Builds the hidden pause window (Resume, Quit to menu) and the hidden main window (Start, Exit).
// All local references are released at the end; the windows are found again later by name through
// GetWindow.
void game::BuildWindows() {
  IKVRGUIWindow* window = nullptr;
  IKVRGUIButton* resume = nullptr;
  IKVRGUIButton* quit = nullptr;
  const KVR_Scenes::Rect pauseRect(280, 300, 530, 500), resumeRect(40, 65, 185, 95), quitRect(50, 120, 200, 155);
  gui->CreateWindow("win_pause", &pauseRect, &window);
  gui->CreateButton("btn_resume", &resumeRect, &resume);
  gui->CreateButton("btn_quit", &quitRect, &quit);
  SetupButton(resume, fufl_text::kResumeCaption, OnResumeClick);
  SetupButton(quit, fufl_text::kQuitCaption, OnQuitToMenuClick);
  if (window) {
    window->SetCaption(fufl_text::kPauseCaption);
    window->ShowCloseButton(false);
    window->SetVisible(false);
    window->SetResizable(false);
    window->SetAlpha(200);
    Include(window, resume);
    Include(window, quit);
    window->SetPartTexture(0, "tex_cloud", 1, 1);
    window->SetUseSkin(false);
  }
  SkinButton(resume);
  SkinButton(quit);
  UseSkin(resume, false);
  UseSkin(quit, false);
  // Released before the second CreateWindow fills the same variable.
  SafeRelease(window);
  SafeRelease(resume);
  SafeRelease(quit);

  IKVRGUIButton* start = nullptr;
  IKVRGUIButton* exit = nullptr;
  const KVR_Scenes::Rect mainRect(0, 0, 300, 200), startRect(50, 60, 220, 90), exitRect(65, 120, 235, 150);
  gui->CreateWindow("win_main", &mainRect, &window);
  gui->CreateButton("btn_start", &startRect, &start);
  gui->CreateButton("btn_exit", &exitRect, &exit);
  if (window) {
    const Point position(350, 0);
    window->SetPosition(&position);
    window->SetPartTexture(0, "tex_cloud", 1, 1);
    window->SetUseSkin(false);
  }
  SkinButton(start);
  SkinButton(exit);
  UseSkin(start, false);
  UseSkin(exit, false);
  if (window) {
    window->ShowCloseButton(false);
    window->ShowTitleBar(false);
    window->SetVisible(false);
    window->SetResizable(false);
    window->SetAlpha(200);
    Include(window, start);
    Include(window, exit);
  }
  SetupButton(start, fufl_text::kStartCaption, OnStartClick);
  SetupButton(exit, fufl_text::kExitCaption, OnExitClick);
  SafeRelease(window);
  SafeRelease(start);
  SafeRelease(exit);
}

// Every reason is logged as fatal. Quit is asked only on the first, and the flag then stops the
// rest of the constructor.
void game::CannotRunWithout(const char* why) {
  if (logger) logger->Write((std::string("Game: ") + why).c_str(), LOG_FATAL);
  if (g_engine && !cannotRun) g_engine->Quit();
  cannotRun = true;
}

// Null when there is no 2D manager or creation fails; otherwise the caller owns the reference.
// UpdateIntro releases its emitters at once, the destructor the two kept ones.
IEmitter2D* game::CreateEmitter(const char* name, const char* effect) {
  IEmitter2D* emitter = nullptr;
  if (manager2D && FAILED(manager2D->CreateParticleEmitter(name, effect, &emitter))) emitter = nullptr;
  return emitter;
}

// The song playing is freed before the next one loads.
void game::StartSong(const char* path) {
  if (song) XmFreeSong(song);
  song = XmLoadSong(path);
  XmPlaySong(song);
}

// Looks the window up by the name given in BuildWindows. Without a GUI, or when the window is not
// found, nothing happens.
void game::ShowWindow(const char* name, bool visible) {
  IKVRGUIWindow* window = nullptr;
  if (gui) gui->GetWindow(name, &window);
  if (!window) return;
  window->SetVisible(visible);
  window->Release();
}

// Moves from the current absolute position, so the offsets add up frame by frame. UpdateMenu
// passes dx in -2..2 and dy in -1..1.
void game::WobbleWindow(const char* name, int dx, int dy) {
  IKVRGUIWindow* window = nullptr;
  if (gui) gui->GetWindow(name, &window);
  if (!window) return;
  Point position(0, 0);
  window->GetAbsolutePosition(&position);
  position.x += dx;
  position.y += dy;
  window->SetPosition(&position);
  window->Release();
}

// False when there is no input, or when IsKeyDown leaves the value unset.
bool game::KeyDown(uint32_t scanCode) {
  bool down = false;
  if (input) input->IsKeyDown(scanCode, &down);
  return down;
}

void game::DrawText(const char* text, int x, int y, const uint8_t colour[3], uint8_t alpha, float scale,
                    float angle) {
  if (font) font->DrawText(text, x, y, colour, alpha, scale, angle, &kNoPivot);
}

void game::DrawHaloText(const char* text, int x, int y, const uint8_t colour[3], uint8_t alpha, float scale,
                        const Halo& chosen) {
  const uint8_t halo[3] = {chosen.halo, chosen.halo, chosen.halo};
  const uint8_t under[3] = {chosen.under, chosen.under, chosen.under};
  // Copies of the text in the eight directions, at half the halo's width (3 px either way) and at
  // its whole width (diagonals rounded to whole pixels), then the one right beneath the glyphs.
  const int inner = kHaloWidth / 2, outer = kHaloWidth, diagonal = Trunc(kHaloWidth / std::sqrt(2.0) + 0.5);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      const int far = dx != 0 && dy != 0 ? diagonal : outer;
      DrawText(text, x + inner * dx, y + inner * dy, halo, 255, scale, 0.0f);
      DrawText(text, x + far * dx, y + far * dy, halo, 255, scale, 0.0f);
    }
  // The copy at full alpha hides the halo behind the glyphs, so the coloured copy's alpha blends
  // over it rather than over the halo.
  DrawText(text, x, y, under, 255, scale, 0.0f);
  DrawText(text, x, y, colour, alpha, scale, 0.0f);
}

// frameCounter is reset for every state, but the menu then starts its count at 500. That shifts
// every wave and scroll in UpdateMenu and DrawMenu.
void game::EnterState(GameState next) {
  state = next;
  frameCounter = 0;
  switch (next) {
    case STATE_MENU:
      frameCounter = 500;
      titleHalo = HeldHalo();
      ShowWindow("win_main", true);
      if (sunEmitter) sunEmitter->SetVisible(true);
      StartSong("sound\\menu.xm");
      break;
    case STATE_PLAY:
      lateTune = false;
      StartSong("sound\\normal.xm");
      ballX = 464;
      ballY = 520;
      score = 0;
      ballHeld = true;
      paddleX = 400;
      lives = 3;
      paused = false;
      if (sunEmitter) sunEmitter->SetVisible(false);
      BuildLevel();
      break;
    default: break;
  }
}

// Undoes the state being left (hides win_main, drops the bricks) before EnterState. Leaving
// STATE_NONE or STATE_INTRO undoes nothing.
void game::ChangeState(GameState next) {
  if (state == STATE_MENU) ShowWindow("win_main", false);
  if (state == STATE_PLAY) bricks.clear();
  EnterState(next);
}

void game::OnStart() { ChangeState(STATE_PLAY); }

void game::OnResume() {
  ShowWindow("win_pause", false);
  paused = false;
}

// The state is still play here, so ChangeState also clears the bricks.
void game::OnQuitToMenu() {
  ShowWindow("win_pause", false);
  ChangeState(STATE_MENU);
}

// The counter rises before the state's update, so the first frame of a state sees 1 (the menu's,
// 501). The mouse is read every frame for DrawCursor.
void game::Update() {
  ++frameCounter;
  if (input) {
    input->Update();
    input->GetMouseState(&mouse);
  }
  switch (state) {
    case STATE_INTRO: UpdateIntro(); break;
    case STATE_MENU: UpdateMenu(); break;
    case STATE_PLAY: UpdatePlay(); break;
    default: break;
  }
}

// Space, Enter or Esc skips straight to the menu. The sounds and the two hvos emitters each fire
// on one frame only.
void game::UpdateIntro() {
  if (KeyDown(kKeySpace) || KeyDown(kKeyEnter) || KeyDown(kKeyEsc)) {
    ChangeState(STATE_MENU);
    return;
  }
  const int c = frameCounter;
  if (c == 480) sndPlaySoundA("sound\\bil.wav", SND_ASYNC);
  if (c == 250) {
    sndPlaySoundA("sound\\psix.wav", SND_ASYNC);
    const struct {
      const char* name;
      int x;
    } intro[] = {{"hvos1", 240}, {"hvos2", 620}};
    for (const auto& entry : intro) {
      if (IEmitter2D* emitter = CreateEmitter(entry.name, "fx_hvos")) {
        emitter->SetSpeed(0.02f);
        emitter->SetPositionXY(entry.x, 310);
        emitter->Release();
      }
    }
  }
  if (manager2D) manager2D->Update(1.0f);
}

// Trunc(2c) % 700 == 650 holds when c % 350 == 325. Starting from 501, the sound and emitter
// restart first at c = 675, then every 350 frames.
void game::UpdateMenu() {
  const int c = frameCounter;
  WobbleWindow("win_main", Trunc(2.0 * std::cos(c / 60.0)), Trunc(1.5 * std::sin(c / 70.0)));
  if (manager2D) manager2D->Update(1.0f);
  if (gui) gui->Update(1.0f);
  if (Trunc(2.0 * c) % 700 == 650) {
    sndPlaySoundA("sound\\uu.wav", SND_ASYNC);
    if (menuEmitter) {
      menuEmitter->Restart();
      menuEmitter->SetVisible(true);
    }
  }
}

void game::Draw() {
  switch (state) {
    case STATE_INTRO: DrawIntro(); break;
    case STATE_MENU: DrawMenu(); break;
    case STATE_PLAY: DrawPlay(); break;
    default: break;
  }
}

// The background is fetched each frame and released. The credits show while c < 470, each once
// past its threshold, and the state ends here once c passes 820.
void game::DrawIntro() {
  const int c = frameCounter;
  ITexture* background = nullptr;
  if (resources) resources->GetTexture("tex_bg", &background);
  if (c < 470) {
    const struct {
      int after;
      const char* text;
      int x, y;
    } credits[] = {
        {10, fufl_text::kCredit10, 10, 20},     {50, fufl_text::kCredit50, 60, 60},
        {100, fufl_text::kCredit100, 120, 120}, {150, fufl_text::kCredit150, 180, 180},
        {200, fufl_text::kCredit200, 240, 240}, {250, fufl_text::kCredit250, 300, 300},
        {300, fufl_text::kCredit300, 400, 400},
    };
    for (const auto& line : credits)
      if (c > line.after) DrawText(line.text, line.x, line.y, kWhite, 255, 1.0f, 0.0f);
  }
  if (background) {
    // Fade in: (2c + 124) % 256 runs from 2 at c = 451 to 254 at c = 577. Fade out: the uint8 of
    // 120 - 2c runs from 254 at c = 701 down to 16 at c = 820.
    if (c > 450 && c < 578)
      background->DrawStretched(0, 0, 800, 600, static_cast<uint8_t>((2 * c + 124) % 256));
    else if (c >= 578 && c <= 700)
      background->DrawStretched(0, 0, 800, 600, 255);
    else if (c > 700)
      background->DrawStretched(0, 0, 800, 600, static_cast<uint8_t>(120 - 2 * c));
    background->Release();
  }
  if (manager2D) manager2D->Draw(nullptr);
  if (c > 820) ChangeState(STATE_MENU);
}

// Draws from back to front: tinted tiles, title, far grass, flowers, tail, bag, near grass, stump,
// particles, GUI, cursor.
void game::DrawMenu() {
  const int c = frameCounter;
  if (texBg2) {
    const uint8_t tint[3] = {Wave(std::sin(c / 70.0)), Wave(std::sin(c / 60.0)), Wave(std::cos(c / 30.0))};
    // Four columns by three rows of 200 px tiles cover the 800x600 screen.
    for (int x = 0; x <= 600; x += 200)
      for (int y = 0; y <= 400; y += 200) texBg2->DrawEx(x, y, 200, 200, tint, 255, 0.0f, &kNoPivot);
  }
  uint8_t titleColour[3], comingColour[3];
  TitleColour(c, titleColour);
  // The colour kHaloLead frames ahead goes to Next along with the current one.
  TitleColour(c + kHaloLead, comingColour);
  DrawHaloText(fufl_text::kMenuTitle, 250, 0, titleColour, 200, 2.5f, titleHalo.Next(titleColour, comingColour, 200));
  if (texGrass) {
    texGrass->DrawStretched(800 - Trunc(0.3 * c) % 1840, 140, 900, 520, 255);
    texGrass->DrawStretched(100 - Trunc(0.3 * c) % 1140, 140, 900, 520, 255);
    for (int k = 0; k <= 900; k += 100)
      texGrass->DrawStretched(k - Trunc(2.0 * c) % (k + 1056) + 800, 380 - Trunc(-8.0 * std::sin(c / 15.0)), 256,
                              148, 255);
  }
  if (texFlower1) texFlower1->DrawStretched(800 - c % 1062, 300, 131, 256, 255);
  if (texFlower2) texFlower2->DrawStretched(800 - Trunc(0.5 * c) % 1062, 300, 122, 256, 255);
  if (texHvos)
    texHvos->DrawStretched(1000 - Trunc(2.0 * c) % 700, 400 - Trunc(-10.0 * std::sin(c / 5.0)), 64, 79, 255);
  if (texFuflSumka)
    texFuflSumka->DrawStretched(200 - Trunc(-20.0 * std::cos(c / 10.0)), 320 - Trunc(-12.0 * std::sin(c / 3.0)),
                                200, 210, 255);
  if (texGrass) {
    for (int i = 0; i < 40; ++i) {
      // Blades 0..15 sit at 60 px steps on one line. Blades 16..39 start at 20..480 and drop 0, 50
      // or 100 px by i % 3.
      const int base = i <= 15 ? 60 * i : 20 * i - 300;
      const int offset = i <= 15 ? 0 : (i % 3) * 50;
      // The period base + 1056 again takes each blade from base + 800 off the left edge at -255
      // before it wraps.
      texGrass->DrawStretched(base - Trunc(3.5 * c) % (base + 1056) + 800,
                              offset + 420 - Trunc(-15.0 * std::sin(c / 10.0)), 256, 148, 255);
    }
  }
  if (texPenek) texPenek->DrawStretched(800 - c % 1056, 500 - Trunc(-5.0 * std::sin(c / 15.0)), 128, 134, 255);
  if (manager2D) manager2D->Draw(nullptr);
  if (gui) gui->Draw();
  DrawCursor();
}

void game::DrawCursor() {
  if (!texCursor) return;
  const int c = frameCounter;
  // Drawn 8 px up and left of the mouse, turning about that same point. The angle swings as sin(c
  // / 10) times 30 kDegree.
  const Point pivot(mouse.x - 8, mouse.y - 8);
  texCursor->DrawEx(mouse.x - 8, mouse.y - 8, 64, 69, kWhite, 255,
                    static_cast<float>(std::sin(c / 10.0) * 30.0 * kDegree), &pivot);
}
