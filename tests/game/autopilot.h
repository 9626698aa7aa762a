// A player that never misses: it holds Space, predicts where the falling ball crosses the
// paddle's height (the side walls reflect it) and steers the paddle's centre there. The keys it
// wants for the next update, from what the game shows now.
#pragma once

#include <cstdint>

#include "game.h"

namespace game_test {

constexpr uint32_t kSpace = 57, kLeft = 203, kRight = 205;

struct AutopilotKeys {
  bool left, right;
};

inline float LandingX(const game& g) {
  float x = g.BallX(), y = g.BallY(), dx = g.BallDx(), dy = g.BallDy();
  if (dy <= 0) return x;
  for (int step = 0; step < 2000 && y < 530; ++step) {
    x += dx, y += dy;
    if (x >= 780 || x <= 165) dx = -dx;
  }
  return x;
}

inline AutopilotKeys Autopilot(const game& g) {
  const float target = LandingX(g) - 64;
  return {g.PaddleX() > target + 4, g.PaddleX() < target - 4};
}

}  // namespace game_test
