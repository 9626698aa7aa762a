// The module-local generator follows the C runtime's rand sequence from state 1.
#include <gtest/gtest.h>

#include "kvr_rand.h"

TEST(KvrRandom, SequenceFromStateOne) {
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  KvrRandom random;
  for (int value : expected) EXPECT_EQ(random.Next(), value);
  random.Seed(1);
  EXPECT_EQ(random.Next(), 41);
  KvrRandom other;  // generators do not share state
  EXPECT_EQ(other.Next(), 41);
  for (int i = 0; i < 100000; ++i) {
    const int value = random.Next();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, 32767);
  }
}
