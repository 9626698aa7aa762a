// The 2D tree: order of children, attach and detach with their warnings, positions through
// parents, shapes and the overlap rules, collisions across the tree, iterators and Free.
#include "fixture2d.h"

namespace {

using Tree = Tree2DTest;

// A, B and C are attached in order; SetZOrder moves one to that index, and an index past the end
// puts it last.
TEST_F(Tree, ZOrderPutsTheChildAtItsIndexAndClampsPastTheEnd) {
  struct Case {
    const char* child;
    unsigned z;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"C", 0, {"C", "A", "B"}}, {"A", 2, {"B", "C", "A"}}, {"A", 7, {"B", "C", "A"}}, {"B", 1, {"A", "B", "C"}}};
  for (const Case& c : cases) {
    IKVRSprite* parent = Sprite("P");
    IKVRSprite* children[3] = {Sprite("A"), Sprite("B"), Sprite("C")};
    for (IKVRSprite* child : children) parent->Attach(child);
    // The case's letter picks the child: A is 0, B 1, C 2.
    IKVRSprite* moved = children[c.child[0] - 'A'];
    EXPECT_EQ(moved->SetZOrder(c.z), S_OK);
    EXPECT_EQ(ChildNames(parent), c.order) << c.child << " to " << c.z;
    // Each case frees and releases every sprite it made, so the next starts from an empty tree
    // with the names free.
    for (IKVRSprite* sprite : held) sprite->Free();
    for (IKVRSprite* sprite : held) sprite->Release();
    held.clear();
  }
  // A child alone under the root stays at the end whatever index is asked.
  IKVRSprite* single = Sprite("Single");
  for (unsigned z : {0u, 1u, 5u}) EXPECT_EQ(single->SetZOrder(z), S_OK);
  EXPECT_EQ(ChildNames(root).back(), "Single");
}

TEST_F(Tree, MovesToEitherEndAndRefusesStrangers) {
  IKVRSprite* a = Sprite("A");
  IKVRSprite* b = Sprite("B");
  IKVRSprite* c = Sprite("C");
  // Moving a child to the end it is already at still succeeds, with no warning.
  EXPECT_EQ(root->MoveChildToEnd(a), S_OK);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(root->MoveChildToEnd(a), S_OK);
  EXPECT_EQ(root->MoveChildToStart(c), S_OK);
  EXPECT_EQ(root->MoveChildToStart(c), S_OK);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_TRUE(logger.Warnings().empty());

  // X is never attached, so B answers 1 and logs one warning for each of the three calls.
  IKVRSprite* stranger = new KVR_Scenes::KVRSprite("X");
  EXPECT_EQ(b->SetChildZOrder(stranger, 0), 1);
  EXPECT_EQ(b->MoveChildToEnd(stranger), 1);
  EXPECT_EQ(b->MoveChildToStart(stranger), 1);
  // SetZOrder goes through the node's parent: B has the root, X has none and fails without a
  // warning, as does a null child.
  EXPECT_EQ(b->SetZOrder(0), S_OK);
  EXPECT_EQ(stranger->SetZOrder(0), E_FAIL);
  EXPECT_EQ(b->SetChildZOrder(nullptr, 0), E_FAIL);
  EXPECT_EQ(logger.Warnings(),
            (std::vector<std::string>{
                "Object2D: failed to perform set z order operation. Object **X** is not attached to **B** .",
                "Object2D: failed to perform move to back operation. Object **X** is not attached to **B** .",
                "Object2D: failed to perform move to front operation. Object **X** is not attached to **B** ."}));
  stranger->Release();
}

TEST_F(Tree, AttachAndDetachRefuseWithTheirWarnings) {
  IKVRSprite* a = Sprite("A");
  IKVRSprite* b = Sprite("B");
  IKVRSprite* c = Sprite("C");
  ASSERT_EQ(a->Attach(b), S_OK);
  ASSERT_EQ(b->Attach(c), S_OK);
  struct Case {
    IObject2D* parent;
    IObject2D* child;
    bool attach;
    std::string warning;
  };
  // The cases are A onto itself, A onto its descendants C and B, the manager onto A, B onto A a
  // second time, and detaching A from C, which is not its parent.
  const Case cases[] = {
      {a, a, true, "Failed to attach object **A** to **A** object."},
      {c, a, true, "Failed to attach object **A** to **C** object."},  // an ancestor: a cycle
      {b, a, true, "Failed to attach object **A** to **B** object."},
      {a, root, true, "Failed to attach object **Manager2D** to **A** object."},
      {a, b, true, "Object **B** is already attached to **A** object."},
      {c, a, false, "Object **A** is not attached to **C** object."},
  };
  for (const Case& c : cases) {
    // The log is cleared so each case sees only its own warning.
    logger.Clear();
    EXPECT_EQ(c.attach ? c.parent->Attach(c.child) : c.parent->Detach(c.child), 1) << c.warning;
    EXPECT_EQ(logger.Warnings(), std::vector<std::string>{c.warning});
  }
  // Every refusal left the chain A, B, C as it was.
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"A"}));
  EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"B"}));
  EXPECT_EQ(ChildNames(b), (std::vector<std::string>{"C"}));
  EXPECT_EQ(a->Attach(nullptr), E_FAIL);
  EXPECT_EQ(a->Detach(nullptr), E_FAIL);
}

// Attaching a node that already has a parent moves it: C leaves the root for A, then A for B,
// without warnings.
TEST_F(Tree, AttachingMovesANodeFromItsOldParent) {
  IKVRSprite* a = Sprite("A");
  IKVRSprite* b = Sprite("B");
  IKVRSprite* c = Sprite("C");
  EXPECT_EQ(ChildCount(root), 3);
  EXPECT_EQ(a->Attach(c), S_OK);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(b->Attach(c), S_OK);
  EXPECT_EQ(ChildCount(a), 0);
  IObject2D* parent = nullptr;
  // GetParent hands out a reference, released here.
  ASSERT_EQ(c->GetParent(&parent), S_OK);
  EXPECT_EQ(Name(parent), "B");
  parent->Release();
  // After DetachAll, GetParent fails and writes null, and DetachFromParent fails.
  EXPECT_EQ(b->DetachAll(), S_OK);
  EXPECT_EQ(c->GetParent(&parent), E_FAIL);
  EXPECT_EQ(parent, nullptr);
  EXPECT_EQ(c->DetachFromParent(), E_FAIL);
  EXPECT_TRUE(logger.Warnings().empty());
}

TEST_F(Tree, AbsolutePositionsAndShapesFollowTheParents) {
  IKVRSprite* parent = Sprite("P", 100, 0);
  IKVRSprite* child = Sprite("C", 10, 20);
  const SceneRect rect(0, 0, 5, 5);
  child->SetRectShape(&rect);
  parent->Attach(child);
  IKVRSprite* grandchild = Sprite("G", 1, 2);
  const Point centre(3, 4);
  grandchild->SetCircleShape(&centre, 2.0f);
  child->Attach(grandchild);

  struct Expect {
    Point child, grandchild;
    SceneRect childRect;
    Point grandchildCentre;
  };
  auto check = [&](const Expect& e) {
    Point p;
    child->GetAbsolutePosition(&p);
    EXPECT_EQ(p.x, e.child.x); EXPECT_EQ(p.y, e.child.y);
    grandchild->GetAbsolutePosition(&p);
    EXPECT_EQ(p.x, e.grandchild.x); EXPECT_EQ(p.y, e.grandchild.y);
    SceneRect r;
    child->GetRect(&r);
    EXPECT_EQ(r.left, e.childRect.left); EXPECT_EQ(r.top, e.childRect.top);
    EXPECT_EQ(r.right, e.childRect.right); EXPECT_EQ(r.bottom, e.childRect.bottom);
    float radius = 0;
    grandchild->GetCircle(&p, &radius);
    EXPECT_EQ(p.x, e.grandchildCentre.x); EXPECT_EQ(p.y, e.grandchildCentre.y);
    EXPECT_EQ(radius, 2.0f);
  };
  // Child 10,20 + parent 100,0 = 110,20; grandchild 1,2 + 110,20 = 111,22; the rectangle runs 5
  // from 110,20; the centre 3,4 + 111,22 = 114,26.
  check({{110, 20}, {111, 22}, {110, 20, 115, 25}, {114, 26}});
  parent->SetPositionXY(0, 0);
  check({{10, 20}, {11, 22}, {10, 20, 15, 25}, {14, 26}});
  const Point moved(-5, 5);
  // Moving the parent to -5,5 shifts everything below it by that much, while the child's relative
  // position stays 10,20.
  parent->SetPosition(&moved);
  check({{5, 25}, {6, 27}, {5, 25, 10, 30}, {9, 31}});
  Point relative;
  child->GetPosition(&relative);
  EXPECT_EQ(relative.x, 10); EXPECT_EQ(relative.y, 20);
  // Leaving the tree makes the relative position the absolute one.
  parent->Detach(child);
  check({{10, 20}, {11, 22}, {10, 20, 15, 25}, {14, 26}});
}

// Two collidable nodes under the manager; whether the first finds the second.
struct Shape {
  // Picks SetRectShape for 0 and SetCircleShape for 1; the fields of the other kind are left
  // unused.
  int type;  // 0 rectangle, 1 circle
  SceneRect rect;
  Point centre;
  float radius;
};

TEST_F(Tree, OverlapRulesAtTheirEdges) {
  const auto R = [](int l, int t, int r, int b) { return Shape{0, SceneRect(l, t, r, b), Point(0, 0), 0}; };
  const auto C = [](int x, int y, float r) { return Shape{1, SceneRect(0, 0, 0, 0), Point(x, y), r}; };
  struct Case {
    const char* what;
    Shape a, b;
    bool hit;
  };
  // Edges count: corners meeting at 10,10 hit; circles hit when the centre distance, 5 for 3,4,
  // reaches the radii's sum, 2.5 + 2.5 but not 2.4 + 2.5; against a rectangle a circle counts as
  // its box, centre plus or minus radius, so 10..14 meets the edge at 10 and 11..15 does not;
  // centres four billion apart give no hit.
  const Case cases[] = {
      {"plus-shaped rectangles", R(0, 4, 10, 6), R(4, 0, 6, 10), false},
      {"rectangles sharing a corner", R(0, 0, 10, 10), R(10, 10, 20, 20), true},
      {"one rectangle inside the other", R(0, 0, 10, 10), R(2, 2, 4, 4), true},
      {"rectangles apart", R(0, 0, 10, 10), R(11, 0, 20, 10), false},
      {"circles touching", C(0, 0, 2.5f), C(3, 4, 2.5f), true},
      {"circles short of touching", C(0, 0, 2.4f), C(3, 4, 2.5f), false},
      {"circle reaching a rectangle's corner", R(0, 0, 10, 10), C(12, 12, 2.0f), true},
      {"circle beside a rectangle", R(0, 0, 10, 10), C(13, 5, 2.0f), false},
      {"rectangle reaching a circle's box", C(12, 12, 2.0f), R(0, 0, 10, 10), true},
      {"far-apart circles", C(-2000000000, 0, 1.0f), C(2000000000, 0, 1.0f), false},
  };
  for (const Case& c : cases) {
    IKVRSprite* nodes[2] = {Sprite("A"), Sprite("B")};
    const Shape* shapes[2] = {&c.a, &c.b};
    for (int i = 0; i < 2; ++i) {
      if (shapes[i]->type == 0)
        nodes[i]->SetRectShape(&shapes[i]->rect);
      else
        nodes[i]->SetCircleShape(&shapes[i]->centre, shapes[i]->radius);
      nodes[i]->SetCollidable(true);
    }
    // hit starts as the wrong answer, so the check shows Collide wrote it.
    bool hit = !c.hit;
    EXPECT_EQ(nodes[0]->Collide(&hit), S_OK);
    EXPECT_EQ(hit, c.hit) << c.what;
    // Each case frees its pair, so only two nodes are ever tested.
    for (IKVRSprite* sprite : held) sprite->Free();
    for (IKVRSprite* sprite : held) sprite->Release();
    held.clear();
  }
}

// Collisions of an object, read through the iterator (which empties them).
std::vector<std::string> Collisions(IObject2D* object) {
  IObject2DIterator* iterator = nullptr;
  EXPECT_EQ(object->GetCollisionIterator(&iterator), S_OK);
  return Tree2DTest::Names(iterator);
}

// All three shapes cover the same area, so only the skipping of a node's ancestors and descendants
// decides what each finds.
TEST_F(Tree, CollideSkipsAncestorsAndDescendantsAndKeepsWhatItFound) {
  const SceneRect everywhere(0, 0, 100, 100);
  IKVRSprite* parent = Sprite("P");
  IKVRSprite* child = Sprite("C");
  IKVRSprite* other = Sprite("S");
  parent->Attach(child);
  for (IKVRSprite* sprite : {parent, child, other}) {
    sprite->SetRectShape(&everywhere);
    sprite->SetCollidable(true);
  }
  bool hit = false;
  EXPECT_EQ(child->Collide(&hit), S_OK);
  EXPECT_TRUE(hit);
  // C finds S but not its parent P; P then finds S but not its child C.
  EXPECT_EQ(Collisions(child), std::vector<std::string>{"S"});
  parent->Collide(&hit);
  EXPECT_EQ(Collisions(parent), std::vector<std::string>{"S"});

  other->Collide(&hit);
  // Collisions pile up until read: two collides give C and P twice, and the read empties them.
  other->Collide(&hit);  // not read in between: found again
  EXPECT_EQ(Collisions(other), (std::vector<std::string>{"C", "P", "C", "P"}));
  EXPECT_EQ(Collisions(other), std::vector<std::string>{});

  // A hidden node is not hit, but its children still are; the other's own flags are not asked.
  parent->SetVisible(false);
  other->Collide(&hit);
  EXPECT_EQ(Collisions(other), std::vector<std::string>{"C"});
  // With P hidden and C not collidable, nothing is left to hit.
  child->SetCollidable(false);
  other->Collide(&hit);
  EXPECT_FALSE(hit);

  // Hidden or not collidable: nothing is tested.
  parent->SetVisible(true);
  // Other is first hidden but collidable, then shown but not collidable; both times Collide
  // answers S_OK with no hit and stores nothing.
  for (auto hide : {true, false}) {
    other->SetVisible(!hide);
    other->SetCollidable(hide);
    hit = true;
    EXPECT_EQ(other->Collide(&hit), S_OK);
    EXPECT_FALSE(hit);
    EXPECT_EQ(Collisions(other), std::vector<std::string>{});
  }
  // A null target fails and clears hit; a null collision is refused.
  EXPECT_EQ(child->CollideWith(nullptr, &hit), E_FAIL);
  EXPECT_FALSE(hit);
  EXPECT_EQ(child->AddCollision(nullptr), E_FAIL);
}

// CollideWith answers 1 when the target is the node or below it, though no shapes are set, and 0
// with hit cleared otherwise.
TEST_F(Tree, CollideWithAnswersOneForItselfAndItsSubtree) {
  IKVRSprite* parent = Sprite("P");
  IKVRSprite* child = Sprite("C");
  IKVRSprite* other = Sprite("S");
  parent->Attach(child);
  bool hit = true;
  EXPECT_EQ(parent->CollideWith(parent, &hit), 1);
  EXPECT_EQ(parent->CollideWith(child, &hit), 1);
  EXPECT_EQ(parent->CollideWith(other, &hit), 0);
  EXPECT_FALSE(hit);
  // The manager answers S_OK even for itself, and its Collide finds nothing.
  EXPECT_EQ(root->CollideWith(root, &hit), S_OK);
  EXPECT_EQ(root->Collide(&hit), S_OK);
  EXPECT_FALSE(hit);
}

TEST_F(Tree, CollisionsDoNotOutliveLeavingTheTree) {
  const SceneRect everywhere(0, 0, 100, 100);
  IKVRSprite* a = Sprite("A");
  IKVRSprite* b = Sprite("B");
  for (IKVRSprite* sprite : {a, b}) {
    sprite->SetRectShape(&everywhere);
    sprite->SetCollidable(true);
  }
  bool hit = false;
  a->Collide(&hit);
  // The shapes overlap, so each collide stores the other in its list.
  b->Collide(&hit);
  // Each holds the other now; out of the tree, that would keep both alive for good.
  EXPECT_EQ(a->DetachFromParent(), S_OK);
  EXPECT_EQ(Collisions(a), std::vector<std::string>{});
  EXPECT_EQ(b->DetachFromParent(), S_OK);
  // One reference each remains, so neither keeps the other alive.
  EXPECT_EQ(Refs(a), 1);
  EXPECT_EQ(Refs(b), 1);
}

TEST_F(Tree, IteratorsAreSnapshotsWithACursor) {
  IKVRSprite* only = Sprite("Only");
  IObject2DIterator* iterator = nullptr;
  // The iterator copies the children when made, so detaching Only afterwards leaves a count of 1.
  ASSERT_EQ(root->GetChildIterator(&iterator), S_OK);
  only->DetachFromParent();
  int count = 0;
  iterator->GetCount(&count);
  EXPECT_EQ(count, 1);
  IObject2D* current = nullptr;
  // Over one entry every move answers 1; after Next there is no current, and Prev brings the
  // cursor back to Only.
  EXPECT_EQ(iterator->Prev(), 1);
  EXPECT_EQ(iterator->Next(), 1);
  EXPECT_EQ(iterator->GetCurrent(&current), 1);
  EXPECT_EQ(current, nullptr);
  EXPECT_EQ(iterator->Next(), 1);
  EXPECT_EQ(iterator->Prev(), 1);
  ASSERT_EQ(iterator->GetCurrent(&current), S_OK);
  EXPECT_EQ(Name(current), "Only");
  current->Release();
  iterator->Release();

  for (const char* name : {"A", "B", "C"}) Sprite(name);
  ASSERT_EQ(root->GetChildIterator(&iterator), S_OK);
  // Over three entries the first three moves answer 0, the second Prev answers 1, and Names still
  // lists all three from A.
  EXPECT_EQ(iterator->Next(), 0);
  EXPECT_EQ(iterator->Next(), 0);
  EXPECT_EQ(iterator->Prev(), 0);
  EXPECT_EQ(iterator->Prev(), 1);
  EXPECT_EQ(Names(iterator), (std::vector<std::string>{"A", "B", "C"}));

  // Only has no children, so its iterator is empty: count 0 and every call answers 1.
  ASSERT_EQ(only->GetChildIterator(&iterator), S_OK);
  EXPECT_EQ(iterator->GetCurrent(&current), 1);
  EXPECT_EQ(iterator->Next(), 1);
  EXPECT_EQ(iterator->Prev(), 1);
  iterator->GetCount(&count);
  EXPECT_EQ(count, 0);
  iterator->Release();
}

TEST_F(Tree, FreeRefusesAnObjectHeldBeyondItsThreeHolders) {
  IKVRSprite* a = Sprite("A");
  IKVRSprite* b = Sprite("B");
  EXPECT_EQ(Refs(a), 3);  // the caller, the manager's children and the registry
  a->AddRef();
  // One reference beyond the three makes Free fail with an error, leaving A in the root's
  // children.
  EXPECT_EQ(a->Free(), E_FAIL);
  EXPECT_EQ(logger.Errors(), std::vector<std::string>{"Failed to free 2d object **A**. There is more than 3 references."});
  EXPECT_EQ(ChildCount(root), 2);
  a->Release();
  // Once Free succeeds A is out of the root and the registry, with only the caller's reference
  // left.
  EXPECT_EQ(a->Free(), S_OK);
  EXPECT_EQ(ChildNames(root), std::vector<std::string>{"B"});
  EXPECT_EQ(Refs(a), 1);
  IKVRSprite* lookup = nullptr;
  EXPECT_EQ(manager->GetSprite("A", &lookup), E_FAIL);
  // Free needs a parent: it fails on the detached A and succeeds again once A is under B.
  EXPECT_EQ(a->Free(), E_FAIL);  // no parent any more
  b->Attach(a);
  EXPECT_EQ(a->Free(), S_OK);
  // The manager's Free, DetachFromParent and SetParent all answer S_OK, yet GetParent still writes
  // null over the pointer passed in.
  EXPECT_EQ(root->Free(), S_OK);
  EXPECT_EQ(root->DetachFromParent(), S_OK);
  EXPECT_EQ(root->SetParent(a), S_OK);
  IObject2D* parent = a;
  EXPECT_EQ(root->GetParent(&parent), S_OK);
  EXPECT_EQ(parent, nullptr);
}

}  // namespace
