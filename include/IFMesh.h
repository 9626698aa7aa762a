// A loaded mesh item of a file transfer (kind RESOURCE_KIND_MESH): index streams, one index per
// triangle corner, and the vertex arrays they index. The arrays stay owned by the item.
#pragma once

#include <Unknwn.h>

inline constexpr IID IID_IFMesh = {0x95B4981E, 0x3F27, 0x45F9, {0x81, 0x18, 0x7D, 0x4D, 0xA6, 0xA0, 0x2E, 0x32}};

// Field order as on 32-bit Windows (52 bytes there); pointers take their natural size here.
struct MeshData {
  uint32_t* positionIndices;
  uint32_t* normalIndices;
  uint32_t* texCoordIndices;
  uint32_t indexCount;  // 3 per face
  float (*positions)[3];
  float (*normals)[3];
  float (*texCoords)[2];
  float (*tangents)[3];   // one per position, or null
  float (*binormals)[3];  // one per position, or null
  uint32_t positionCount;
  uint32_t normalCount;
  uint32_t texCoordCount;
  uint32_t faceCount;
};
static_assert(sizeof(void*) != 8 || sizeof(MeshData) == 88, "MeshData layout on 64-bit targets");

struct IFMesh : public IUnknown {
  virtual HRESULT GetData(MeshData* out) = 0;
};
