// Draw batches of a vector image and the builder that makes them while the image is created:
// consecutive primitives of one kind share a batch up to the device's primitive and vertex
// index limits, and each indexed batch gets its own run of 16- or 32-bit indices. Needs no
// device until the index buffer is made.
#pragma once

#include <cstdint>
#include <list>
#include <type_traits>
#include <vector>

#include <d3d9.h>

// Kinds: 0 points (not indexed), 1 polylines of width 0, 2 Bezier segments of width 0, 3 wide
// Bezier segments, 4 wide polylines and polygons.
struct VectorImageBatch {
  uint32_t kind;
  uint32_t base_vertex;
  uint32_t vertex_count;
  uint32_t start_index;
  uint32_t primitive_count;
};

// Flags, one per point or sample: 0 inside, 1 last of an open primitive, 2 last of a closed
// polyline (polygons use 1 for the last point).
class IBatchAccumulate {
 public:
  virtual void AddPoint(uint32_t vertex) = 0;
  virtual void AddPolyline(uint32_t baseVertex, uint32_t n, const int32_t* flags) = 0;
  virtual void AddWidePolyline(uint32_t baseVertex, uint32_t n, const int32_t* flags) = 0;
  virtual void AddBezier(uint32_t baseVertex, uint32_t n, const int32_t* flags) = 0;
  virtual void AddWideBezier(uint32_t baseVertex, uint32_t n, const int32_t* flags) = 0;
  virtual void AddPolygon(uint32_t baseVertex, uint32_t n, const uint8_t* flags) = 0;
  // Closes the open run and copies all runs into one new managed index buffer (none when no
  // batch has indices); the buffer stays in out when a later step fails.
  virtual HRESULT CreateIndexBuffer(IDirect3DDevice9* device, IDirect3DIndexBuffer9** out) = 0;
  virtual ~IBatchAccumulate() = default;
};

// Format D3DFMT_INDEX16 (101) writes 16-bit indices, D3DFMT_INDEX32 (102) 32-bit ones.
template <D3DFORMAT Format>
class BatchAccumulate final : public IBatchAccumulate {
 public:
  using Index = std::conditional_t<Format == D3DFMT_INDEX16, uint16_t, uint32_t>;

  // Batches are appended to `batches`, which the image owns.
  BatchAccumulate(std::vector<VectorImageBatch>& batches, uint32_t maxPrimitiveCount, uint32_t maxVertexIndex)
      : max_primitive_count(maxPrimitiveCount), max_vertex_index(maxVertexIndex), batches_(batches) {}

  void AddPoint(uint32_t vertex) override;
  void AddPolyline(uint32_t baseVertex, uint32_t n, const int32_t* flags) override;
  void AddWidePolyline(uint32_t baseVertex, uint32_t n, const int32_t* flags) override;
  void AddBezier(uint32_t baseVertex, uint32_t n, const int32_t* flags) override;
  void AddWideBezier(uint32_t baseVertex, uint32_t n, const int32_t* flags) override;
  void AddPolygon(uint32_t baseVertex, uint32_t n, const uint8_t* flags) override;
  HRESULT CreateIndexBuffer(IDirect3DDevice9* device, IDirect3DIndexBuffer9** out) override;

  // The runs so far, in batch order (for tests of the index patterns).
  std::vector<Index> AllIndices() const;

 private:
  // The open batch's kind: 0 none, 1 points, 2 polylines of width 0, 3 Bezier segments of
  // width 0, 4 wide Bezier segments, 5 triangles (wide polylines and polygons).
  enum State : uint32_t { kNone = 0, kPoints = 1, kLines = 2, kBezier = 3, kWideBezier = 4, kTriangles = 5 };

  struct Run {
    std::vector<Index> indices;
    uint8_t at_start = 1;
    uint8_t previous_at_start = 1;
    Index current = static_cast<Index>(~Index{0});  // the first increment gives 0
    Index first = 0;
  };

  bool Joins(State state, uint64_t primitives, uint64_t vertices) const;
  void CloseRun();
  void StartBatch(uint32_t start, uint32_t vertices, uint32_t kind, State state);
  // Adds a primitive of c vertices and p primitives to the open batch or a new one.
  Run& Open(State state, uint32_t kind, uint32_t start, uint32_t c, uint64_t p);
  void LineRunIndices(Run& run, uint32_t n, const int32_t* flags, bool wide);
  void PolygonRunIndices(Run& run, uint32_t n, const uint8_t* flags);
  void SetPrimitiveCount(uint32_t divisor);

  uint32_t state = kNone;
  uint32_t total_index_count = 0;
  uint32_t max_primitive_count;
  uint32_t max_vertex_index;
  std::list<Run> runs;
  Run* open_run = nullptr;
  std::vector<VectorImageBatch>& batches_;
};

extern template class BatchAccumulate<D3DFMT_INDEX16>;
extern template class BatchAccumulate<D3DFMT_INDEX32>;
