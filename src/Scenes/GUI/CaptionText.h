// The caption of a window or button: its own copy of the text and the renderer record that draws
// it (white, unscaled, unturned until set). The owner places it and gives it the font at drawing.
#pragma once

#include <string>

#include <IRenderer.h>
#include <KVRMath.h>

namespace KVR_Scenes {

class CaptionText {
 public:
  CaptionText();
  CaptionText(const CaptionText&) = delete;
  CaptionText& operator=(const CaptionText&) = delete;

  void SetText(const char* text);
  void SetColour(uint32_t rgb);  // 0xRRGGBB; alpha stays
  void SetScale(float x, float y);
  // The pivot, in screen pixels, is kept here; the record points at it from now on.
  void SetRotation(float angle, const Point& pivot);
  void SetAlpha(uint8_t alpha);
  void MoveTo(const Point& position);

  const std::string& Text() const { return text_; }
  // The record to draw, with the renderer font of this frame.
  const IRenderer::Text2DRecord& Record(IRenderer::IFont* font);

 private:
  std::string text_;
  IRenderer::Text2DRecord record_;
  float pivot_[2] = {0.0f, 0.0f};
};

}  // namespace KVR_Scenes
