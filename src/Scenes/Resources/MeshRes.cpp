/*
 * Holds a deep copy of a mesh's geometry arrays, each allocated with new[] and owned by the mesh,
 * along with a bounding box built from the positions. CopyMeshData frees the old arrays first,
 * then copies each array and rebuilds the box. FreeMeshData deletes the arrays and zeroes the
 * data, which the destructor relies on.
 */
#include "MeshRes.h"

#include <cstring>
#include <new>

namespace KVR_Scenes {

namespace {

// A copy of count elements, or null for a missing array; false when memory runs out.
template <class Element>
bool CopyArray(const Element* source, uint32_t count, Element*& target) {
  target = nullptr;
  // A missing or empty array leaves the target null and still counts as success.
  if (source == nullptr || count == 0) return true;
  target = new (std::nothrow) Element[count];
  if (target == nullptr) return false;
  std::memcpy(target, source, sizeof(Element) * count);
  return true;
}

}  // namespace

CMesh::CMesh(const char* name) : KVRObjectImpl(name, OBJECT_TYPE_MESH) {}

CMesh::~CMesh() { FreeMeshData(); }

HRESULT CMesh::GetBoundingBox(BoundingBox* out) {
  if (out == nullptr) return E_POINTER;
  *out = bounds_;
  return S_OK;
}

HRESULT CMesh::CopyMeshData(const MeshData* source) {
  // The old data is freed first, so a null source leaves the mesh empty as well as returning
  // E_FAIL.
  FreeMeshData();
  if (source == nullptr) return E_FAIL;
  MeshData& d = data_;
  d.indexCount = source->indexCount;
  d.positionCount = source->positionCount;
  d.normalCount = source->normalCount;
  d.texCoordCount = source->texCoordCount;
  d.faceCount = source->faceCount;
  // Tangents and binormals come one per position.
  const bool copied = CopyArray(source->positions, d.positionCount, d.positions) &&
                      CopyArray(source->normals, d.normalCount, d.normals) &&
                      CopyArray(source->tangents, d.positionCount, d.tangents) &&
                      CopyArray(source->binormals, d.positionCount, d.binormals) &&
                      CopyArray(source->texCoords, d.texCoordCount, d.texCoords) &&
                      CopyArray(source->positionIndices, d.indexCount, d.positionIndices) &&
                      CopyArray(source->normalIndices, d.indexCount, d.normalIndices) &&
                      CopyArray(source->texCoordIndices, d.indexCount, d.texCoordIndices);
  if (!copied) {
    // Any arrays already copied are deleted, and the counts are zeroed with them.
    FreeMeshData();
    KVR_LOG_ENTRY("Failed to copy **Mesh Buffer**.", LOG_ERROR);
    return E_FAIL;
  }
  // The box is reset and then extended by each position with w set to 1. No positions means the
  // box keeps its initial value.
  bounds_ = BoundingBox();
  for (uint32_t i = 0; d.positions != nullptr && i < d.positionCount; ++i)
    bounds_.Extend(Vector4(d.positions[i][0], d.positions[i][1], d.positions[i][2], 1.0f));
  return S_OK;
}

// This only zeroes the pointers and counts; any arrays they pointed at are not deleted here.
void CMesh::ClearMeshData() { data_ = MeshData{}; }

void CMesh::FreeMeshData() {
  delete[] data_.positionIndices;
  delete[] data_.normalIndices;
  delete[] data_.texCoordIndices;
  delete[] data_.positions;
  delete[] data_.normals;
  delete[] data_.texCoords;
  delete[] data_.tangents;
  delete[] data_.binormals;
  // Zeroing after the deletes lets a later Free or the destructor run without deleting the arrays
  // twice.
  ClearMeshData();
}

}  // namespace KVR_Scenes
