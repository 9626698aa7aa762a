// Delegates and delegate lists: equality, ownership (who deletes what, and when), order, and
// handlers that change the list while it invokes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "CDelegateList1.h"
#include "CEvent.h"

namespace {

// A delegate with a key (equal keys compare equal) that logs its calls and its deletion.
class KeyDelegate : public IEventDelegate {
 public:
  // Records its key on each call and then runs the optional action, which lets a handler act on
  // the list in the middle of an Invoke.
  KeyDelegate(int key, std::vector<int>* log, int* deleted, std::function<void()> action = nullptr)
      : key_(key), log_(log), deleted_(deleted), action_(std::move(action)) {}
  // Counting deletions shows the tests which delegates the list deletes, and when.
  ~KeyDelegate() override { ++*deleted_; }
  void Invoke(IEvent*) override {
    log_->push_back(key_);
    if (action_) action_();
  }
  // Equal only to another KeyDelegate with the same key. Any other type, or null, compares
  // unequal.
  bool Compare(IEventDelegate* other) override {
    auto* same = dynamic_cast<KeyDelegate*>(other);
    return same && same->key_ == key_;
  }

 private:
  int key_;
  std::vector<int>* log_;
  int* deleted_;
  std::function<void()> action_;
};

struct Fixture {
  std::vector<int> log;
  int deleted = 0;
  CDelegateList1 list;
  KeyDelegate* Make(int key, std::function<void()> action = nullptr) {
    return new KeyDelegate(key, &log, &deleted, std::move(action));
  }
  // Returns the keys called by one Invoke, in call order.
  std::vector<int> Run() {
    log.clear();
    list.Invoke(nullptr);
    return log;
  }
};

using Keys = std::vector<int>;

int g_staticCalls = 0;
void StaticHandler(IEvent*) { ++g_staticCalls; }

struct Target {
  std::vector<const Target*>* calls;
  IEvent* seen = nullptr;
  void Handle(IEvent* event) {
    calls->push_back(this);
    seen = event;
  }
  void Other(IEvent*) {}
};

}  // namespace

TEST(CDelegateList1, AddKeepsOrderAndDeletesEqualOffers) {
  Fixture f;
  f.list.Add(f.Make(1));
  f.list.Add(f.Make(2));
  f.list.Add(f.Make(1));
  // The list owns what it is given. An offer equal to a stored delegate is deleted at once and not
  // stored, a null offer is ignored, and the order of first adds is kept.
  EXPECT_EQ(f.deleted, 1);  // the offered duplicate, at once
  f.list.Add(nullptr);
  f.list.Add(f.Make(3));
  EXPECT_EQ(f.Run(), (Keys{1, 2, 3}));
}

TEST(CDelegateList1, StaticAndMethodDelegateEquality) {
  std::vector<const Target*> calls;
  Target a{&calls}, b{&calls};
  CDelegateList1 list(CreateDelegate(&StaticHandler));
  // Delegates to the same function compare equal, so this offer is dropped. Method delegates are
  // equal only for the same object and the same method.
  list.Add(CreateDelegate(&StaticHandler));
  list.Add(CreateDelegate(&a, &Target::Handle));
  list.Add(CreateDelegate(&b, &Target::Handle));  // same method, other object: kept
  list.Add(CreateDelegate(&a, &Target::Handle));
  list.Add(CreateDelegate(&a, &Target::Other));   // same object, other method: kept
  g_staticCalls = 0;
  IEvent* event = new CEvent("Test delegate");
  list.Invoke(event);
  EXPECT_EQ(g_staticCalls, 1);
  // StaticHandler ran once and Handle once per object. Other records nothing, so only a and b
  // appear.
  EXPECT_EQ(calls, (std::vector<const Target*>{&a, &b}));
  EXPECT_EQ(a.seen, event);
  event->Release();

  std::unique_ptr<IEventDelegate> function(CreateDelegate(&StaticHandler));
  std::unique_ptr<IEventDelegate> method(CreateDelegate(&a, &Target::Handle));
  // A function delegate and a method delegate do not compare equal in either direction, and
  // neither equals null.
  EXPECT_FALSE(function->Compare(method.get()));
  EXPECT_FALSE(method->Compare(function.get()));
  EXPECT_FALSE(function->Compare(nullptr));
  EXPECT_FALSE(method->Compare(nullptr));
}

TEST(CDelegateList1, RemoveDeletesTheStoredMatchNotTheProbe) {
  Fixture f;
  for (int key : {1, 2, 3}) f.list.Add(f.Make(key));
  std::unique_ptr<KeyDelegate> probe(f.Make(2));
  // Remove deletes the stored delegate that compares equal and leaves the probe to its owner. An
  // unmatched probe and null delete nothing.
  f.list.Remove(probe.get());
  EXPECT_EQ(f.deleted, 1);
  std::unique_ptr<KeyDelegate> unmatched(f.Make(9));
  f.list.Remove(unmatched.get());
  f.list.Remove(nullptr);
  EXPECT_EQ(f.deleted, 1);
  EXPECT_EQ(f.Run(), (Keys{1, 3}));
}

TEST(CDelegateList1, ClearEmptinessAndDestruction) {
  std::vector<int> log;
  int deleted = 0;
  {
    // A list built from null is empty, and invoking it does nothing.
    CDelegateList1 empty(nullptr);
    EXPECT_TRUE(empty.IsEmpty());
    empty.Invoke(nullptr);
    CDelegateList1 list(new KeyDelegate(1, &log, &deleted));
    list.Add(new KeyDelegate(2, &log, &deleted));
    EXPECT_FALSE(list.IsEmpty());
    // Clear deletes both stored delegates and leaves the list usable for later adds.
    list.Clear();
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(list.IsEmpty());
    list.Invoke(nullptr);
    EXPECT_TRUE(log.empty());
    list.Add(new KeyDelegate(3, &log, &deleted));
  }
  EXPECT_EQ(deleted, 3);  // the destructor deletes what is left
}

TEST(CDelegateList1, HandlersMayChangeTheListDuringInvoke) {
  struct Scenario {
    const char* what;
    // Builds the list; handlers act on the fixture.
    std::function<void(Fixture&)> build;
    Keys first, second;
    int deletedAfter;
  };
  // Each scenario gives the keys of two runs in a row and the deletion count after both.
  const Scenario scenarios[] = {
      {"a handler removes a later one: skipped now, deleted after the invoke",
       [](Fixture& f) {
         f.list.Add(f.Make(1, [&f] {
           // The probe lives on the stack, and its own destructor adds to the deletion count. The
           // decrement takes that back, so only deletions by the list are counted.
           KeyDelegate probe(2, &f.log, &f.deleted);
           f.list.Remove(&probe);
           --f.deleted;  // the probe's own destruction
         }));
         f.list.Add(f.Make(2));
         f.list.Add(f.Make(3));
       },
       {1, 3}, {1, 3}, 1},
      {"a handler removes itself",
       [](Fixture& f) {
         f.list.Add(f.Make(1));
         f.list.Add(f.Make(2, [&f] {
           KeyDelegate probe(2, &f.log, &f.deleted);
           f.list.Remove(&probe);
           --f.deleted;
         }));
         f.list.Add(f.Make(3));
       },
       {1, 2, 3}, {1, 3}, 1},
      {"a handler adds one: it runs from the next invoke",
       [](Fixture& f) {
         // The added delegate is not called in the run that added it. The second run's handler
         // offers an equal one again, which is deleted as a duplicate: the one deletion counted.
         f.list.Add(f.Make(1, [&f] { f.list.Add(f.Make(4)); }));
         f.list.Add(f.Make(2));
       },
       {1, 2}, {1, 2, 4}, 1},  // the second run offers 4 again: equal, deleted
      {"a handler clears the list",
       [](Fixture& f) {
         f.list.Add(f.Make(1));
         f.list.Add(f.Make(2, [&f] {
           // Clearing inside a handler empties the list at once, so 3 is skipped. All three are
           // deleted by the end.
           f.list.Clear();
           EXPECT_TRUE(f.list.IsEmpty());
         }));
         f.list.Add(f.Make(3));
       },
       {1, 2}, {}, 3},
      {"a handler removes itself and adds an equal one: it moves to the end",
       [](Fixture& f) {
         f.list.Add(f.Make(1, [&f] {
           KeyDelegate probe(1, &f.log, &f.deleted);
           f.list.Remove(&probe);
           --f.deleted;
           // Removing itself and adding an equal one in the same invoke puts the new delegate
           // after 2, so the second run calls 2 first. The removed original is the one deletion.
           f.list.Add(f.Make(1));
         }));
         f.list.Add(f.Make(2));
       },
       {1, 2}, {2, 1}, 1},
      {"a nested invoke defers deletion to the outermost one",
       [](Fixture& f) {
         // The flag is shared by the copies of the action, so only the first call of 1 invokes the
         // list again.
         auto nested = std::make_shared<bool>(false);
         f.list.Add(f.Make(1, [&f, nested] {
           if (*nested) return;
           *nested = true;
           // The nested invoke runs 1, which returns at once, and 2, which removes 3. Back in the
           // outer invoke, 2 runs again and 3 stays skipped, giving 1, 1, 2, 2. Deleting 3 waits
           // until the outermost invoke ends.
           f.list.Invoke(nullptr);
           EXPECT_EQ(f.deleted, 0) << "deleted inside the outer invoke";
         }));
         f.list.Add(f.Make(2, [&f] {
           KeyDelegate probe(3, &f.log, &f.deleted);
           f.list.Remove(&probe);
           --f.deleted;
         }));
         f.list.Add(f.Make(3));
       },
       {1, 1, 2, 2}, {1, 2}, 1},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    Fixture f;
    s.build(f);
    EXPECT_EQ(f.Run(), s.first);
    EXPECT_EQ(f.Run(), s.second);
    EXPECT_EQ(f.deleted, s.deletedAfter);
  }
}
