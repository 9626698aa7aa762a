/*
 * Lends the mesh's own storage to callers as raw pointers: flat float vectors are viewed as rows
 * of 3 or 2 floats, empty vectors become null, and counts come from the vector sizes. The pointers
 * stay valid only while the mesh lives and its vectors are not resized.
 */
#include "CFMesh.h"

namespace {

template <size_t N>
float (*AsVectors(std::vector<float>& values))[N] {
  return values.empty() ? nullptr : reinterpret_cast<float (*)[N]>(values.data());
}

uint32_t* AsIndices(std::vector<uint32_t>& values) { return values.empty() ? nullptr : values.data(); }

}  // namespace

HRESULT CFMesh::GetData(MeshData* out) {
  if (out == nullptr) return E_POINTER;
  out->positionIndices = AsIndices(positionIndices);
  out->normalIndices = AsIndices(normalIndices);
  out->texCoordIndices = AsIndices(texCoordIndices);
  out->indexCount = static_cast<uint32_t>(positionIndices.size());
  out->positions = AsVectors<3>(positions);
  out->normals = AsVectors<3>(normals);
  out->texCoords = AsVectors<2>(texCoords);
  out->tangents = AsVectors<3>(tangents);
  out->binormals = AsVectors<3>(binormals);
  // Counts divide by the row width, so 9 floats give positionCount 3 and a trailing partial row is
  // not counted.
  out->positionCount = static_cast<uint32_t>(positions.size() / 3);
  out->normalCount = static_cast<uint32_t>(normals.size() / 3);
  out->texCoordCount = static_cast<uint32_t>(texCoords.size() / 2);
  out->faceCount = faceCount;
  return S_OK;
}
