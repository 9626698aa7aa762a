/*
 * Builds the draw batches and their index runs one primitive at a time, in the order the
 * generation pass hands them over. Open decides whether a primitive joins the last batch (same
 * state, and primitive and vertex totals within the limits) or starts a new batch with a fresh
 * run. The Run*Indices helpers then append to the open run, and SetPrimitiveCount derives the
 * batch's count from that run's size. Each indexed batch has one run, so its indices count from
 * the batch's base_vertex and carry on across its primitives. CreateIndexBuffer comes last: it
 * closes the open run and lays all runs end to end.
 */
#include "vector_image_batch.h"

#include <cstring>

template <D3DFORMAT Format>
bool BatchAccumulate<Format>::Joins(State wanted, uint64_t primitives, uint64_t vertices) const {
  // Joins is reached only from Open with line or triangle states; points check their own limit in
  // AddPoint. The sums are 64-bit, so they cannot wrap before the comparison.
  if (state != wanted || batches_.empty()) return false;
  const VectorImageBatch& batch = batches_.back();
  return batch.primitive_count + primitives <= max_primitive_count &&
         batch.vertex_count + vertices <= max_vertex_index;
}

template <D3DFORMAT Format>
void BatchAccumulate<Format>::CloseRun() {
  // Only the line and triangle states own a run; after points or at kNone, open_run is already
  // null. Adding the run's size here is what gives the next batch its start_index.
  if (state >= kLines && state <= kTriangles && open_run) {
    total_index_count += static_cast<uint32_t>(open_run->indices.size());
    open_run = nullptr;
  }
}

template <D3DFORMAT Format>
void BatchAccumulate<Format>::StartBatch(uint32_t start, uint32_t vertices, uint32_t kind, State next) {
  CloseRun();
  runs.emplace_back();
  open_run = &runs.back();
  // start_index is read after CloseRun, so it is the sum of all earlier runs: runs of 6 and 12
  // indices give the third batch start_index 18. primitive_count stays 0 until SetPrimitiveCount.
  batches_.push_back({kind, start, vertices, total_index_count, 0});
  state = next;
}

template <D3DFORMAT Format>
typename BatchAccumulate<Format>::Run& BatchAccumulate<Format>::Open(State next, uint32_t kind, uint32_t start,
                                                                       uint32_t c, uint64_t p) {
  // Joining keeps the batch's base_vertex and the run's position, so the new primitive's vertices
  // must directly follow the batch's earlier ones in the buffer.
  if (Joins(next, p, c))
    batches_.back().vertex_count += c;
  else
    StartBatch(start, c, kind, next);
  return *open_run;
}

template <D3DFORMAT Format>
void BatchAccumulate<Format>::SetPrimitiveCount(uint32_t divisor) {
  // This divides the whole run, not just the last primitive, because one run serves the whole
  // batch. For example, a 3-point open polyline (4 indices) joined by a 2-point closed one (4
  // indices) gives 8 / 2 = 4 lines.
  batches_.back().primitive_count = static_cast<uint32_t>(open_run->indices.size() / divisor);
}

template <D3DFORMAT Format>
void BatchAccumulate<Format>::AddPoint(uint32_t vertex) {
  // Points are drawn unindexed, so a points batch counts its vertices against max_primitive_count.
  // A new points batch has no run and start_index 0.
  if (state == kPoints && !batches_.empty() && batches_.back().vertex_count < max_primitive_count) {
    ++batches_.back().vertex_count;
    return;
  }
  CloseRun();
  state = kPoints;
  batches_.push_back({0, vertex, 1, 0, 0});
}

// Index arithmetic wraps at the index width: a fresh run's first vertex is 0 (narrow) or the
// pair 0, 1 (wide); a wide point k owns vertices 2k and 2k + 1 of its primitive.
template <D3DFORMAT Format>
void BatchAccumulate<Format>::LineRunIndices(Run& run, uint32_t n, const int32_t* flags, bool wide) {
  std::vector<Index>& out = run.indices;
  for (uint32_t i = 0; i < n; ++i) {
    const Index cur = run.current;
    // A primitive's first point emits no indices; it only advances current to its own vertex, or
    // to the upper vertex of its pair when wide.
    if (run.at_start) {
      run.current = static_cast<Index>(cur + (wide ? 2 : 1));
    } else if (wide) {
      // Two triangles join the previous point's pair (cur - 1, cur) to this point's pair. For
      // point 1 of a fresh wide run, cur is 1, giving 0 1 2 and 2 1 3.
      out.insert(out.end(), {static_cast<Index>(cur - 1), cur, static_cast<Index>(cur + 1),
                             static_cast<Index>(cur + 1), cur, static_cast<Index>(cur + 2)});
      run.current = static_cast<Index>(cur + 2);
    } else {
      out.insert(out.end(), {cur, static_cast<Index>(cur + 1)});
      run.current = static_cast<Index>(cur + 1);
    }
    const Index now = run.current;
    if (flags[i] == 0) {
      run.at_start = 0;
    } else if (flags[i] == 1 || flags[i] == 2) {
      // Flag 2 adds the closing segment or quad back to the first point; a one-point primitive,
      // still at its start, gets none. For a narrow closed triangle in a fresh run, now is 2 and
      // the pair 2, 0 is added.
      if (flags[i] == 2 && !run.at_start) {
        if (wide)
          out.insert(out.end(), {static_cast<Index>(now - 1), now, run.first, run.first, now,
                                 static_cast<Index>(run.first + 1)});
        else
          out.insert(out.end(), {now, run.first});
      }
      // first now names the next primitive's first vertex, the one after this primitive's last.
      run.first = static_cast<Index>(now + 1);
      run.at_start = 1;
    }
  }
}

// A triangle fan from each polygon's first vertex.
template <D3DFORMAT Format>
void BatchAccumulate<Format>::PolygonRunIndices(Run& run, uint32_t n, const uint8_t* flags) {
  for (uint32_t i = 0; i < n; ++i) {
    const Index cur = run.current;
    // No triangle is made until the polygon's third vertex: at_start marks its first vertex and
    // previous_at_start its second. In a fresh run the third vertex gives 0 1 2 and the fourth
    // gives 0 2 3.
    if (!run.at_start && !run.previous_at_start)
      run.indices.insert(run.indices.end(), {run.first, cur, static_cast<Index>(cur + 1)});
    run.current = static_cast<Index>(cur + 1);
    run.previous_at_start = run.at_start;
    run.at_start = flags[i];
    if (flags[i]) run.first = static_cast<Index>(run.current + 1);
  }
}

template <D3DFORMAT Format>
void BatchAccumulate<Format>::AddPolyline(uint32_t baseVertex, uint32_t n, const int32_t* flags) {
  if (n == 0) return;
  // A closed polyline of n points has n segments and an open one has n - 1, so 4 closed points
  // reserve 4 lines against the batch limit.
  const uint64_t p = flags[n - 1] == 2 ? n : n - 1;
  LineRunIndices(Open(kLines, 1, baseVertex, n, p), n, flags, false);
  SetPrimitiveCount(2);
}

template <D3DFORMAT Format>
void BatchAccumulate<Format>::AddWidePolyline(uint32_t baseVertex, uint32_t n, const int32_t* flags) {
  if (n == 0) return;
  // Each segment becomes two triangles on doubled vertices: 3 open points give 4 triangles on 6
  // vertices.
  const uint64_t p = flags[n - 1] == 2 ? 2 * uint64_t{n} : 2 * uint64_t{n} - 2;
  LineRunIndices(Open(kTriangles, 4, baseVertex, 2 * n, p), n, flags, true);
  SetPrimitiveCount(3);
}

template <D3DFORMAT Format>
void BatchAccumulate<Format>::AddBezier(uint32_t baseVertex, uint32_t n, const int32_t* flags) {
  if (n == 0) return;
  // The generation pass always ends Bezier samples with flag 1, so n - 1 segments are reserved.
  LineRunIndices(Open(kBezier, 2, baseVertex, n, n - 1), n, flags, false);
  SetPrimitiveCount(2);
}

template <D3DFORMAT Format>
void BatchAccumulate<Format>::AddWideBezier(uint32_t baseVertex, uint32_t n, const int32_t* flags) {
  if (n == 0) return;
  LineRunIndices(Open(kWideBezier, 3, baseVertex, 2 * n, 2 * uint64_t{n} - 2), n, flags, true);
  SetPrimitiveCount(3);
}

template <D3DFORMAT Format>
void BatchAccumulate<Format>::AddPolygon(uint32_t baseVertex, uint32_t n, const uint8_t* flags) {
  // Below two points, n - 2 would wrap in uint32_t; a fan of n points has n - 2 triangles.
  if (n < 2) return;
  PolygonRunIndices(Open(kTriangles, 4, baseVertex, n, n - 2), n, flags);
  SetPrimitiveCount(3);
}

template <D3DFORMAT Format>
HRESULT BatchAccumulate<Format>::CreateIndexBuffer(IDirect3DDevice9* device, IDirect3DIndexBuffer9** out) {
  CloseRun();
  // With kNone, any later primitive starts a fresh batch instead of joining one whose run has
  // already been counted.
  state = kNone;
  // With no indexed batch, *out is left untouched and no buffer is made.
  if (total_index_count == 0) return S_OK;
  const uint64_t bytes = uint64_t{total_index_count} * sizeof(Index);
  // A byte count too large for the UINT size parameter is refused before the call.
  if (bytes > UINT32_MAX) return E_OUTOFMEMORY;
  HRESULT hr = device->CreateIndexBuffer(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, Format, D3DPOOL_MANAGED, out,
                                         nullptr);
  if (FAILED(hr)) return hr;
  void* locked = nullptr;
  // Offsets of 0 and 0 lock the whole buffer.
  if (FAILED(hr = (*out)->Lock(0, 0, &locked, 0))) return hr;
  uint8_t* to = static_cast<uint8_t*>(locked);
  for (const Run& run : runs) {
    // Runs are copied in creation order, which is also the order of their start_index values. A
    // run can be empty, for example a batch holding only a two-point fan.
    if (run.indices.empty()) continue;
    std::memcpy(to, run.indices.data(), run.indices.size() * sizeof(Index));
    to += run.indices.size() * sizeof(Index);
  }
  return (*out)->Unlock();
}

template <D3DFORMAT Format>
std::vector<typename BatchAccumulate<Format>::Index> BatchAccumulate<Format>::AllIndices() const {
  std::vector<Index> all;
  for (const Run& run : runs) all.insert(all.end(), run.indices.begin(), run.indices.end());
  return all;
}

// Both index widths are instantiated here to match the header's extern declarations.
template class BatchAccumulate<D3DFMT_INDEX16>;
template class BatchAccumulate<D3DFMT_INDEX32>;
