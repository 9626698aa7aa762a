// Vector images from primitives and from the vector image items of a file transfer. All the
// tessellation happens here, once: the sizing pass, the vertex buffers written through one
// lock each, the batches and the index buffer.
#include "vector_image.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <IFVectorImg.h>
#include <IFileTransfer.h>

#include "IUnknown_functions_definitions.h"
#include "renderer_log.h"
#include "transfer_selection.h"
#include "vector_image_tessellation.h"

// Teardown releases the buffers through ReleaseDeviceResources.
CKVRRenderer::CVectorImage::~CVectorImage() { ReleaseDeviceResources(); }

// Releases the three vertex buffers and the index buffer and drops the batches with them. Each
// pointer is nulled, so a second call finds nothing to release.
void CKVRRenderer::CVectorImage::ReleaseDeviceResources() {
  for (IDirect3DVertexBuffer9** buffer : {&points_buffer, &lines_buffer, &bezier_buffer}) {
    if (*buffer) (*buffer)->Release();
    *buffer = nullptr;
  }
  if (index_buffer) index_buffer->Release();
  index_buffer = nullptr;
  batches.clear();
}

// Moves every buffer, even after one fails, and returns the last failure.
HRESULT CKVRRenderer::CVectorImage::MoveToDevice(IDirect3DDevice9* device) {
  HRESULT result = S_OK;
  for (IDirect3DVertexBuffer9** buffer : {&points_buffer, &lines_buffer, &bezier_buffer})
    if (HRESULT hr = ::MoveToDevice(device, *buffer); FAILED(hr)) result = hr;
  if (HRESULT hr = ::MoveToDevice(device, index_buffer); FAILED(hr)) result = hr;
  return result;
}

KVR_DEFINE_QUERY_INTERFACE(CKVRRenderer::CVectorImage, IRenderer::IVectorImage, IID_IRenderer_IVectorImage,
                           GetParent()->GetLogger())

HRESULT CKVRRenderer::CreateVectorImage(uint32_t count, const VectorPrimitive* primitives, IVectorImage** out) {
  // Builds the image in stages. MeasureVectorPrimitives sizes the three vertex buffers and the
  // batches. The buffers are then created and locked whole, GenerateVectorPrimitives writes the
  // vertices and feeds the batch accumulator, and the index buffer comes last.
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!device) return NoDevice(__FILE__, __LINE__);
    VectorImageSizes sizes;
    if ((count && !primitives) || !MeasureVectorPrimitives(count, primitives, sizes)) {
      KVR_REPORT(logger, LOG_ERROR, E_INVALIDARG, "invalid vector image primitives");
      return E_INVALIDARG;
    }
    // The image goes to *out before its buffers exist, so each failure below returns with *out
    // still holding it.
    CVectorImage* image = new CVectorImage(this);
    *out = image;

    // Each entry binds one of the image's buffer slots to its vertex count, stride and log name.
    // bits is the lock pointer, non-null only while the buffer is locked.
    struct Buffer {
      IDirect3DVertexBuffer9*& buffer;
      uint64_t vertices;
      uint32_t stride;
      const char* what;
      uint8_t* bits;
    } buffers[] = {{image->points_buffer, sizes.points, kPointsVertexBytes, "points", nullptr},
                   {image->lines_buffer, sizes.lines, kLinesVertexBytes, "lines and polygons", nullptr},
                   {image->bezier_buffer, sizes.bezier, kPointsVertexBytes, "bezier segments", nullptr}};
    HRESULT hr = S_OK;
    for (Buffer& b : buffers) {
      // A kind with no vertices gets no buffer, and its null bits pointer is what
      // GenerateVectorPrimitives receives for it.
      if (!b.vertices) continue;
      // The product is 64-bit, so a count times stride past 4 GiB - 1 is refused as E_OUTOFMEMORY
      // rather than wrapping.
      const uint64_t bytes = b.vertices * b.stride;
      hr = bytes > UINT32_MAX ? E_OUTOFMEMORY
                              : device->CreateVertexBuffer(static_cast<UINT>(bytes), D3DUSAGE_WRITEONLY, 0,
                                                           D3DPOOL_MANAGED, &b.buffer, nullptr);
      if (FAILED(hr)) {
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to create vertex buffer for vector image %s", b.what);
        return hr;
      }
    }
    image->batches.reserve(static_cast<size_t>(sizes.batches));
    // A failure leaves no buffer locked behind it.
    auto unlockAll = [&]() {
      for (Buffer& b : buffers) {
        if (b.bits) b.buffer->Unlock();
        b.bits = nullptr;
      }
    };
    // Every buffer is locked before generation starts, since one pass writes all three.
    for (Buffer& b : buffers) {
      if (!b.buffer) continue;
      void* bits = nullptr;
      if (FAILED(hr = b.buffer->Lock(0, 0, &bits, 0))) {
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to lock vertex buffer for vector image %s", b.what);
        unlockAll();
        return hr;
      }
      b.bits = static_cast<uint8_t*>(bits);
    }

    const uint32_t maxPrimitives = device_caps.MaxPrimitiveCount, maxIndex = device_caps.MaxVertexIndex;
    std::unique_ptr<IBatchAccumulate> accumulate;
    // Uses 16-bit indices when sizes.largest fits in 65535 or the device cannot index past 65535,
    // with the index limit capped at 65535; otherwise it uses 32-bit indices with the device's
    // limit. For example, largest 70000 with MaxVertexIndex 0xFFFF still takes 16-bit indices with
    // a limit of 65535.
    if (sizes.largest <= 0xFFFF || maxIndex <= 0xFFFF)
      accumulate.reset(new BatchAccumulate<D3DFMT_INDEX16>(image->batches, maxPrimitives, std::min(maxIndex, 0xFFFFu)));
    else
      accumulate.reset(new BatchAccumulate<D3DFMT_INDEX32>(image->batches, maxPrimitives, maxIndex));
    // An exception from generation unlocks every buffer before it propagates.
    try {
      GenerateVectorPrimitives(count, primitives, buffers[0].bits, buffers[1].bits, buffers[2].bits, *accumulate);
    } catch (...) {
      unlockAll();
      throw;
    }
    for (Buffer& b : buffers) {
      if (!b.bits) continue;
      // bits is cleared before Unlock so that, if this unlock fails, unlockAll releases only the
      // buffers still locked after it.
      b.bits = nullptr;
      if (FAILED(hr = b.buffer->Unlock())) {
        KVR_REPORT(logger, LOG_ERROR, hr, "failure to unlock vertex buffer for vector image %s", b.what);
        unlockAll();
        return hr;
      }
    }
    // The index buffer is made from what the accumulator gathered, once the vertices are complete.
    if (FAILED(hr = accumulate->CreateIndexBuffer(device, &image->index_buffer))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to create index buffer for vector image");
      return hr;
    }
    return S_OK;
  });
}

// Turns an item's shapes into VectorPrimitive records and hands them to CreateVectorImage. A count
// of 0, or a failing GetShapeCount, returns that result with *out null. A negative count, null
// shapes, a shape short of points or an unknown shape type gives E_FAIL.
HRESULT CKVRRenderer::BuildVectorImage(IFVectorImg* item, IVectorImage** out) {
  *out = nullptr;
  int32_t count = 0;
  HRESULT hr = item->GetShapeCount(&count);
  if (FAILED(hr) || count == 0) return hr;
  VectorShape* shapes = nullptr;
  if (FAILED(hr = item->GetShapes(&shapes))) return hr;
  if (count < 0 || !shapes) return E_FAIL;

  std::vector<VectorPrimitive> records(static_cast<size_t>(count));
  // Records are zeroed first, so members that a kind leaves unset read as 0.
  std::memset(static_cast<void*>(records.data()), 0, records.size() * sizeof(VectorPrimitive));
  std::vector<std::vector<VectorPoint2D>> pointArrays;
  // pointArrays holds the 2D copies that polyline and polygon records point into. Reserving one
  // per shape keeps it from reallocating while those pointers are taken, and it lives until
  // CreateVectorImage returns.
  pointArrays.reserve(records.size());
  for (int32_t i = 0; i < count; ++i) {
    const VectorShape& shape = shapes[i];
    VectorPrimitive& record = records[i];
    // Colour bytes are scaled to 0..1: 0xFF8000 gives r 1, g 128/255 (about 0.502) and b 0.
    const float r = static_cast<float>((shape.colour >> 16) & 0xFF) * (1.0f / 255.0f);
    const float g = static_cast<float>((shape.colour >> 8) & 0xFF) * (1.0f / 255.0f);
    const float b = static_cast<float>(shape.colour & 0xFF) * (1.0f / 255.0f);
    // A shape never reads more points than it holds.
    const uint32_t needed = shape.type == VECTOR_SHAPE_POINT ? 1 : shape.type == VECTOR_SHAPE_CURVE ? 4 : 0;
    if (shape.pointCount < needed || (shape.pointCount && !shape.points)) return E_FAIL;
    auto copyXY = [&]() -> const VectorPoint2D* {
      // Keeps x and y of each point and drops the third coordinate.
      pointArrays.emplace_back(shape.pointCount);
      for (uint32_t k = 0; k < shape.pointCount; ++k) pointArrays.back()[k] = {shape.points[k][0], shape.points[k][1]};
      return pointArrays.back().data();
    };
    switch (shape.type) {
      case VECTOR_SHAPE_POINT:
        record.kind = VECTOR_PRIMITIVE_POINT;
        record.point = {shape.points[0][0], shape.points[0][1], r, g, b, shape.width};
        break;
      case VECTOR_SHAPE_POLYLINE:
        record.kind = VECTOR_PRIMITIVE_POLYLINE;
        record.polyline.count = shape.pointCount;
        record.polyline.points = copyXY();
        record.polyline.r = r, record.polyline.g = g, record.polyline.b = b;
        record.polyline.width = shape.width;
        break;
      case VECTOR_SHAPE_POLYGON:
        record.kind = VECTOR_PRIMITIVE_POLYGON;
        record.polygon.count = shape.pointCount;
        record.polygon.points = copyXY();
        record.polygon.r = r, record.polygon.g = g, record.polygon.b = b;
        break;
      case VECTOR_SHAPE_CURVE:
        record.kind = VECTOR_PRIMITIVE_BEZIER;
        // A curve keeps all three coordinates of its four control points.
        for (int k = 0; k < 4; ++k)
          for (int c = 0; c < 3; ++c) record.bezier.controls[k][c] = shape.points[k][c];
        record.bezier.r = r, record.bezier.g = g, record.bezier.b = b;
        record.bezier.width = shape.width;
        break;
      default:
        return E_FAIL;
    }
  }
  return CreateVectorImage(static_cast<uint32_t>(count), records.data(), out);
}

// Builds one vector image per selected item, using the same selection as for textures: the listed
// indices, or without a list the vector image items in order until n are found. Every slot is
// nulled first, so a rejected index, a failed query or a failed build leaves null or a partly
// built image. result keeps the last failure.
HRESULT CKVRRenderer::CreateVectorImagesFromTransfer(IFileTransfer* transfer, const ItemIndexList* list,
                                                     IVectorImage** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!transfer) return E_POINTER;
    int32_t itemCount = 0, n = 0;
    FileTransferItem* items = nullptr;
    HRESULT hr = SelectTransferItems(transfer, list, RESOURCE_KIND_VECTOR_IMAGE, &itemCount, &n, &items);
    if (FAILED(hr)) return hr;
    if (n <= 0) return S_OK;
    if (!out || (list && !list->indices)) return E_POINTER;
    for (int32_t i = 0; i < n; ++i) out[i] = nullptr;

    HRESULT result = S_OK;
    auto build = [&](int32_t entry, const FileTransferItem& item) {
      IFVectorImg* image = nullptr;
      // A null object gives E_POINTER, and a query that succeeds with no interface gives E_FAIL.
      // The queried reference is released after the build.
      hr = item.object ? item.object->QueryInterface(IID_IFVectorImg, reinterpret_cast<void**>(&image)) : E_POINTER;
      if (SUCCEEDED(hr) && image) {
        hr = BuildVectorImage(image, &out[entry]);
        image->Release();
      } else if (SUCCEEDED(hr)) {
        hr = E_FAIL;
      }
      if (FAILED(hr)) result = hr;
    };
    if (list) {
      for (int32_t i = 0; i < n; ++i) {
        if (!items || list->indices[i] >= static_cast<uint32_t>(std::max(itemCount, 0))) {
          KVR_REPORT(logger, LOG_ERROR, E_INVALIDARG, "vector image item index %u out of range", list->indices[i]);
          result = E_INVALIDARG;
          continue;
        }
        build(i, items[list->indices[i]]);
      }
    } else {
      int32_t entry = 0;
      for (int32_t item = 0; items && item < itemCount && entry < n; ++item)
        if (items[item].kind == RESOURCE_KIND_VECTOR_IMAGE) build(entry++, items[item]);
    }
    return result;
  });
}
