// KVRSprite: a 2D tree node that shows a texture, or one cell of it cut into a grid of frames,
// and can play a range of frames as an animation. In the 2D manager's tree each update queues
// its frame record for the manager's single draw call; GUI controls keep sprites outside the
// tree as parts and draw them directly with their clip.
#pragma once

#include <IKVRSprite.h>
#include <IRenderer.h>

#include "Object2D.h"

namespace KVR_Scenes {

class CTexture;
class Manager2D;

class KVRSprite : public Object2D, public virtual IKVRSprite {
 public:
  explicit KVRSprite(const char* name, int32_t type = OBJECT_TYPE_SPRITE);
  ~KVRSprite() override;

  HRESULT SetTexture(const char* name, int columns, int rows) override;
  HRESULT IsPlaying(bool* out) override;
  HRESULT SetLoop(bool loop) override;
  HRESULT SetAnimationSpeed(float framesPerUnit) override;
  HRESULT SetFrameRange(int first, int last) override;
  HRESULT SetFrame(int index) override;
  HRESULT GetFrame(int* out) override;
  HRESULT SetAlpha(uint8_t alpha) override;
  HRESULT GetAlpha(uint8_t* out) override;
  HRESULT SetSize(int width, int height) override;
  HRESULT GetSize(Point* out) override;
  HRESULT SetRotation(float angle, const Point* pivot) override;
  HRESULT GetRotation(float* angle, Point* pivot) override;
  HRESULT ToggleFlipU() override;
  HRESULT ToggleFlipV() override;

  HRESULT SetPositionXY(int x, int y) override;
  HRESULT Draw(const Rect* clip) override;
  HRESULT Update(float dt) override;
  HRESULT UpdateTransform() override;
  HRESULT CopyFrom(IObject2D* source) override;
  HRESULT Clone(const char* name) override;

  // True when p lies on the frame record's rectangle, edges included.
  bool HitTest(const Point* p) const;

  const IRenderer::SpriteFrameRecord& GetFrameRecord() const { return record_; }
  float GetAnimationSpeed() const { return speed_; }

 protected:
  void* FindInterface(REFIID iid) override;
  // Copies the sprite part of `source` (texture, grid, animation, alpha, size, rotation, flips).
  void CopySpriteFrom(KVRSprite& source);
  // Advances the animation by dt and sets the frame index from it.
  void StepAnimation(float dt);
  void ReleaseTexture();
  // Clone from the sprite registered under `name` in the registry that `find` looks in; `kind`
  // names the kind in the warning when there is none.
  HRESULT CloneRegistered(const char* name, KVRSprite* (Manager2D::*find)(uint32_t), const char* kind);

  CTexture* texture_ = nullptr;
  float speed_ = 0.0f;
  uint8_t loop_ = 0;
  int32_t firstFrame_ = 0;
  int32_t lastFrame_ = 0;
  float framePosition_ = 0.0f;
  IRenderer::SpriteFrameRecord record_;
  float pivot_[2] = {0.0f, 0.0f};  // record_.head.pivot points here while a pivot is set
};

}  // namespace KVR_Scenes
