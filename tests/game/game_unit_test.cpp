// The game's own small pieces: its zero-argument delegate lists and its Windows-1251 texts.
#include <gtest/gtest.h>
#include <kvr_win32_host.h>

#include <string>

#include "delegates0.h"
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

}  // namespace
