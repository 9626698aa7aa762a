/*
 * Implements the sprite node. SetTexture takes a texture from the texture manager, cuts it into a
 * grid of frames, and sets the record's size and full frame range. The animation fields (speed,
 * loop, range, fractional position) drive the record's frame index on each visible Update. All
 * drawing state lives in record_: Update hands it to the 2D manager's queue around the children's
 * update, and Draw sends it straight to the renderer with an optional clip. Position changes copy
 * the absolute position into the record. The copy and clone paths rebuild this sprite from a
 * registered one through the public setters.
 */
#include "KVRSprite.h"

#include <cmath>
#include <crc32.h>

#include "../TextureManager.h"
#include "../draw_records.h"
#include "../module.h"
#include "Emitter2D.h"
#include "Manager2D.h"

namespace KVR_Scenes {

namespace {

// Frame index that names no grid cell. A new sprite keeps it until SetTexture sets index 0.
constexpr uint32_t kWholeTexture = 0xFFFFFFFFu;

// Frame count of a grid, kept within int32 so the last frame index stays representable.
int32_t GridFrames(uint32_t columns, uint32_t rows) {
  // Multiplied in 64 bits so that 65536 columns by 65536 rows gives 2^32 and saturates to
  // INT32_MAX instead of wrapping to 0.
  const int64_t frames = static_cast<int64_t>(columns) * rows;
  return frames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frames);
}

// Truncated towards zero, saturated to int32; not a number gives 0.
int32_t TruncateToInt(double value) {
  // Not a number is the only value unequal to itself.
  if (!(value == value)) return 0;
  // Out-of-range doubles are clamped before the cast, because casting them to int32 is undefined.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// i wrapped once into a range of length L (not offset by the range's start).
int64_t WrapOnce(int64_t i, int64_t length) {
  // Only one length is added or subtracted. With length 5, -2 gives 3 and 7 gives 2, but 12 gives
  // 7, which is still outside.
  if (i < 0) return i + length;
  return i < length ? i : i - length;
}

}  // namespace

// Every record field is zeroed first; then the head, full alpha modulation and the whole-texture
// index are set.
KVRSprite::KVRSprite(const char* name, int32_t type) : Object2D(name, type) {
  record_ = {};
  record_.head = NewDraw2DRecord();
  record_.modulateAlpha = 1;
  record_.frameIndex = kWholeTexture;
}

KVRSprite::~KVRSprite() { ReleaseTexture(); }

void* KVRSprite::FindInterface(REFIID iid) {
  if (iid == IID_IKVRSprite) return static_cast<IKVRSprite*>(this);
  return Object2D::FindInterface(iid);
}

// Drops both references the sprite holds: the texture object and the renderer texture taken from
// it.
void KVRSprite::ReleaseTexture() {
  ReleaseAndClear(texture_);
  ReleaseAndClear(record_.texture);
}

HRESULT KVRSprite::SetTexture(const char* name, int columns, int rows) {
  // A null name is looked up as the empty string.
  const std::string textureName = name != nullptr ? name : "";
  // Zero or negative counts become 1 per axis, so the size divisions below never divide by zero;
  // for example (0, 4) becomes (1, 4).
  if (columns < 1 || rows < 1) {
    LogWarning("KVRSprite: sprite **" + name_ + "** needs at least one frame column and row; 1 is taken.");
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
  }
  ReleaseTexture();
  texture_ = TextureManager::GetInstance()->Get(textureName);
  int width = 0, height = 0;
  // When no texture comes back, width and height stay 0, and so does the frame size.
  if (texture_ != nullptr) {
    texture_->GetRendererTexture(&record_.texture);
    texture_->GetWidth(&width);
    texture_->GetHeight(&height);
  }
  record_.frameIndex = 0;
  record_.columns = static_cast<uint32_t>(columns);
  record_.rows = static_cast<uint32_t>(rows);
  // Each frame is one grid cell. A 256 by 128 texture in 4 columns and 2 rows gives a 64 by 64
  // sprite, and remainder pixels are dropped.
  static_cast<IKVRSprite*>(this)->SetSize(static_cast<int>(static_cast<uint32_t>(width) / record_.columns),
                                          static_cast<int>(static_cast<uint32_t>(height) / record_.rows));
  // The range resets to the whole grid, 0 to columns*rows-1, which is 7 for the 4 by 2 grid.
  firstFrame_ = 0;
  lastFrame_ = GridFrames(record_.columns, record_.rows) - 1;
  return S_OK;
}

// A looping sprite always counts as playing; otherwise it plays until the frame index reaches the
// range's last frame. The whole-texture index reads as -1 here.
HRESULT KVRSprite::IsPlaying(bool* out) {
  if (out == nullptr) return E_FAIL;
  *out = loop_ != 0 || static_cast<int32_t>(record_.frameIndex) < lastFrame_;
  return S_OK;
}

HRESULT KVRSprite::SetLoop(bool loop) {
  loop_ = loop ? 1 : 0;
  return S_OK;
}

// Frames per unit of update time. Zero or a negative value keeps Update from stepping the
// animation.
HRESULT KVRSprite::SetAnimationSpeed(float framesPerUnit) {
  speed_ = framesPerUnit;
  return S_OK;
}

// The bounds may come in either order and are then clamped into the grid. With 8 frames, (9, -3)
// becomes 0..7, and (10, 12) becomes 10..7, which the last step raises to 10..10.
HRESULT KVRSprite::SetFrameRange(int first, int last) {
  firstFrame_ = std::min(first, last);
  lastFrame_ = std::max(first, last);
  if (firstFrame_ < 0) firstFrame_ = 0;
  const int32_t frames = GridFrames(record_.columns, record_.rows);
  if (lastFrame_ < 0 || lastFrame_ >= frames) lastFrame_ = frames - 1;
  // A range wholly past the grid would otherwise end before it starts.
  if (firstFrame_ > lastFrame_) lastFrame_ = firstFrame_;
  return S_OK;
}

// The index is wrapped by the range's length only. With range 4..7 (length 4), SetFrame(5) stores
// 1 and SetFrame(-1) stores 3. framePosition_ is untouched, so while the animation runs the next
// step overwrites the index.
HRESULT KVRSprite::SetFrame(int index) {
  const int64_t length = static_cast<int64_t>(lastFrame_) - firstFrame_ + 1;
  record_.frameIndex = static_cast<uint32_t>(WrapOnce(index, length));
  return S_OK;
}

HRESULT KVRSprite::GetFrame(int* out) {
  if (out == nullptr) return E_FAIL;
  *out = static_cast<int>(record_.frameIndex);
  return S_OK;
}

HRESULT KVRSprite::SetAlpha(uint8_t alpha) {
  // The alpha is kept as a 0..1 float in the record head. GetAlpha multiplies back by 255 and
  // truncates rather than rounds.
  record_.head.a = static_cast<float>(alpha / 255.0);
  return S_OK;
}

HRESULT KVRSprite::GetAlpha(uint8_t* out) {
  if (out == nullptr) return E_FAIL;
  *out = static_cast<uint8_t>(record_.head.a * 255.0);
  return S_OK;
}

// Once a shape has been set (shapeSet_ nonzero), resizing leaves the collision shapes alone.
// Otherwise the rectangle's right and bottom follow the size, and the circle centres on it with
// the larger side as radius: 64 by 32 gives centre (32, 16) and radius 64.
HRESULT KVRSprite::SetSize(int width, int height) {
  record_.width = width;
  record_.height = height;
  if (shapeSet_ == 0) {
    rect_.right = width;
    rect_.bottom = height;
    circle_ = Circle(Point(width / 2, height / 2), static_cast<float>(std::max(width, height)));
    UpdateAbsoluteShapes();
  }
  return S_OK;
}

HRESULT KVRSprite::GetSize(Point* out) {
  if (out == nullptr) return E_FAIL;
  *out = Point(record_.width, record_.height);
  return S_OK;
}

// The pivot is relative to the absolute position. When it falls on the sprite, edges included, the
// angle and the absolute pivot are stored and the record's pivot points at pivot_.
HRESULT KVRSprite::SetRotation(float angle, const Point* pivot) {
  if (pivot == nullptr) return E_FAIL;
  const Point& a = absolutePosition_;
  const int64_t pivotX = static_cast<int64_t>(a.x) + pivot->x, pivotY = static_cast<int64_t>(a.y) + pivot->y;
  if (a.x <= pivotX && pivotX <= static_cast<int64_t>(a.x) + record_.width && a.y <= pivotY &&
      pivotY <= static_cast<int64_t>(a.y) + record_.height) {
    record_.head.angle = angle;
    pivot_[0] = static_cast<float>(pivotX);
    pivot_[1] = static_cast<float>(pivotY);
    record_.head.pivot = pivot_;
    return S_OK;
  }
  // A pivot off the sprite moves it by the pivot's distance in the angle's direction instead.
  const int64_t dx = static_cast<int64_t>(a.x) - pivot->x, dy = static_cast<int64_t>(a.y) - pivot->y;
  // Sprite at (100, 50), 64 by 64, with pivot (-20, 0): the pivot x of 80 is off the sprite, dx is
  // 120, dy is 50 and the distance is 130. Angle 0 then lowers y by 130 and leaves x, and the
  // angle itself is not stored.
  const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
  position_.x = TruncateToInt(position_.x - static_cast<double>(TruncateToInt(std::sin(angle) * distance)));
  position_.y = TruncateToInt(position_.y - static_cast<double>(TruncateToInt(std::cos(angle) * distance)));
  // The node's absolute position is recomputed first, then each child's, so the record and the
  // children follow the move.
  static_cast<IObject2D*>(this)->UpdateTransform();
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateTransform();
  return S_OK;
}

// Returns the absolute pivot that SetRotation stored, not the relative one passed in, or (0, 0)
// when no pivot is set.
HRESULT KVRSprite::GetRotation(float* angle, Point* pivot) {
  if (angle == nullptr || pivot == nullptr) return E_FAIL;
  *angle = record_.head.angle;
  *pivot = record_.head.pivot != nullptr
               ? Point(static_cast<int32_t>(pivot_[0]), static_cast<int32_t>(pivot_[1]))
               : Point(0, 0);
  return S_OK;
}

HRESULT KVRSprite::ToggleFlipU() {
  record_.flipU = record_.flipU != 0 ? 0 : 1;
  return S_OK;
}

HRESULT KVRSprite::ToggleFlipV() {
  record_.flipV = record_.flipV != 0 ? 0 : 1;
  return S_OK;
}

// The record head keeps absolute coordinates, so both position paths copy absolutePosition_ after
// the base class recomputes it.
HRESULT KVRSprite::SetPositionXY(int x, int y) {
  Object2D::SetPositionXY(x, y);
  record_.head.x = absolutePosition_.x;
  record_.head.y = absolutePosition_.y;
  return S_OK;
}

HRESULT KVRSprite::UpdateTransform() {
  Object2D::UpdateTransform();
  record_.head.x = absolutePosition_.x;
  record_.head.y = absolutePosition_.y;
  return S_OK;
}

// Direct path for callers outside the queue. A hidden sprite draws nothing and succeeds; a missing
// renderer texture or renderer fails. The clip is copied field by field into the renderer's own
// Rect type.
HRESULT KVRSprite::Draw(const Rect* clip) {
  if (visible_ == 0) return S_OK;
  if (record_.texture == nullptr || g_module.renderer == nullptr) return E_FAIL;
  if (clip == nullptr) {
    g_module.renderer->DrawSprites(1, &record_, nullptr);
  } else {
    const ::Rect rendererClip = {clip->left, clip->top, clip->right, clip->bottom};
    g_module.renderer->DrawSprites(1, &record_, &rendererClip);
  }
  return S_OK;
}

// framePosition_ is a fractional offset into the range. For range 2..5 (length 4), position 4.5 is
// not folded because its truncation 4 is not above 4, and it wraps to offset 0, frame 2. Position
// 5.3 folds to 1.0, losing its fraction, and shows frame 3.
void KVRSprite::StepAnimation(float dt) {
  const int64_t length = static_cast<int64_t>(lastFrame_) - firstFrame_ + 1;
  // Keeps fmod and WrapOnce away from a zero length.
  if (length <= 0) return;
  double position = static_cast<double>(framePosition_) + static_cast<double>(speed_) * dt;
  // Past the range the position restarts from its whole frames modulo the length; a position
  // that is not a number, or below the range, is folded the same way so it stays countable.
  if (!std::isfinite(position)) position = 0.0;
  if (std::trunc(position) > static_cast<double>(length) || position < -static_cast<double>(length))
    position = std::fmod(std::floor(position), static_cast<double>(length));
  framePosition_ = static_cast<float>(position);
  record_.frameIndex = static_cast<uint32_t>(firstFrame_ + WrapOnce(static_cast<int64_t>(framePosition_), length));
}

// A hidden sprite neither animates, queues nor updates its children. The record is queued only
// with a renderer texture and an existing manager. It goes in before the children's records when
// reversedOrder_ is zero and after them otherwise.
HRESULT KVRSprite::Update(float dt) {
  if (visible_ == 0) return S_OK;
  if (speed_ > 0.0f) StepAnimation(dt);
  Manager2D* manager = Manager2D::Existing();
  const bool queued = record_.texture != nullptr && manager != nullptr;
  if (reversedOrder_ == 0 && queued) manager->AddQuads(1, &record_);
  UpdateChildren(dt);
  if (reversedOrder_ != 0 && queued) manager->AddQuads(1, &record_);
  return S_OK;
}

void KVRSprite::CopySpriteFrom(KVRSprite& source) {
  // The name first: the source may hold the only reference to this texture.
  const std::string textureName = source.texture_ != nullptr ? source.texture_->GetNameString() : std::string();
  // The grid counts are also read before ReleaseTexture. SetTexture by name resets the size and
  // frame range, which the lines below then overwrite from the source, restarting the animation at
  // position 0.
  const bool hadTexture = source.texture_ != nullptr;
  const int columns = static_cast<int>(source.record_.columns), rows = static_cast<int>(source.record_.rows);
  ReleaseTexture();
  if (hadTexture) static_cast<IKVRSprite*>(this)->SetTexture(textureName.c_str(), columns, rows);
  speed_ = source.speed_;
  loop_ = source.loop_;
  firstFrame_ = source.firstFrame_;
  lastFrame_ = source.lastFrame_;
  framePosition_ = 0.0f;
  IKVRSprite* self = this;
  uint8_t alpha = 255;
  source.GetAlpha(&alpha);
  self->SetAlpha(alpha);
  // Set after SetTexture, which would otherwise replace the size with the grid cell size.
  self->SetSize(source.record_.width, source.record_.height);
  float angle = 0.0f;
  Point pivot(0, 0);
  // The pivot comes back absolute from the source, and SetRotation takes it as relative to this
  // sprite's absolute position.
  source.GetRotation(&angle, &pivot);
  self->SetRotation(angle, &pivot);
  record_.flipU = source.record_.flipU;
  record_.flipV = source.record_.flipV;
}

// Base fields are copied first; without a manager nothing more is. The source is looked up by id
// in its own type's registry, so only a registered object passes on sprite data, and copying from
// itself is skipped.
HRESULT KVRSprite::CopyFrom(IObject2D* source) {
  if (source == nullptr) return E_FAIL;
  Object2D::CopyFrom(source);
  Manager2D* manager = Manager2D::Existing();
  if (manager == nullptr) return S_OK;
  int type = 0;
  source->GetType(&type);
  const uint32_t id = IdOf(source);
  KVRSprite* s = nullptr;
  if (type == OBJECT_TYPE_SPRITE) s = manager->FindSprite(id);
  if (type == OBJECT_TYPE_SPRITE_EX) s = manager->FindSpriteEx(id);
  if (type == OBJECT_TYPE_EMITTER_2D) {
    // From an emitter a sprite takes only how it fades and how fast it runs.
    if (auto* emitter = dynamic_cast<Emitter2D*>(manager->FindEmitter(id))) {
      uint8_t alpha = 255;
      emitter->GetAlpha(&alpha);
      static_cast<IKVRSprite*>(this)->SetAlpha(alpha);
      static_cast<IKVRSprite*>(this)->SetAnimationSpeed(emitter->GetSpeed());
    }
    return S_OK;
  }
  if (s == nullptr || s == this) return S_OK;
  CopySpriteFrom(*s);
  return S_OK;
}

HRESULT KVRSprite::Clone(const char* name) { return CloneRegistered(name, &Manager2D::FindSprite, "Sprite"); }

// The name is hashed to the id the registries match. The registered sprite is then copied into
// this one through CopyFrom, which looks it up again by that id.
HRESULT KVRSprite::CloneRegistered(const char* name, KVRSprite* (Manager2D::*find)(uint32_t), const char* kind) {
  if (name == nullptr) return E_FAIL;
  Manager2D* manager = Manager2D::Existing();
  KVRSprite* found = manager != nullptr ? (manager->*find)(CalcCRC32(name)) : nullptr;
  if (found == nullptr) {
    LogWarning(std::string("KVRSprite: Failed to clone. ") + kind + " **" + name + "** doesn`t created.");
    return E_FAIL;
  }
  return static_cast<IObject2D*>(this)->CopyFrom(found->AsObject2D());
}

// Tests the record's absolute position and frame size, not rect_ or circle_.
bool KVRSprite::HitTest(const Point* p) const {
  if (p == nullptr) return false;
  return Rect(record_.head.x, record_.head.y, record_.head.x + record_.width, record_.head.y + record_.height)
      .Contains(*p);
}

}  // namespace KVR_Scenes
