/*
 * Keeps the named meshes in a resource map that the constructor seeds with a unit cube built from
 * static tables. AddFromFormat checks a file's mesh data, then copies it into a new CMesh stored
 * under the name. Get falls back to that cube for names it does not hold, and DropUnused names the
 * cube when dropping unused meshes.
 */
#include "MeshManager.h"

namespace KVR_Scenes {

namespace {

// Eight corners at +-0.5 by the bits of their index, twelve triangles.
float kCubePositions[8][3];
float kCubeTexCoords[12][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 0},
                               {0, 1}, {1, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
uint32_t kCubePositionIndices[36] = {0, 2, 3, 3, 1, 0, 4, 5, 7, 7, 6, 4, 0, 1, 5, 5, 4, 0,
                                     1, 3, 7, 7, 5, 1, 3, 2, 6, 6, 7, 3, 2, 0, 4, 4, 6, 2};
uint32_t kCubeTexCoordIndices[36] = {9, 11, 10, 10, 8, 9, 8, 9, 11, 11, 10, 8, 4, 5, 7, 7, 6, 4,
                                     0, 1, 3,  3,  2, 0, 4, 5, 7,  7,  6,  4, 0, 1, 3, 3, 2, 0};

// Positions are filled on every call from the bits of the corner index: bit 0 gives x, bit 1 y and
// bit 2 z. For example, index 5 (binary 101) becomes (0.5, -0.5, 0.5). The record only points into
// these file-level arrays.
MeshData CubeData() {
  for (int i = 0; i < 8; ++i)
    for (int axis = 0; axis < 3; ++axis) kCubePositions[i][axis] = (i >> axis) & 1 ? 0.5f : -0.5f;
  MeshData data = {};
  data.positionIndices = kCubePositionIndices;
  data.texCoordIndices = kCubeTexCoordIndices;
  data.indexCount = 36;
  data.positions = kCubePositions;
  data.texCoords = kCubeTexCoords;
  data.positionCount = 8;
  data.texCoordCount = 12;
  data.faceCount = 12;
  return data;
}

// Every index stream that is used must stay inside its array.
bool StreamFits(const uint32_t* stream, uint32_t indexCount, const void* array, uint32_t count) {
  // An empty index stream fits whatever its array holds.
  if (indexCount == 0) return true;
  // A missing stream fits only if its array is missing too. Normals given without normal indices
  // are refused.
  if (stream == nullptr) return array == nullptr;
  if (array == nullptr) return false;
  for (uint32_t i = 0; i < indexCount; ++i)
    if (stream[i] >= count) return false;
  return true;
}

bool MeshDataFits(const MeshData& d) {
  // A nonzero count needs its array, and any indices at all need the position stream.
  const bool arraysPresent = (d.positionCount == 0 || d.positions != nullptr) &&
                             (d.normalCount == 0 || d.normals != nullptr) &&
                             (d.texCoordCount == 0 || d.texCoords != nullptr) &&
                             (d.indexCount == 0 || d.positionIndices != nullptr);
  return arraysPresent && StreamFits(d.positionIndices, d.indexCount, d.positions, d.positionCount) &&
         StreamFits(d.normalIndices, d.indexCount, d.normals, d.normalCount) &&
         StreamFits(d.texCoordIndices, d.indexCount, d.texCoords, d.texCoordCount);
}

}  // namespace

MeshManager::MeshManager() {
  params_.kind = LOAD_PARAMS_MESH;
  params_.nodeFlag = 1;
  CMesh* cube = new CMesh("cube");
  const MeshData data = CubeData();
  cube->CopyMeshData(&data);
  // Get and DropUnused both find the built-in mesh under this same "cube" name.
  map_.Insert("cube", cube);
  LogInfo("MeshManager created successfuly.");
}

MeshManager::~MeshManager() { map_.DestroyAll(__FILE_NAME__, __LINE__); }

HRESULT MeshManager::SetLoadParams(const MeshLoadParams* params) {
  if (params != nullptr) params_ = *params;
  return S_OK;
}

HRESULT MeshManager::AddFromFormat(IFMesh* mesh, const std::string& name, const LoadParams* options) {
  (void)options;
  // A taken name is refused before the item's data is read, so the loaded mesh stays.
  if (map_.Contains(name)) {
    LogWarning("MeshManager: mesh **" + name + "** is already loaded.");
    return E_FAIL;
  }
  MeshData data = {};
  // A null item, a failing GetData, or any index past its array's count stops the load before a
  // resource is made.
  if (mesh == nullptr || FAILED(mesh->GetData(&data)) || !MeshDataFits(data)) {
    LogWarning("MeshManager:: failed to get mesh data from IFMesh. Name **" + name + "**.");
    return E_FAIL;
  }
  CMesh* resource = new CMesh(name.c_str());
  if (FAILED(resource->CopyMeshData(&data))) {
    // The new resource is released on a failed copy, so nothing half-filled reaches the map.
    resource->Release();
    return E_FAIL;
  }
  map_.Insert(name, resource);
  return S_OK;
}

HRESULT MeshManager::Add(CMesh* mesh) { return map_.Add(mesh); }

HRESULT MeshManager::Remove(const std::string& name) { return map_.Remove(name); }

CMesh* MeshManager::Get(const std::string& name) {
  CMesh* mesh = map_.Get(name);
  // For an unknown name the cube is looked up with GetQuiet.
  return mesh != nullptr ? mesh : map_.GetQuiet("cube");
}

HRESULT MeshManager::DropUnused() {
  // The built-in cube's name is passed here, the same mesh that Get falls back on.
  map_.DropUnused("cube");
  return S_OK;
}

}  // namespace KVR_Scenes
