// Sprites: texture sheets and frame grids, the animation as the queued frames show it, frame
// ranges, alpha, size and the shapes that follow it, rotation, copying and direct drawing.
#include "2D/Emitter2D.h"
#include "2D/Manager2D.h"
#include "fixture2d.h"

namespace {

using Sprites = Tree2DTest;

// SheetSprite makes a 4 by 2 grid over the 256 by 128 sheet that ZeroGridIsTakenAsOneCell shows,
// so each cell is 64 by 64; the frame is 0 before any update.
TEST_F(Sprites, SheetOfFourByTwoAnimatesAtTheSpritesSpeedAndWraps) {
  IKVRSprite* sprite = SheetSprite("S");
  Point size;
  sprite->GetSize(&size);
  EXPECT_EQ(size.x, 64); EXPECT_EQ(size.y, 64);
  int frame = -1;
  sprite->GetFrame(&frame);
  EXPECT_EQ(frame, 0);
  sprite->SetAnimationSpeed(0.5f);
  std::vector<uint32_t> frames;
  // Each update adds half a frame and the drawn cell is the whole part of the total: 0.5 gives 0,
  // 1.0 gives 1, 1.5 gives 1.
  for (int i = 0; i < 20; ++i) {
    root->Update(1.0f);
    root->Draw(nullptr);
    const auto& queued = renderer.drawCalls.back().frames;
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].columns, 4u);
    EXPECT_EQ(queued[0].rows, 2u);
    EXPECT_EQ(queued[0].width, 64);
    frames.push_back(queued[0].frameIndex);
  }
  // Twenty updates at 0.5 reach frame 10, and the eight cells wrap after 7, so the last entry is
  // 10 - 8 = 2.
  EXPECT_EQ(frames, (std::vector<uint32_t>{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 0, 0, 1, 1, 2}));
}

TEST_F(Sprites, FrameRangesAndFramesAreClampedAndWrapped) {
  struct Case {
    int first, last, frame;
    int expectFrame;   // after SetFrame(frame)
    int animatedFrom;  // the frame index after one update at speed 1
  };
  // A negative frame has the range length L added once, a frame past the last is held to the last,
  // and one update at speed 1 then gives first + 1 within the range. Example: range 2..5 has L =
  // 4, so SetFrame(-1) gives -1 + 4 = 3, SetFrame(9) gives 5, and the update gives 2 + 1 = 3.
  const Case cases[] = {
      {5, 2, -1, 3, 3},     // first 2, last 5: L = 4
      {2, 5, 9, 5, 3},      //
      {2, 5, 2, 2, 3},      // not offset by the first frame
      {-3, 20, -1, 7, 1},   // first 0, last 7
      {10, 12, -1, 0, 10},  // wholly past the grid: first 10, last 10
      {6, 7, -3, -1, 7},    // wrapped once only; -1 is the whole texture
  };
  for (const Case& c : cases) {
    IKVRSprite* sprite = SheetSprite("S");
    sprite->SetFrameRange(c.first, c.last);
    sprite->SetFrame(c.frame);
    int frame = 0;
    sprite->GetFrame(&frame);
    EXPECT_EQ(frame, c.expectFrame) << c.first << ".." << c.last << " frame " << c.frame;
    sprite->SetAnimationSpeed(1.0f);
    root->Update(1.0f);
    sprite->GetFrame(&frame);
    EXPECT_EQ(frame, c.animatedFrom) << c.first << ".." << c.last;
    // Free takes S out of the tree and the registry so the next case can use the name again; held
    // is emptied so it no longer lists the sprite that Release drops.
    sprite->Free();
    held.clear();
    sprite->Release();
  }
  // A frame of -1 reaches the renderer as the whole-texture index.
  IKVRSprite* sprite = SheetSprite("Whole");
  // Range 0..0 has L = 1, so SetFrame(-2) gives -2 + 1 = -1; no speed is set in this part, and the
  // cell index drawn is -1 read as unsigned.
  sprite->SetFrameRange(0, 0);
  sprite->SetFrame(-2);
  root->Update(1.0f);
  root->Draw(nullptr);
  EXPECT_EQ(renderer.drawCalls.back().frames.at(0).frameIndex, 0xFFFFFFFFu);
}

// IsPlaying is read before each update, on frames 0, 1, 2 and then after the wrap back to 0; only
// the last frame, without looping, answers false.
TEST_F(Sprites, IsPlayingWhileLoopingOrShortOfTheLastFrame) {
  IKVRSprite* sprite = SheetSprite("S");
  sprite->SetFrameRange(0, 2);
  sprite->SetAnimationSpeed(1.0f);
  std::vector<bool> playing;
  for (int i = 0; i < 4; ++i) {
    bool p = false;
    sprite->IsPlaying(&p);
    playing.push_back(p);
    root->Update(1.0f);
  }
  EXPECT_EQ(playing, (std::vector<bool>{true, true, false, true}));
  // With looping on, the last frame no longer ends the play.
  sprite->SetLoop(true);
  sprite->SetFrame(2);
  bool p = false;
  sprite->IsPlaying(&p);
  EXPECT_TRUE(p);
}

// A column count of 0 and a row count of -2 are both taken as 1 with one warning, so the single
// cell is the whole sheet and speed cannot move the frame.
TEST_F(Sprites, ZeroGridIsTakenAsOneCell) {
  IKVRSprite* sprite = Sprite("S");
  sprite->SetTexture("sheet", 0, -2);
  EXPECT_EQ(logger.Warnings(),
            std::vector<std::string>{"KVRSprite: sprite **S** needs at least one frame column and row; 1 is taken."});
  Point size;
  sprite->GetSize(&size);
  EXPECT_EQ(size.x, 256); EXPECT_EQ(size.y, 128);
  sprite->SetAnimationSpeed(3.0f);
  root->Update(1.0f);
  int frame = -1;
  sprite->GetFrame(&frame);
  EXPECT_EQ(frame, 0);
}

// A name that is not found warns once, and the sprite still draws, with a texture other than the
// sheet.
TEST_F(Sprites, UnknownTextureTakesTheDefault) {
  IKVRSprite* sprite = Sprite("S");
  sprite->SetTexture("nothing", 1, 1);
  EXPECT_EQ(logger.Warnings().size(), 1u);
  root->Update(1.0f);
  root->Draw(nullptr);
  EXPECT_EQ(renderer.drawCalls.at(0).frames.size(), 1u);
  EXPECT_NE(renderer.drawCalls[0].frames[0].texture, sheet);
}

TEST_F(Sprites, AlphaRoundTrips) {
  IKVRSprite* sprite = Sprite("S");
  for (int alpha : {0, 1, 127, 128, 254, 255}) {
    sprite->SetAlpha(static_cast<uint8_t>(alpha));
    uint8_t out = 0;
    sprite->GetAlpha(&out);
    EXPECT_EQ(out, alpha);
  }
}

// Until a shape is given, the rectangle is position plus size and the circle is centred on it: 100
// + 30 / 2 = 115, 50 + 10 / 2 = 55, radius 30, the width here.
TEST_F(Sprites, ShapesFollowTheSizeUntilAShapeIsGiven) {
  IKVRSprite* sprite = Sprite("S", 100, 50);
  sprite->SetSize(30, 10);
  SceneRect r;
  sprite->GetRect(&r);
  EXPECT_EQ(r.left, 100); EXPECT_EQ(r.top, 50); EXPECT_EQ(r.right, 130); EXPECT_EQ(r.bottom, 60);
  Point centre;
  float radius = 0;
  sprite->GetCircle(&centre, &radius);
  EXPECT_EQ(centre.x, 115); EXPECT_EQ(centre.y, 55);
  EXPECT_EQ(radius, 30.0f);
  // A given rectangle is relative to the position, 100 + 1 = 101 and 100 + 3 = 103, and a later
  // SetSize leaves it alone.
  const SceneRect given(1, 2, 3, 4);
  sprite->SetRectShape(&given);
  sprite->SetSize(80, 90);
  sprite->GetRect(&r);
  EXPECT_EQ(r.left, 101); EXPECT_EQ(r.right, 103);
  Point size;
  sprite->GetSize(&size);
  EXPECT_EQ(size.x, 80); EXPECT_EQ(size.y, 90);
}

// A pivot inside the 64 by 64 sprite is stored absolute, 100 + 10 = 110, and reaches the renderer
// with the angle.
TEST_F(Sprites, RotationTurnsAboutAPivotOnTheSpriteAndMovesOtherwise) {
  IKVRSprite* sprite = SheetSprite("S", 100, 100);
  const Point onSprite(10, 10);
  sprite->SetRotation(0.5f, &onSprite);
  float angle = 0;
  Point pivot;
  sprite->GetRotation(&angle, &pivot);
  EXPECT_EQ(angle, 0.5f);
  EXPECT_EQ(pivot.x, 110); EXPECT_EQ(pivot.y, 110);
  root->Update(1.0f);
  root->Draw(nullptr);
  EXPECT_EQ(renderer.drawCalls.at(0).pivots.at(0), (std::vector<float>{110.0f, 110.0f}));
  EXPECT_EQ(renderer.drawCalls[0].frames[0].head.angle, 0.5f);

  // A pivot outside the sprite stores no rotation; the sprite is moved instead, and its child
  // moves with it.
  IKVRSprite* other = SheetSprite("T", 100, 100);
  IKVRSprite* child = Sprite("C", 1, 1);
  other->Attach(child);
  const Point offSprite(200, 0);
  other->SetRotation(0.5f, &offSprite);
  other->GetRotation(&angle, &pivot);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(pivot.x, 0); EXPECT_EQ(pivot.y, 0);
  Point position;
  other->GetAbsolutePosition(&position);
  // 141.42 times sin 0.5 is about 67.8 and times cos 0.5 about 124.1, cut to whole numbers; the
  // child at 1,1 then lands at 34 and -23.
  EXPECT_EQ(position.x, 100 - 67); EXPECT_EQ(position.y, 100 - 124);  // moved by 141.42 along 0.5 rad
  child->GetAbsolutePosition(&position);
  EXPECT_EQ(position.x, 34); EXPECT_EQ(position.y, -23);
}

// U toggled once is set; V toggled twice is clear again.
TEST_F(Sprites, FlipsToggle) {
  IKVRSprite* sprite = SheetSprite("S");
  sprite->ToggleFlipU();
  sprite->ToggleFlipV();
  sprite->ToggleFlipV();
  root->Update(1.0f);
  root->Draw(nullptr);
  EXPECT_EQ(renderer.drawCalls.at(0).frames.at(0).flipU, 1);
  EXPECT_EQ(renderer.drawCalls[0].frames[0].flipV, 0);
}

// Clone finds S by name and copies its place, visibility, size, alpha, flip, texture, range and
// speed into T.
TEST_F(Sprites, CloneCopiesARegisteredSprite) {
  IKVRSprite* source = SheetSprite("S", 7, 8);
  source->SetAnimationSpeed(0.25f);
  source->SetFrameRange(1, 6);
  source->SetAlpha(100);
  source->ToggleFlipU();
  source->SetVisible(false);
  IKVRSprite* copy = Sprite("T");
  EXPECT_EQ(copy->Clone("S"), S_OK);
  Point p;
  copy->GetPosition(&p);
  EXPECT_EQ(p.x, 7); EXPECT_EQ(p.y, 8);
  bool visible = true;
  // IsVisible answers 1 for the copied hidden state; the copy is shown again so the draw below
  // queues a frame.
  EXPECT_EQ(copy->IsVisible(&visible), 1);
  copy->SetVisible(true);
  copy->GetSize(&p);
  EXPECT_EQ(p.x, 64); EXPECT_EQ(p.y, 64);
  uint8_t alpha = 0;
  copy->GetAlpha(&alpha);
  EXPECT_EQ(alpha, 100);
  copy->SetFrame(-1);
  int frame = 0;
  copy->GetFrame(&frame);
  // Range 1..6 has L = 6, so -1 + 6 = 5.
  EXPECT_EQ(frame, 5);  // range 1..6
  root->Update(4.0f);
  root->Draw(nullptr);
  const auto& frames = renderer.drawCalls.at(0).frames;
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].texture, sheet);
  EXPECT_EQ(frames[0].flipU, 1);
  // Four units at 0.25 make one frame, so the cell is the first, 1, plus 1.
  EXPECT_EQ(frames[0].frameIndex, 2u);  // 0.25 x 4 = one frame past the first

  EXPECT_EQ(copy->Clone("Nobody"), E_FAIL);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"KVRSprite: Failed to clone. Sprite **Nobody** doesn`t created."});
  EXPECT_EQ(copy->CopyFrom(nullptr), E_FAIL);
}

// From an emitter only alpha and speed are taken, plus the position every object shares; the sheet
// and grid stay.
TEST_F(Sprites, CopyFromAnEmitterTakesItsAlphaAndSpeedOnly) {
  auto* emitter = new KVR_Scenes::Emitter2D("fx", nullptr, nullptr);
  ASSERT_EQ(KVR_Scenes::Manager2D::GetInstance()->Attach(emitter), S_OK);
  emitter->SetAlpha(100);
  emitter->SetSpeed(1.0f);
  emitter->SetPositionXY(9, 11);
  IKVRSprite* sprite = SheetSprite("S");
  EXPECT_EQ(sprite->CopyFrom(emitter), S_OK);
  emitter->Release();
  uint8_t alpha = 0;
  sprite->GetAlpha(&alpha);
  EXPECT_EQ(alpha, 100);
  Point p;
  sprite->GetPosition(&p);
  EXPECT_EQ(p.x, 9); EXPECT_EQ(p.y, 11);  // the tree part, as from any object
  std::vector<uint32_t> frames;
  for (int i = 0; i < 2; ++i) {
    root->Update(1.0f);
    root->Draw(nullptr);
    const auto& queued = renderer.drawCalls.back().frames;
    ASSERT_EQ(queued.size(), 1u) << "the emitter has no particles to queue";
    EXPECT_EQ(queued[0].texture, sheet) << "the sprite keeps its own texture";
    frames.push_back(queued[0].frameIndex);
  }
  // At speed 1 the frames run 1, then 2.
  EXPECT_EQ(frames, (std::vector<uint32_t>{1, 2})) << "one frame a unit, the emitter's speed";
}

// Cloning a sprite with no texture drops the target's sheet reference, and Draw then fails for
// want of a texture.
TEST_F(Sprites, CopyingASpriteWithoutTextureDropsTheTexture) {
  IKVRSprite* bare = Sprite("Bare");
  IKVRSprite* textured = SheetSprite("T");
  const int32_t sheetRefs = sheet->refs;
  EXPECT_EQ(textured->Clone("Bare"), S_OK);
  EXPECT_EQ(sheet->refs, sheetRefs - 1);
  EXPECT_EQ(textured->Draw(nullptr), E_FAIL);
  textured->SetTexture("sheet", 4, 2);  // nothing left to release twice
  EXPECT_EQ(sheet->refs, sheetRefs);
  // A sprite cloned from itself stays as it is.
  textured->SetAlpha(77);
  // Cloning itself changes neither alpha nor the sheet's count.
  EXPECT_EQ(textured->Clone("T"), S_OK);
  uint8_t alpha = 0;
  textured->GetAlpha(&alpha);
  EXPECT_EQ(alpha, 77);
  EXPECT_EQ(sheet->refs, sheetRefs);
  (void)bare;
}

// An unattached sprite can draw itself, but only once it has a texture.
TEST_F(Sprites, DrawsItselfWithTheClipGiven) {
  IKVRSprite* part = new KVR_Scenes::KVRSprite("Part");  // outside the tree, as GUI parts are
  EXPECT_EQ(part->Draw(nullptr), E_FAIL);
  part->SetTexture("sheet", 4, 2);
  part->SetPositionXY(5, 6);
  const SceneRect clip(1, 2, 30, 40);
  EXPECT_EQ(part->Draw(&clip), S_OK);
  EXPECT_EQ(part->Draw(nullptr), S_OK);
  // Hidden, Draw still answers S_OK but queues nothing, so two calls are recorded.
  part->SetVisible(false);
  EXPECT_EQ(part->Draw(nullptr), S_OK);
  ASSERT_EQ(renderer.drawCalls.size(), 2u);
  const auto& clipped = renderer.drawCalls[0];
  EXPECT_TRUE(clipped.clipped);
  EXPECT_EQ(clipped.clip.left, 1); EXPECT_EQ(clipped.clip.top, 2);
  EXPECT_EQ(clipped.clip.right, 30); EXPECT_EQ(clipped.clip.bottom, 40);
  ASSERT_EQ(clipped.frames.size(), 1u);
  EXPECT_EQ(clipped.frames[0].head.x, 5); EXPECT_EQ(clipped.frames[0].head.y, 6);
  EXPECT_FALSE(renderer.drawCalls[1].clipped);
  // Updated outside the tree, it queues nothing that the manager did not ask for.
  part->Release();
}

// The hit area includes both edges: 100 + 64 = 164 and 100 + 32 = 132 are inside, 165 is not.
TEST_F(Sprites, HitTestIncludesTheEdges) {
  KVR_Scenes::KVRSprite* sprite = new KVR_Scenes::KVRSprite("S");
  sprite->SetPositionXY(100, 100);
  sprite->SetSize(64, 32);
  const Point inside(164, 132), outside(165, 100), corner(100, 100);
  EXPECT_TRUE(sprite->HitTest(&inside));
  EXPECT_TRUE(sprite->HitTest(&corner));
  EXPECT_FALSE(sprite->HitTest(&outside));
  sprite->Release();
}

}  // namespace
