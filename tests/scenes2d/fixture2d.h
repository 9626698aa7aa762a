// The scenes plugin started against the doubles, with its 2D manager at hand, a 256 x 128
// sheet "sheet" of 4 x 2 cells and helpers that create sprites and read the tree back.
#pragma once

#include <string>
#include <vector>

#include <IKVRSprite.h>

#include "2D/KVRSprite.h"
#include "TextureManager.h"
#include "fixture.h"

using KVR_Scenes::Point;
using SceneRect = KVR_Scenes::Rect;

class Tree2DTest : public ResourcesTest {
 protected:
  void SetUp() override {
    ResourcesTest::SetUp();
    ASSERT_EQ(factory->GetManager2D(&manager), S_OK);
    root = manager;
    std::vector<uint8_t> pixels(256 * 128 * 4, 0xFF);
    ASSERT_EQ(KVR_Scenes::TextureManager::GetInstance()->CreateFromPixels(pixels.data(), 256, 128, "sheet"), S_OK);
    sheet = renderer.created.back();
    logger.Clear();
  }
  void TearDown() override {
    for (IKVRSprite* sprite : held) sprite->Release();
    held.clear();
    ResourcesTest::TearDown();
  }

  // A sprite made by the manager; the test's reference is released at the end.
  IKVRSprite* Sprite(const char* name, int x = 0, int y = 0) {
    IKVRSprite* sprite = nullptr;
    EXPECT_EQ(manager->CreateSprite(name, &sprite), S_OK);
    if (sprite == nullptr) return nullptr;
    held.push_back(sprite);
    sprite->SetPositionXY(x, y);
    return sprite;
  }
  IKVRSprite* SheetSprite(const char* name, int x = 0, int y = 0) {
    IKVRSprite* sprite = Sprite(name, x, y);
    sprite->SetTexture("sheet", 4, 2);
    return sprite;
  }


 public:
  static std::string Name(IKVRObject* object) {
    char buffer[256] = {};
    object->GetName(buffer);
    return buffer;
  }
  // The names of an iterator's entries, walked as a client walks it.
  static std::vector<std::string> Names(IObject2DIterator* iterator) {
    std::vector<std::string> names;
    for (int guard = 0; guard < 1000; ++guard) {
      IObject2D* current = nullptr;
      if (iterator->GetCurrent(&current) != S_OK) break;
      names.push_back(Name(current));
      current->Release();
      if (iterator->Next() == 1) break;
    }
    iterator->Release();
    return names;
  }
  static std::vector<std::string> ChildNames(IObject2D* node) {
    IObject2DIterator* iterator = nullptr;
    EXPECT_EQ(node->GetChildIterator(&iterator), S_OK);
    return iterator != nullptr ? Names(iterator) : std::vector<std::string>{};
  }
  static int ChildCount(IObject2D* node) {
    int count = -1;
    node->GetChildCount(&count);
    return count;
  }

 protected:
  // The frames of each DrawSprites call so far.
  std::vector<std::vector<IRenderer::SpriteFrameRecord>> SpriteCalls() const {
    std::vector<std::vector<IRenderer::SpriteFrameRecord>> calls;
    for (const doubles::DrawCall* call : renderer.Calls(doubles::DrawKind::Sprites)) calls.push_back(call->frames);
    return calls;
  }

  IManager2D* manager = nullptr;
  IObject2D* root = nullptr;
  doubles::FakeTexture* sheet = nullptr;
  std::vector<IKVRSprite*> held;
};
