/*
 * Keeps a caption's text and its renderer record in step: each setter writes straight into the
 * record, and the record's text pointer is re-aimed at the owned string whenever the text changes.
 */
#include "CaptionText.h"

#include "../draw_records.h"

namespace KVR_Scenes {

CaptionText::CaptionText() : record_(NewText2DRecord()) { record_.text = text_.c_str(); }

void CaptionText::SetText(const char* text) {
  // A null text is stored as empty. Assigning may move the string's buffer, so the record's text
  // pointer is refreshed right after.
  text_ = text != nullptr ? text : "";
  record_.text = text_.c_str();
}

void CaptionText::SetColour(uint32_t rgb) {
  // Each channel is one byte of 0xRRGGBB scaled to 0..1: 0xFF8000 gives r 1.0, g 128/255 (about
  // 0.502) and b 0.
  record_.head.r = static_cast<uint8_t>(rgb >> 16) / 255.0f;
  record_.head.g = static_cast<uint8_t>(rgb >> 8) / 255.0f;
  record_.head.b = static_cast<uint8_t>(rgb) / 255.0f;
}

void CaptionText::SetScale(float x, float y) {
  record_.scaleX = x;
  record_.scaleY = y;
}

void CaptionText::SetRotation(float angle, const Point& pivot) {
  record_.head.angle = angle;
  pivot.ToFloat2(pivot_);
  record_.head.pivot = pivot_;
}

void CaptionText::SetAlpha(uint8_t alpha) { record_.head.a = alpha / 255.0f; }

void CaptionText::MoveTo(const Point& position) {
  record_.head.x = position.x;
  record_.head.y = position.y;
}

const IRenderer::Text2DRecord& CaptionText::Record(IRenderer::IFont* font) {
  record_.font = font;
  return record_;
}

}  // namespace KVR_Scenes
