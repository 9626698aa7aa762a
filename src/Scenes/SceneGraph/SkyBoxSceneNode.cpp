/*
 * Builds a sky box node from six square faces of a unit cube. Each face gets its own two-triangle
 * mesh and a renderer sky instance. Each face is attached to a single renderer sky box through a
 * handle. The node's world matrix is copied to every face whenever the transform updates. Textures
 * come from the texture manager by name, one face at a time.
 */
#include "SkyBoxSceneNode.h"

#include "../Resources/MeshRes.h"
#include "../TextureManager.h"
#include "../module.h"
#include "SceneManager.h"

namespace KVR_Scenes {

namespace {

// The cube's corners and the texture corners of every face.
constexpr float kCorners[8][3] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                  {-0.5f, 0.5f, -0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f},
                                  {-0.5f, 0.5f, 0.5f},   {0.5f, 0.5f, 0.5f}};
constexpr float kTexCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Each face is the quad a, b, c, d drawn as (a, b, c) and (c, d, a); a has texture corner 2.
struct Face {
  const char* name;
  uint32_t a, b, c, d;
};
// The four numbers of each face index kCorners. For example, the front face uses corners 0, 1, 2
// and 3, all on the z = -0.5 plane.
constexpr Face kFaces[SkyBoxSceneNode::kSides] = {
    {"skybox_top", 3, 2, 7, 6},  {"skybox_bottom", 5, 4, 1, 0}, {"skybox_front", 0, 1, 2, 3},
    {"skybox_back", 4, 5, 6, 7}, {"skybox_left", 1, 4, 7, 2},   {"skybox_right", 5, 0, 3, 6},
};

// The renderer texture of a texture resource by name (the manager's fallback for unknown names),
// with one reference; null when there is none.
IRenderer::ITexture2D* RendererTextureOf(const char* name) {
  // Existing() does not create the manager, so with no texture manager every face gets a null
  // texture.
  TextureManager* textures = TextureManager::Existing();
  // A null name is passed as an empty string, so Get is never handed a null pointer.
  CTexture* resource = textures != nullptr ? textures->Get(name != nullptr ? name : "") : nullptr;
  if (resource == nullptr) return nullptr;
  IRenderer::ITexture2D* texture = nullptr;
  if (FAILED(resource->GetRendererTexture(&texture))) texture = nullptr;
  // The resource's reference from Get is dropped once its renderer texture has been taken.
  resource->Release();
  return texture;
}

}  // namespace

SkyBoxSceneNode::SkyBoxSceneNode(SceneContext* context) : SceneNode("skybox", context) {
  IRenderer* renderer = g_module.renderer;
  // A failed creation may leave a value in skyBox_, so it is cleared and the node keeps no faces
  // and no handles.
  if (renderer == nullptr || FAILED(renderer->CreateSimpleSkyBox(&skyBox_)) || skyBox_ == nullptr) {
    skyBox_ = nullptr;
    KVR_LOG_ENTRY("SkyBoxSceneNode: failed to create SimpleSkyBox.", LOG_MINOR);
    return;
  }
  // Null when neither the texture manager nor "default" exists; the faces are then made
  // untextured.
  IRenderer::ITexture2D* texture = RendererTextureOf("default");
  // A face that CreateFace could not make keeps a null instance and a null handle, and the other
  // sides are still built.
  for (int side = 0; side < kSides; ++side)
    if (CreateFace(side, texture))
      if (FAILED(skyBox_->AddInstance(faces_[side], &handles_[side]))) handles_[side] = nullptr;
  // Places every face at the node's world matrix before the node is first drawn.
  SkyBoxSceneNode::UpdateTransform();
  ReleaseAndClear(texture);
}

SkyBoxSceneNode::~SkyBoxSceneNode() {
  for (int side = 0; side < kSides; ++side) {
    // Handles are released first so each face is detached from the sky box before its texture is
    // cleared and the instance released.
    ReleaseAndClear(handles_[side]);
    if (faces_[side] != nullptr) faces_[side]->SetTexture(nullptr);
    ReleaseAndClear(faces_[side]);
  }
  // The sky box goes last, after every face that was attached to it.
  ReleaseAndClear(skyBox_);
}

void* SkyBoxSceneNode::FindInterface(REFIID iid) {
  if (iid == IID_ISkyBoxSceneNode) return static_cast<ISkyBoxSceneNode*>(this);
  return SceneNode::FindInterface(iid);
}

bool SkyBoxSceneNode::CreateFace(int side, IRenderer::ITexture2D* texture) {
  const Face& face = kFaces[side];
  // Example for the front face: the two triangles are corners (0, 1, 2) and (2, 3, 0).
  uint32_t positionIndices[6] = {face.a, face.b, face.c, face.c, face.d, face.a};
  // Corner a gets texture corner 2 (1, 1), b gets 3 (0, 1), c gets 0 (0, 0) and d gets 1 (1, 0).
  uint32_t texCoordIndices[6] = {2, 3, 0, 0, 1, 2};
  MeshData data = {};
  data.positionIndices = positionIndices;
  data.texCoordIndices = texCoordIndices;
  data.indexCount = 6;
  // The tables stay constant; the casts only match the non-const fields of MeshData, whose
  // contents CopyMeshData copies into the mesh.
  data.positions = const_cast<float(*)[3]>(kCorners);
  data.texCoords = const_cast<float(*)[2]>(kTexCoords);
  data.positionCount = 8;
  data.texCoordCount = 4;
  data.faceCount = 2;
  // The face's own mesh, not registered with the mesh manager.
  CMesh* mesh = new CMesh(face.name);
  IRenderer::IMesh* rendererMesh = nullptr;
  // The renderer mesh is built from the mesh's own copy, not from the local arrays.
  if (SUCCEEDED(mesh->CopyMeshData(&data))) {
    const MeshData& d = mesh->GetMeshData();
    if (FAILED(g_module.renderer->CreateMeshTextured_1VB(&d.positionIndices, &d.positionCount, d.indexCount,
                                                         d.positions[0], 0, d.texCoords[0], 2, &rendererMesh)))
      ReleaseAndClear(rendererMesh);
  }
  // The CMesh is released whether or not the renderer mesh was made.
  mesh->Release();
  if (rendererMesh == nullptr) return false;
  IRenderer::ISimpleSkyInstance* instance = nullptr;
  if (FAILED(g_module.renderer->CreateSimpleSkyInstance(rendererMesh, &instance))) ReleaseAndClear(instance);
  // The local reference to the renderer mesh is dropped once the instance exists or has failed.
  rendererMesh->Release();
  if (instance == nullptr) return false;
  instance->SetTexture(texture);
  // Every face starts with the scene manager's default visibility, culling, wireframe and
  // face-cull settings.
  const SceneNodeOptions& options = SceneManager::m_defaultNodeOptions;
  instance->SetVisible(options.visible != 0);
  instance->SetCulling(options.culling != 0);
  instance->SetWireframe(options.wireframe != 0);
  instance->SetFaceCull(options.faceCull);
  // The node keeps the instance's creation reference until its destructor runs.
  faces_[side] = instance;
  return true;
}

HRESULT SkyBoxSceneNode::RegisterInScene(bool add) {
  // The base registration runs first for every value of add.
  SceneNode::RegisterInScene(add);
  // Clearing every handle before re-adding means a second registration never attaches a face
  // twice.
  for (IUnknown*& handle : handles_) ReleaseAndClear(handle);
  if (!add || skyBox_ == nullptr) return S_OK;
  for (int side = 0; side < kSides; ++side)
    if (faces_[side] != nullptr && FAILED(skyBox_->AddInstance(faces_[side], &handles_[side])))
      handles_[side] = nullptr;
  return S_OK;
}

HRESULT SkyBoxSceneNode::UpdateTransform() {
  // The base call recomputes world_, which is then copied as a 4x3 matrix to every existing face.
  SceneNode::UpdateTransform();
  float world4x3[12];
  world_.ToMatrix4x3(world4x3);
  for (IRenderer::ISimpleSkyInstance* face : faces_)
    if (face != nullptr) face->SetTransform(world4x3);
  return S_OK;
}

HRESULT SkyBoxSceneNode::SetSideTexture(int32_t side, const char* textureName) {
  // Valid sides are 0 to 5, in the order of kFaces, from top to right.
  if (side < 0 || side >= kSides) {
    LogWarning("SkyBoxSceneNode: side is out of range.");
    return E_FAIL;
  }
  if (faces_[side] == nullptr) return E_FAIL;
  // Unknown names get the manager's fallback texture, and null means the face is shown untextured.
  IRenderer::ITexture2D* texture = RendererTextureOf(textureName);
  faces_[side]->SetTexture(texture);
  ReleaseAndClear(texture);
  return S_OK;
}

HRESULT SkyBoxSceneNode::GetSimpleSkyBox(IRenderer::ISimpleSkyBox** out) {
  if (out == nullptr) return E_FAIL;
  *out = nullptr;
  if (skyBox_ == nullptr) return E_FAIL;
  // QueryInterface fills out with its own reference, which the caller must release.
  return skyBox_->QueryInterface(IID_IRenderer_ISimpleSkyBox, reinterpret_cast<void**>(out));
}

}  // namespace KVR_Scenes
