// The device vertices of 2D drawing, the colour conversions and the pending line and polygon
// batches with their index builders. Pure logic: no device calls, so it is tested without GL.
#pragma once

#include <cstdint>
#include <vector>

#include <IRenderer.h>

// A pre-transformed vertex of the 2D primitives (20 bytes).
struct ColourVertex2D {
  float x, y, z, rhw;
  uint32_t color;  // A8R8G8B8
};
static_assert(sizeof(ColourVertex2D) == 20, "ColourVertex2D must be 20 bytes");

// A pre-transformed textured vertex of the 2D quads (28 bytes).
struct TexturedVertex2D {
  float x, y, z, rhw;
  uint32_t color;  // A8R8G8B8
  float u, v;
};
static_assert(sizeof(TexturedVertex2D) == 28, "TexturedVertex2D must be 28 bytes");

// Primitive colour byte: (int)(c * 255), low 8 bits; NaN gives 0 and huge values are clamped
// before the conversion so it stays defined.
uint32_t PrimitiveColorByte(float c);
// Quad colour byte: 255 from 1 up, 0 from 0 down, otherwise trunc(c * 255 + 0.5).
uint32_t QuadColorByte(float c);
uint32_t PrimitiveColor(float r, float g, float b, float a);
uint32_t QuadColor(float r, float g, float b, float a);
ColourVertex2D ToColourVertex(const Vertex2D& v);

// A pending batch of lines or polygons. Indices are kept in 32 bits; the draw uses 16-bit ones
// while the vertices fit in them.
struct PrimitiveBatch {
  std::vector<ColourVertex2D> vertices;
  std::vector<uint32_t> indices;
  uint8_t ended = 1;
  uint8_t endedBefore = 1;
  uint32_t current = 0xFFFFFFFFu;  // index of the last vertex consumed
  uint32_t start = 0;              // first vertex of the current strip or polygon

  void Reset() { *this = PrimitiveBatch(); }
  // Appends the vertices and runs the line builder (codes 0 go on, 1 end, 2 end and close).
  void AppendLines(uint32_t count, const Vertex2D* v, const uint32_t* codes);
  // Appends the vertices and runs the polygon builder (a non-zero code ends the fan).
  void AppendPolygons(uint32_t count, const Vertex2D* v, const uint8_t* codes);
};

// The points of the circles: x = trunc(cx + rx cos a), y = trunc(cy + ry sin a), with the angle
// accumulated in single precision and evaluated in double. Circles of 0 segments give nothing.
std::vector<Vertex2D> CirclePoints(uint32_t count, const Circle2D* circles);
