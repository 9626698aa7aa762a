// A loaded mesh: index streams and vertex arrays, filled by the kmd reader.
#pragma once

#include <vector>

#include <IFMesh.h>

#include "counted_object.h"

class CFMesh : public CountedObject<IFMesh, IID_IFMesh> {
 public:
  HRESULT GetData(MeshData* out) override;

  std::vector<uint32_t> positionIndices;
  std::vector<uint32_t> normalIndices;
  std::vector<uint32_t> texCoordIndices;
  std::vector<float> positions;  // 3 per vertex
  std::vector<float> tangents;   // 3 per vertex, or empty
  std::vector<float> binormals;  // 3 per vertex, or empty
  std::vector<float> normals;    // 3 per normal
  std::vector<float> texCoords;  // 2 per coordinate
  uint32_t faceCount = 0;
};
