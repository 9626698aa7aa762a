// Meshes from separate attribute arrays and index streams: each triangle corner's attributes,
// resolved through their index streams, become one interleaved vertex of a managed-pool
// triangle list. Indices are checked against the element counts the client passes, so a bad
// mesh file cannot make the renderer read past its arrays.
#include "mesh.h"

#include <cstring>

#include "IUnknown_functions_definitions.h"
#include "renderer_log.h"

namespace {

// The index streams of a MeshData: positions, normals, texture coordinates.
constexpr uint32_t kIndexStreams = 3;

}  // namespace

// One attribute of a vertex layout: its array, the stream that indexes it, its floats per
// element and which of the client's counts (0 positions, 1 normals, 2 texture coordinates)
// sizes the array.
struct CKVRRenderer::MeshAttribute {
  const float* data;
  uint32_t stream;
  uint32_t floats;
  uint32_t countSlot;
};

CKVRRenderer::CD3D9MeshBase::~CD3D9MeshBase() { ReleaseDeviceResources(); }

void CKVRRenderer::CD3D9MeshBase::ReleaseDeviceResources() {
  if (vertex_buffer) vertex_buffer->Release();
  vertex_buffer = nullptr;
}

KVR_DEFINE_QUERY_INTERFACE(CKVRRenderer::CD3D9MeshBase, IRenderer::IMesh, IID_IRenderer_IMesh,
                           GetParent()->GetLogger())

HRESULT CKVRRenderer::CreateMesh(CD3D9MeshBase* (*make)(CKVRRenderer*), uint32_t vertexBytes,
                                 const uint32_t* const* indexStreams, const uint32_t* counts, uint32_t indexCount,
                                 const MeshAttribute* attributes, uint32_t attributeCount, IMesh** out) {
  return KVR_GUARD(logger, [&]() -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!device) return NoDevice(__FILE__, __LINE__);
    const uint32_t triangles = indexCount / 3, corners = 3 * triangles;

    // Every array and stream a corner reads must exist, and with the counts every index must
    // name an element of its array.
    for (uint32_t a = 0; corners && a < attributeCount; ++a) {
      const MeshAttribute& attribute = attributes[a];
      const uint32_t* stream =
          indexStreams && attribute.stream < kIndexStreams ? indexStreams[attribute.stream] : nullptr;
      bool valid = attribute.data && stream;
      for (uint32_t i = 0; valid && counts && i < corners; ++i) valid = stream[i] < counts[attribute.countSlot];
      if (!valid) {
        KVR_REPORT(logger, LOG_ERROR, E_INVALIDARG, "invalid mesh data");
        return E_INVALIDARG;
      }
    }

    CD3D9MeshBase* mesh = make(this);
    *out = mesh;
    mesh->triangle_count = triangles;
    const uint64_t bytes = uint64_t{corners} * vertexBytes;
    HRESULT hr = bytes > UINT32_MAX ? E_OUTOFMEMORY
                                    : device->CreateVertexBuffer(static_cast<UINT>(bytes), 0, 0, D3DPOOL_MANAGED,
                                                                 &mesh->vertex_buffer, nullptr);
    if (FAILED(hr)) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to create vertex buffer");
      return hr;
    }
    void* locked = nullptr;
    if (FAILED(hr = mesh->vertex_buffer->Lock(0, 0, &locked, 0))) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to lock vertex buffer");
      return hr;
    }
    float* to = static_cast<float*>(locked);
    for (uint32_t i = 0; i < corners; ++i)
      for (uint32_t a = 0; a < attributeCount; ++a) {
        const MeshAttribute& attribute = attributes[a];
        const size_t element = indexStreams[attribute.stream][i];
        std::memcpy(to, attribute.data + element * attribute.floats, attribute.floats * sizeof(float));
        to += attribute.floats;
      }
    if (FAILED(hr = mesh->vertex_buffer->Unlock())) {
      KVR_REPORT(logger, LOG_ERROR, hr, "failure to unlock vertex buffer");
      return hr;
    }
    return S_OK;
  });
}

namespace {

template <typename Mesh>
CKVRRenderer::CD3D9MeshBase* Make(CKVRRenderer* renderer) {
  return new Mesh(renderer);
}

}  // namespace

HRESULT CKVRRenderer::CreateMeshTexTBN(const uint32_t* const* indexStreams, const uint32_t* counts,
                                       uint32_t indexCount, const float* positions, uint32_t positionStream,
                                       const float* tangents, uint32_t tangentStream, const float* binormals,
                                       uint32_t binormalStream, const float* normals, uint32_t normalStream,
                                       const float* texCoords, uint32_t texCoordStream, IMesh** out) {
  // Tangents and binormals hold one element per position.
  const MeshAttribute attributes[] = {{positions, positionStream, 3, 0},
                                      {tangents, tangentStream, 3, 0},
                                      {binormals, binormalStream, 3, 0},
                                      {normals, normalStream, 3, 1},
                                      {texCoords, texCoordStream, 2, 2}};
  return CreateMesh(&Make<CD3D9MeshTexTBN>, 56, indexStreams, counts, indexCount, attributes, 5, out);
}

HRESULT CKVRRenderer::CreateMeshTexNormal(const uint32_t* const* indexStreams, const uint32_t* counts,
                                          uint32_t indexCount, const float* positions, uint32_t positionStream,
                                          const float* normals, uint32_t normalStream, const float* texCoords,
                                          uint32_t texCoordStream, IMesh** out) {
  const MeshAttribute attributes[] = {
      {positions, positionStream, 3, 0}, {normals, normalStream, 3, 1}, {texCoords, texCoordStream, 2, 2}};
  return CreateMesh(&Make<CD3D9MeshTexNormal>, 32, indexStreams, counts, indexCount, attributes, 3, out);
}

HRESULT CKVRRenderer::CreateMeshTextured_1VB(const uint32_t* const* indexStreams, const uint32_t* counts,
                                             uint32_t indexCount, const float* positions, uint32_t positionStream,
                                             const float* texCoords, uint32_t texCoordStream, IMesh** out) {
  const MeshAttribute attributes[] = {{positions, positionStream, 3, 0}, {texCoords, texCoordStream, 2, 2}};
  return CreateMesh(&Make<CD3D9MeshTextured_1VB>, 20, indexStreams, counts, indexCount, attributes, 2, out);
}

HRESULT CKVRRenderer::CreateMeshPure(const uint32_t* const* indexStreams, const uint32_t* counts, uint32_t indexCount,
                                     const float* positions, uint32_t positionStream, IMesh** out) {
  const MeshAttribute attributes[] = {{positions, positionStream, 3, 0}};
  return CreateMesh(&Make<CD3D9MeshPure>, 12, indexStreams, counts, indexCount, attributes, 1, out);
}
