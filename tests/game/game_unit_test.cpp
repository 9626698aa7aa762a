// The game's own small pieces: its zero-argument delegate lists, its Windows-1251 texts and the
// halo it holds under texts of changing colour.
#include <gtest/gtest.h>
#include <kvr_win32_host.h>

#include <algorithm>
#include <string>
#include <vector>

#include "delegates0.h"
#include "game_anim.h"
#include "game_texts.h"

namespace {

struct Counter {
  int starts = 0, resumes = 0;
  std::string* order = nullptr;
  void Start() {
    ++starts;
    if (order) *order += 's';
  }
  void Resume() {
    ++resumes;
    if (order) *order += 'r';
  }
};

struct Tracked : IDelegate0 {
  explicit Tracked(int* deleted) : deleted_(deleted) {}
  ~Tracked() override { ++*deleted_; }
  void Invoke() override {}
  bool Compare(IDelegate0* other) override { return other == this; }
  int* deleted_;
};

TEST(Delegates0, TheSameObjectAndMethodAreStoredOnceAndRunInInsertionOrder) {
  std::string order;
  Counter a, b;
  a.order = b.order = &order;
  CDelegateList0 list;
  EXPECT_TRUE(list.IsEmpty());
  list.Invoke();  // empty: nothing happens
  list.Add(nullptr);
  list.Add(new CMethodDelegate0<Counter, void>(&a, &Counter::Start));
  auto* twin = new CMethodDelegate0<Counter, void>(&a, &Counter::Start);
  list.Add(twin);  // refused: stays ours
  delete twin;
  list.Add(new CMethodDelegate0<Counter, void>(&a, &Counter::Resume));  // another method
  list.Add(new CMethodDelegate0<Counter, void>(&b, &Counter::Start));   // another object
  EXPECT_EQ(list.Count(), 3u);
  list.Invoke();
  EXPECT_EQ(order, "srs");
  EXPECT_EQ(a.starts, 1);
  EXPECT_EQ(a.resumes, 1);
  EXPECT_EQ(b.starts, 1);
}

TEST(Delegates0, ClearAndDestructionDeleteTheStoredDelegates) {
  int deleted = 0;
  {
    CDelegateList0 list;
    list.Add(new Tracked(&deleted));
    list.Add(new Tracked(&deleted));
    list.Clear();
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(list.IsEmpty());
    list.Add(new Tracked(&deleted));
  }
  EXPECT_EQ(deleted, 3);
}

TEST(GameTexts, EveryTextIsTheWindows1251FormOfWhatThePlayerReads) {
  const struct {
    const char* bytes;
    const char* utf8;
  } texts[] = {
      {fufl_text::kTitle, "ФуФл"},
      {fufl_text::kFullScreenQuestion, "На поЛныЙ m0ниk?"},
      {fufl_text::kFullScreenCaption, "Как ПопРЁм?"},
      {fufl_text::kLogStarted, "ФуФла попЁрло!!!"},
      {fufl_text::kLogFreed, "ФуФл свободен!!!"},
      {fufl_text::kResumeCaption, "ВжЫЫк..."},
      {fufl_text::kQuitCaption, "Не мужЫЫк :("},
      {fufl_text::kPauseCaption, "               ПерерЫЫфф..."},
      {fufl_text::kStartCaption, "фперЁт ФуФл!"},
      {fufl_text::kExitCaption, "не ФуФл... ):"},
      {fufl_text::kMenuTitle, "ФуФл и ХвОщИки"},
      {fufl_text::kCredit10, "Превееед.... :-P"},
      {fufl_text::kCredit50, "Эта игра сделана целиком из пластелина... 0_о"},
      {fufl_text::kCredit100, "Посвящается конкурсу, для которого она написана!"},
      {fufl_text::kCredit150, "В главной роли - ФуФл в тумане..."},
      {fufl_text::kCredit200, "Разрабатывалось при помощи..."},
      {fufl_text::kCredit250, "***волшебных хвощиков***"},
      {fufl_text::kCredit300, "Хвощики хавали и что-то курили..."},
      {fufl_text::kScorePrefix, "хвощ_ики: "},
      {fufl_text::kGameOver, "КОНЕЦ ВСЕМУ... :("},
      {fufl_text::kNextLevel, "ОЧЕРЕДНОЙ УРОВЕНЬ!"},
  };
  for (const auto& text : texts) EXPECT_EQ(KvrCp1251ToUtf8(text.bytes), text.utf8);
}

// The best halo of the opaque green caption is black with black beneath it; a translucent dark
// text's is white with black beneath (which darkens it further). A held halo starts with the best;
// it keeps one that still reads through a colour the other suits a little better, however long it
// lasts, and through one the other suits far better until it has been held 2 s. It turns ahead of
// a colour that will need the other, and at once when the text no longer reads over it.
TEST(HeldHalo, TurnsOnlyForAClearMarginHeldLongEnoughOrWhenTheTextNoLongerReads) {
  const uint8_t green[3] = {0, 255, 0}, darkBlue[3] = {20, 20, 90}, red[3] = {250, 0, 0};
  const uint8_t lightBlue[3] = {141, 161, 249}, paleBlue[3] = {190, 212, 233}, nearBlack[3] = {5, 5, 10};
  const Halo caption = BestHalo(green, 255);
  EXPECT_EQ(caption.halo, 0);
  EXPECT_EQ(caption.under, 0);
  EXPECT_GT(caption.ratio, 15);
  const Halo dark = HeldHalo().Next(darkBlue, darkBlue, 200);
  EXPECT_EQ(dark.halo, 255);
  EXPECT_EQ(dark.under, 0);

  // Red: white is better, by less than the margin. The light blue over a white halo: black is
  // better by more than the margin, while white still reads.
  ASSERT_GT(HaloOf(red, 200, 255).ratio, HaloOf(red, 200, 0).ratio);
  ASSERT_GT(HaloOf(lightBlue, 200, 0).ratio, HaloOf(lightBlue, 200, 255).ratio * kHaloMargin);
  ASSERT_GE(HaloOf(lightBlue, 200, 255).ratio, kHaloFloor);
  HeldHalo title;
  ASSERT_EQ(title.Next(lightBlue, lightBlue, 200).halo, 0);
  for (int i = 0; i < 2 * kHaloHold; ++i) ASSERT_EQ(title.Next(red, red, 200).halo, 0) << "draw " << i;
  EXPECT_EQ(title.Next(nearBlack, nearBlack, 200).halo, 255);
  for (int i = 1; i < kHaloHold; ++i) ASSERT_EQ(title.Next(lightBlue, lightBlue, 200).halo, 255) << "draw " << i;
  const Halo turned = title.Next(lightBlue, lightBlue, 200);
  EXPECT_EQ(turned.halo, 0);
  EXPECT_EQ(turned.under, 255);
  for (int i = 1; i < kHaloHold; ++i) ASSERT_EQ(title.Next(lightBlue, nearBlack, 200).halo, 0) << "draw " << i;
  const Halo early = title.Next(lightBlue, nearBlack, 200);
  EXPECT_EQ(early.halo, 255) << "ahead of the dark colour";
  EXPECT_LT(early.ratio, turned.ratio);
  EXPECT_EQ(title.Next(paleBlue, paleBlue, 200).halo, 0) << "below the floor: at once";
}

// The menu title cycles its colour through dark phases, where only a white halo reads, and
// stretches (a strong red, a bluish purple) where white is a little better than black for half a
// second: choosing the best halo each draw flipped it 14 times a cycle, twice for 14 draws. Held,
// it turns only around the dark phases, no phase is shorter than 2 s over ten cycles from the
// menu's entry, and the title as drawn reads at least 4:1 over it, 4.5:1 in 98% of the draws.
TEST(HeldHalo, TheMenuTitlesHaloHoldsThroughTenCycles) {
  constexpr int kCycle = 1320, kCycles = 10, kEntry = 501;
  HeldHalo held;
  std::vector<int> phases;  // lengths in draws, the last one still running
  int lastHalo = -1, readable = 0;
  double lowest = 100;
  for (int c = kEntry; c < kEntry + kCycles * kCycle; ++c) {
    uint8_t colour[3], coming[3];
    TitleColour(c, colour);
    TitleColour(c + kHaloLead, coming);
    const Halo halo = held.Next(colour, coming, 200);
    if (halo.halo != lastHalo) phases.push_back(0);
    ++phases.back();
    lastHalo = halo.halo;
    lowest = std::min(lowest, halo.ratio);
    readable += halo.ratio >= 4.5;
  }
  ASSERT_GE(phases.size(), 3u);
  EXPECT_GE(*std::min_element(phases.begin(), phases.end() - 1), kHaloHold);
  EXPECT_LE(phases.size() - 1, 6u * kCycles) << "turns";
  EXPECT_GE(lowest, 4.0);
  EXPECT_GE(readable, kCycles * kCycle * 98 / 100);
}

}  // namespace
