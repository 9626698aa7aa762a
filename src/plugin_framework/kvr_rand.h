// The C runtime's rand sequence, one state per module: state starts at 1,
// state = state * 214013 + 2531011 (mod 2^32), and each draw yields bits 16-30 (0..32767).
// Modules use this instead of the host C library's rand, whose sequence differs.
#pragma once

#include <cstdint>

class KvrRandom {
 public:
  explicit KvrRandom(uint32_t seed = 1) : state_(seed) {}
  void Seed(uint32_t seed) { state_ = seed; }
  int Next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }

 private:
  uint32_t state_;
};
