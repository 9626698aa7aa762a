// The geometry work of a vector image, done once when it is created: the sizing pass over the
// primitives, and the generation pass that writes the vertices of points, polylines (narrow
// or as bands), Bezier segments (128 samples, narrow or as bands) and polygons, and hands each
// primitive to the batch builder. Needs no device.
#pragma once

#include <cstdint>

#include <VectorPrimitive.h>
#include <d3d9types.h>

#include "vector_image_batch.h"

inline constexpr uint32_t kPointsVertexBytes = 16;  // x, y, z, colour
inline constexpr uint32_t kLinesVertexBytes = 12;   // x, y, colour
inline constexpr uint32_t kBezierSamples = 128;

// Vertices of each buffer, the largest single primitive and the batches to reserve.
struct VectorImageSizes {
  uint64_t points = 0;
  uint64_t lines = 0;
  uint64_t bezier = 0;
  uint64_t largest = 0;
  uint64_t batches = 0;
};

// False when a drawable polyline or polygon has no point array.
bool MeasureVectorPrimitives(uint32_t count, const VectorPrimitive* primitives, VectorImageSizes& sizes);

// Writes every drawable primitive into the buffers sized by MeasureVectorPrimitives (a buffer
// may be null when its size is 0) and adds it to the batches.
void GenerateVectorPrimitives(uint32_t count, const VectorPrimitive* primitives, uint8_t* points, uint8_t* lines,
                              uint8_t* bezier, IBatchAccumulate& batches);

// 0xFF000000 | red << 16 | green << 8 | blue, each component times 255 truncated toward zero
// and cut to its low 8 bits.
D3DCOLOR VectorColour(float r, float g, float b);
