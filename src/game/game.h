// The game object: the one object of the executable. Its constructor binds the engine's plugins,
// loads the data archive and builds the GUI; Update and Draw run once per engine frame; the
// destructor stops the music and releases everything. Three states: Intro (credits over a fading
// background), Menu (the main window over an animated meadow) and Play (the brick-breaker with its
// pause window). All timing is counted in update calls.
//
// Depends on the engine (IEngine), the input plugin and the scenes plugin's interfaces, the XM
// player, the one-shot sound and speech layers. A missing plugin, resource, window or emitter is
// skipped, never dereferenced.
#pragma once

#include <IEmitter2D.h>
#include <IEngine.h>
#include <IInputSystem.h>
#include <IKVRGUIManager.h>
#include <IManager2D.h>
#include <ISceneManagerFactory.h>

#include <array>
#include <cstdint>
#include <vector>

#include "delegates0.h"
#include "game_anim.h"
#include "xm_song.h"

enum GameState : int32_t { STATE_NONE = 0, STATE_INTRO = 1, STATE_MENU = 2, STATE_PLAY = 3 };

enum BrickKind : int32_t { BRICK_MUSHROOM = 0, BRICK_APPLE = 1, BRICK_PIGEON = 2, BRICK_MARROW = 3 };

struct Brick {
  int32_t kind;
  bool alive;
  int32_t x, y;  // top left of the brick's image
  int32_t hitsLeft;
  ITexture* texture;  // the game's reference, not one of its own
};

// What Collide found: nothing, a bounce, or a brick knocked out.
enum CollideResult : int { COLLIDE_NONE = 0, COLLIDE_BOUNCE = 1, COLLIDE_KNOCKOUT = 2 };

// The engine the game was started with (the exit button quits it).
extern IEngine* g_engine;

// Click targets of the GUI buttons, bound to the game object by its constructor.
extern CDelegateList0 startHandlers;
extern CDelegateList0 quitToMenuHandlers;
extern CDelegateList0 resumeHandlers;

constexpr size_t kKeptTextureCount = 15;

class game {
 public:
  game();
  ~game();
  game(const game&) = delete;
  game& operator=(const game&) = delete;

  void EnterState(GameState state);
  void ChangeState(GameState state);
  void Update();
  void Draw();

  void OnStart();
  void OnQuitToMenu();
  void OnResume();
  // True when a plugin the game cannot run without is missing, or data.zip cannot be read: the run
  // ends at once, failed.
  bool CannotRun() const { return cannotRun; }

  // Read by the tests of the playfield.
  GameState State() const { return static_cast<GameState>(state); }
  const std::vector<Brick>& Bricks() const { return bricks; }
  int32_t Score() const { return score; }
  int32_t Lives() const { return lives; }
  bool Paused() const { return paused; }
  float BallX() const { return ballX; }
  float BallY() const { return ballY; }
  float BallDx() const { return ballDx; }
  float BallDy() const { return ballDy; }
  int32_t PaddleX() const { return paddleX; }

 private:
  std::array<ITexture**, kKeptTextureCount> KeptTextures();
  void LoadResources();
  void BuildWindows();
  void BuildLevel();
  int Collide();
  void UpdateIntro();
  void UpdateMenu();
  void UpdatePlay();
  void DrawIntro();
  void DrawMenu();
  void DrawPlay();
  void DrawCursor();
  void DrawText(const char* text, int x, int y, const uint8_t colour[3], uint8_t alpha, float scale, float angle);
  // The text over a halo of its own, readable on whatever lies beneath: `chosen` is the best for a
  // steady colour, a HeldHalo's for a cycling one.
  void DrawHaloText(const char* text, int x, int y, const uint8_t colour[3], uint8_t alpha, float scale,
                    const Halo& chosen);
  void StartSong(const char* path);
  void ShowWindow(const char* name, bool visible);
  void WobbleWindow(const char* name, int dx, int dy);
  bool KeyDown(uint32_t scanCode);
  IEmitter2D* CreateEmitter(const char* name, const char* effect);
  // A fatal entry saying what is missing and why the game needs it; the run ends, failed.
  void CannotRunWithout(const char* why);

  uint32_t lastCollideTime = 0;
  float ballX = 0, ballY = 0;
  float ballDx = 0, ballDy = 0;
  float speed = 0;
  bool ballHeld = false;
  bool escapeWasDown = false;
  bool paused = false;
  bool cannotRun = false;
  bool lateTune = false;
  IFont* font = nullptr;
  int32_t frameCounter = 0;
  int32_t lives = 0;
  int32_t score = 0;
  int32_t pointsPerMushroom = 0;
  int32_t paddleX = 0;
  int32_t state = STATE_NONE;
  MouseState mouse{};
  ILogger* logger = nullptr;
  IInputSystem* input = nullptr;
  IResourceManager* resources = nullptr;
  IKVRGUIManager* gui = nullptr;
  IManager2D* manager2D = nullptr;
  ISceneManagerFactory* factory = nullptr;
  ITexture* texApple = nullptr;
  ITexture* texBall = nullptr;
  ITexture* texFufl = nullptr;
  ITexture* texFlower1 = nullptr;
  ITexture* texFlower2 = nullptr;
  ITexture* texGolud = nullptr;
  ITexture* texMarrow = nullptr;
  ITexture* texPlanka = nullptr;
  ITexture* texCursor = nullptr;
  ITexture* texGrass = nullptr;
  ITexture* texFuflSumka = nullptr;
  ITexture* texHvos = nullptr;
  ITexture* texVetka = nullptr;
  ITexture* texPenek = nullptr;
  ITexture* texBg2 = nullptr;
  IEmitter2D* menuEmitter = nullptr;
  IEmitter2D* sunEmitter = nullptr;
  XmSong* song = nullptr;
  std::vector<Brick> bricks;
  HeldHalo titleHalo;  // the menu title's, anew at each entry to the menu
};
