// The renderer's 2D records as the plugin starts them: colour (1, 1, 1, 1), position (0, 0),
// angle 0, no pivot, no texture or font, scale (1, 1).
#pragma once

#include <IRenderer.h>

namespace KVR_Scenes {

inline Draw2DRecord NewDraw2DRecord() { return Draw2DRecord{1.0f, 1.0f, 1.0f, 1.0f, 0, 0, 0.0f, nullptr}; }

inline IRenderer::Sprite2DRecord NewSprite2DRecord() {
  IRenderer::Sprite2DRecord record = {};
  record.head = NewDraw2DRecord();
  return record;
}

inline IRenderer::Text2DRecord NewText2DRecord() {
  IRenderer::Text2DRecord record = {};
  record.head = NewDraw2DRecord();
  record.scaleX = record.scaleY = 1.0f;
  return record;
}

}  // namespace KVR_Scenes
