// The Play state of the game object: one level of the brick-breaker on the 800 x 600 screen,
// with the level build, the paddle, the ball, its collisions, lives, score and the effects that
// mark hits.
#include <kvr_rand.h>
#include <mmsystem.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "game.h"
#include "game_anim.h"
#include "game_texts.h"
#include "speech.h"

using KVR_Scenes::Point;

namespace {

// The game's own generator: the runtime sequence from state 1, so every first level is the same.
KvrRandom g_random;
// Every random choice in play comes from this one sequence, so the order of the calls decides each
// value.
int Rand() { return g_random.Next(); }

constexpr float kQuarterTurn = 1.5707964f;
constexpr float kScoreAngle = 1.2217305f;  // 70 degrees

// Emitter names get the millisecond tick appended, so "hvos" at tick 123456 gives "hvos123456".
std::string TickName(const char* prefix) { return prefix + std::to_string(GetTickCount()); }

}  // namespace

// Lays out 10 columns (x 150 to 726) by 4 rows (y 20 to 257) of 64 x 79 bricks, 40 in all, each of
// a random kind. Mushrooms share 100 points by integer division: 7 of them give 14 each, so
// clearing them scores 98.
void game::BuildLevel() {
  bricks.clear();
  int mushrooms = 0;
  ITexture* const textures[] = {texHvos, texApple, texGolud, texMarrow};
  const int32_t hits[] = {1, 2, 3, 1};
  for (int x = 150; x <= 726; x += 64) {
    for (int y = 20; y <= 257; y += 79) {
      const int kind = Rand() % 4;
      bricks.push_back(Brick{kind, true, x, y, hits[kind], textures[kind]});
      if (kind == BRICK_MUSHROOM) ++mushrooms;
    }
  }
  // A level without mushrooms scores nothing; it still ends when it is cleared.
  pointsPerMushroom = mushrooms ? 100 / mushrooms : 0;
}

// Tests live bricks first, then the paddle, the side walls, the ceiling and the floor, and stops
// at the first match. Paddle, wall and ceiling bounces set the velocity here; a knockout leaves
// the reversal to the caller.
int game::Collide() {
  const int bx = Trunc(ballX), by = Trunc(ballY);
  for (Brick& brick : bricks) {
    if (!brick.alive) continue;
    // A hit is the ball within 48 px of the brick's centre, which lies 32 and 39 px in from its
    // top left.
    const double ddx = brick.x + 32 - bx, ddy = brick.y + 39 - by;
    if (Trunc(std::sqrt(ddx * ddx + ddy * ddy)) > 48) continue;
    // A brick still standing reports a bounce, so an apple bounces on its first hit and is knocked
    // out on its second.
    if (--brick.hitsLeft > 0) return COLLIDE_BOUNCE;
    brick.alive = false;
    if (brick.kind == BRICK_MUSHROOM) {
      score += pointsPerMushroom;
      IEmitter2D* emitter = CreateEmitter(TickName("hvos").c_str(), "fx_hvos");
      if (!emitter) return COLLIDE_KNOCKOUT;
      // One of three reactions: a sound, a second sound heard only above score 75, or a spoken
      // remark.
      switch (Rand() % 3) {
        case 0: sndPlaySoundA("sound\\psix.wav", SND_ASYNC); break;
        case 1:
          if (score > 75) sndPlaySoundA("sound\\uu.wav", SND_ASYNC);
          break;
        default: Speak(kRemarkParanoya); break;
      }
      emitter->SetPositionXY(brick.x + 32, brick.y + 39);
      emitter->Release();
    } else if (IEmitter2D* emitter = CreateEmitter(TickName("expl").c_str(), score > 65 ? "fx_expl" : "fx_expl2")) {
      emitter->SetPositionXY(brick.x + 32, brick.y + 39);
      emitter->Release();
    }
    return COLLIDE_KNOCKOUT;
  }

  // With speed 0, S is 6. A hit 32 px right of centre gives m = -3, so dy -3 and dx +6. At 5 px
  // off centre m is about -0.47 and truncates to 0, so the ball leaves straight up at dy -6 and
  // keeps its dx.
  if (ballY > 520 && ballY < 570 && ballX > paddleX && ballX < paddleX + 128) {
    // In float on purpose: at the centre 64 / 0 is infinite and m comes out as -0.
    const float rel = ballX - paddleX - 64;
    const float S = static_cast<float>(Trunc(speed + 6));
    const float m = -S / (64.0f / std::fabs(rel));
    ballDy = m;
    if (Trunc(m) != 0)
      ballDx = rel < 0 ? -S : S;
    else
      ballDy = -S;
    return COLLIDE_BOUNCE;
  }
  if (ballX >= 780 || ballX <= 165) {
    ballDx = -ballDx;
    return COLLIDE_BOUNCE;
  }
  if (ballY <= 35) {
    ballDy = -ballDy;
    return COLLIDE_BOUNCE;
  }
  // A spare life holds the ball on the paddle again. With none left the ball falls on, to the
  // game-over text past y 675 and the restart past 1100.
  if (ballY >= 650 && lives > 0) {
    --lives;
    ballHeld = true;
    Speak(kRemarkLostBall);
  }
  return COLLIDE_NONE;
}

void game::UpdatePlay() {
  // The play counter moves by score / 30 each update: it stays still below 30, moves 1 from 30 and
  // 3 from 90, and every wave drawn in play follows it.
  frameCounter += score / 30;
  if (score > 50 && !lateTune) {
    lateTune = true;
    StartSong("sound\\paranoy.xm");
  }
  const bool escapeDown = KeyDown(kKeyEsc);
  // Pauses when Esc is released, so holding the key opens the window only once.
  if (escapeWasDown && !escapeDown) {
    ShowWindow("win_pause", true);
    paused = true;
  }
  escapeWasDown = escapeDown;
  // The GUI and effects update before the pause test, so they keep moving while paused.
  if (gui) gui->Update(1.0f);
  if (manager2D) manager2D->Update(1.0f);

  const int c = frameCounter;
  if (paused) {
    WobbleWindow("win_pause", Trunc(2.0 * std::cos(c / 90.0)), Trunc(2.0 * std::sin(c / 70.0)));
    return;
  }
  if (score > 45 && sunEmitter) sunEmitter->SetVisible(true);

  int live = 0;
  for (const Brick& brick : bricks)
    if (brick.alive) ++live;
  // Speed rises as bricks fall: 40 live bricks give 0, 20 give 2.5 and the last one gives 4.875.
  speed = (40 - live) * 0.125f;

  if (live == 0) {
    if (IEmitter2D* salute = CreateEmitter("salute", "fx_salute")) {
      salute->SetSpeed(0.02f);
      salute->SetPositionXY(400, 300);
      salute->Release();
    }
    sndPlaySoundA("sound\\bil.wav", SND_ASYNC);
    ChangeState(STATE_PLAY);
    return;
  }
  if (ballY > 1100) {
    ChangeState(STATE_PLAY);
    return;
  }

  // While a key is held the paddle moves speed / 1.5 + 6 px each update, 6 px at speed 0. It stays
  // within x 150 to 665, which puts its right end at 793.
  const float paddleStep = speed / 1.5f + 6;
  if (KeyDown(kKeyLeft)) paddleX = std::max(150, Trunc(paddleX - paddleStep));
  if (KeyDown(kKeyRight)) paddleX = std::min(665, Trunc(paddleStep + paddleX));

  if (KeyDown(kKeySpace) && ballHeld) {
    ballHeld = false;
    // Lifting the ball 20 px puts it above the paddle band, so the first Collide does not take it
    // for a paddle hit.
    ballY -= 20;
    const int S = Trunc(speed + 6);
    ballDx = static_cast<float>(Rand() % S) + 0.25f * S;
    ballDy = -0.25f * S - static_cast<float>(Rand() % S);
  }
  if (ballHeld) {
    ballX = static_cast<float>(paddleX + 64);
    ballY = static_cast<float>(4.0 * std::sin(paddleX / 10.0) + 520);
    return;
  }

  // X and y move one at a time, each tested by Collide. A hit puts that coordinate back, and a
  // knockout reverses that component, so one update can strike two bricks.
  bool collision = false, bounce = false;
  const float oldX = ballX;
  ballX += ballDx;
  int result = Collide();
  if (result != COLLIDE_NONE) {
    collision = true;
    bounce = bounce || result == COLLIDE_BOUNCE;
    ballX = oldX;
    if (result == COLLIDE_KNOCKOUT) ballDx = -ballDx;
  }
  const float oldY = ballY;
  ballY += ballDy;
  result = Collide();
  if (result != COLLIDE_NONE) {
    collision = true;
    bounce = bounce || result == COLLIDE_BOUNCE;
    ballY = oldY;
    if (result == COLLIDE_KNOCKOUT) ballDy = -ballDy;
  }

  if (bounce && GetTickCount() - lastCollideTime > 500) {
    sndPlaySoundA("sound\\collide.wav", SND_ASYNC);
    lastCollideTime = GetTickCount();
  }
  // Sparks mark each collision; above score 65 they also appear on every other counter value.
  if (collision || (score > 65 && c % 2 == 0)) {
    if (IEmitter2D* sparks = CreateEmitter(TickName("iskry").c_str(), "fx_iskry")) {
      sparks->SetScale(0.33f);
      sparks->SetPositionXY(3 * Trunc(ballX), 3 * Trunc(ballY));
      sparks->Release();
    }
  }
}

// Draws back to front: tiles, lives, score, back grass, planks, character and paddle, bricks,
// ball, branches, flowers, front grass, stump and texts, then the effects and the GUI on top.
void game::DrawPlay() {
  const int c = frameCounter;
  const double cd = c;
  // The tint of the late game; only computed from score 35 on, where score - 20 is never 0.
  const bool tinted = score >= 35;
  uint8_t tint[3] = {255, 255, 255}, flower2Tint[3] = {255, 255, 255};
  if (tinted) {
    tint[0] = Wave(std::sin(cd / (score + 20)));
    tint[1] = flower2Tint[1] = Wave(std::sin(cd / (score + 10)));
    tint[2] = flower2Tint[2] = Wave(std::cos(cd / (score - 20)));
    flower2Tint[0] = Wave(std::cos(cd / (score + 20)));
  }
  if (texBg2) {
    for (int x = 0; x <= 600; x += 200)
      for (int y = 0; y <= 400; y += 200) {
        if (score > 65)
          texBg2->DrawEx(x, y, 200, 200, tint, 255, 0.0f, &kNoPivot);
        else
          texBg2->DrawStretched(x, y, 200, 200, 255);
      }
  }
  if (texBall)
    for (int i = 0; i < lives; ++i) texBall->DrawStretched(90, 120 + 32 * i, 32, 28, 255);
  const std::string scoreText = fufl_text::kScorePrefix + std::to_string(score) + "%";
  DrawText(scoreText.c_str(), 140, 0, kWhite, 200, 1.5f, kScoreAngle);

  // Each swaying layer uses the counter only past its score threshold. Below it s is 0, so the
  // back grass rests at x -25 + 128 j, y 454.
  double s = score > 30 ? c : 0;
  if (texGrass)
    for (int j = 0; j < 6; ++j)
      texGrass->DrawStretched(-25 - Trunc(-5.0 * std::sin(s / 10)) + 128 * j, 450 - Trunc(-4.0 * std::cos(s / 10)),
                              256, 148, 255);
  if (texPlanka) {
    for (int k = 0; k <= 4; ++k) {
      const int yk = 20 + 128 * k;
      if (k < 4) {
        const Point left(157, yk), right(790, yk);
        texPlanka->DrawEx(150, yk, 128, 15, kWhite, 255, kQuarterTurn, &left);
        texPlanka->DrawEx(790, yk, 128, 15, kWhite, 255, kQuarterTurn, &right);
      }
      texPlanka->DrawStretched(yk + 130, 10, 128, 15, 255);
    }
  }
  const double paddleWave = std::sin(paddleX / 10.0);
  if (texFufl) texFufl->DrawStretched(paddleX - 40, 462 - Trunc(-8.0 * paddleWave), 74, 100, 255);
  if (texPlanka) texPlanka->DrawStretched(paddleX, 520 - Trunc(-4.0 * paddleWave), 128, 15, 255);
  // The bob exists only in the drawing; Collide still uses each brick's own x and y.
  for (size_t i = 0; i < bricks.size(); ++i) {
    const Brick& brick = bricks[i];
    if (!brick.alive || !brick.texture) continue;
    const double n = static_cast<double>(i);
    if (score > 70)
      brick.texture->DrawStretched(brick.x - Trunc(-10.0 * std::cos(cd / (n + 15))),
                                   brick.y - Trunc(-10.0 * std::sin(cd / (n + 7))), 64, 79, 255);
    else
      brick.texture->DrawStretched(brick.x, brick.y - Trunc(-4.0 * std::sin(cd / (n + 7))), 64, 79, 255);
  }
  if (texBall) texBall->DrawStretched(Trunc(ballX - 16), Trunc(ballY - 14), 32, 28, 255);

  s = score > 50 ? c : 0;
  if (texVetka)
    for (int k = 0; k < 3; ++k) {
      const Point pivot(746, 80 * k + 256);
      // Each branch swings up to 15 degrees. The divisor is 35 for k 0 and 2 and 38 for k 1.
      const float angle = static_cast<float>(std::sin(s / (35 + 3 * k * (k % 2))) * 15.0 * kDegree);
      texVetka->DrawEx(670, 80 * k, 152, 256, kWhite, 255, angle, &pivot);
    }

  s = score > 15 ? c : 0;
  const Point flower1Pivot(110, 606), flower2Pivot(735, 578);
  const float flower1Angle = static_cast<float>(std::sin(s / 50) * 10.0 * kDegree);
  const float flower2Angle = static_cast<float>(std::cos(s / 40) * 10.0 * kDegree);
  if (texFlower1) texFlower1->DrawEx(45, 350, 131, 256, tint, 255, flower1Angle, &flower1Pivot);
  if (texFlower2) texFlower2->DrawEx(700, 450, 70, 128, flower2Tint, 255, flower2Angle, &flower2Pivot);

  s = score > 30 ? c : 0;
  if (texGrass)
    for (int j = 0; j < 6; ++j)
      texGrass->DrawStretched(-25 - Trunc(-10.0 * std::cos(s / 10)) + 128 * j, 480 - Trunc(-8.0 * std::sin(s / 10)),
                              256, 148, 255);
  if (texPenek) texPenek->DrawStretched(20, score > 65 ? Trunc(15.0 * std::cos(cd / 20) + 500) : 500, 128, 134, 255);

  // The text shows once the ball is past y 675, below the 650 line where a spare life would have
  // been spent.
  if (ballY > 675) DrawText(fufl_text::kGameOver, 120, 200, kWhite, 255, 3.0f, 0.0f);
  if (c < 90) {
    const uint8_t green[3] = {0, 255, 0};
    DrawHaloText(fufl_text::kNextLevel, 50, 200, green, 255, 3.0f, BestHalo(green, 255));
  }
  if (manager2D) manager2D->Draw(nullptr);
  if (gui) gui->Draw();
  if (paused) DrawCursor();
}
