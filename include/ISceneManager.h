// A scene manager: the root of one 3D scene's node tree and its renderer scene. It creates mesh,
// light, camera, vector image and particle emitter nodes (named; a taken name gives E_FAIL and a
// null out) and a sky box, loads KSC scene files, and renders the scene from the active camera.
// Its Update, once a frame, steps the emitter nodes, hands their particles to the renderer scene
// as billboards, detaches the emitters that have ended, updates the active camera and moves the
// sky box to it. Out arguments are cleared first and receive one reference on success.
#pragma once

#include <ICameraSceneNode.h>
#include <IEmitter3DSceneNode.h>
#include <IFPCameraSceneNode.h>
#include <ILightSceneNode.h>
#include <IMeshSceneNode.h>
#include <IModelViewCameraSceneNode.h>
#include <ISceneNode.h>
#include <ISkyBoxSceneNode.h>
#include <IVectorSceneNode.h>

inline constexpr IID IID_ISceneManager = {0xAB5242F3, 0xEF66, 0x4A04, {0x8E, 0xCD, 0xBB, 0xB8, 0xA6, 0x06, 0x03, 0x2D}};

// The render options new mesh nodes take, shared by every scene manager of the process.
#pragma pack(push, 1)
struct SceneNodeOptions {
  uint8_t visible;
  uint8_t culling;
  uint8_t wireframe;
  int32_t faceCull;  // 0 none, 1 clockwise, 2 counter-clockwise
};
#pragma pack(pop)
static_assert(sizeof(SceneNodeOptions) == 7, "SceneNodeOptions is 7 packed bytes");

struct ISceneManager : public virtual ISceneNode {
  // A KSC file: meshes from meshFolder + "\" + name + ".kmd", their textures from textureFolder.
  virtual HRESULT LoadScene(const char* path, const char* meshFolder, const char* textureFolder) = 0;
  virtual HRESULT ReservedSlot(void* unused) = 0;
  virtual HRESULT SetDefaultNodeOptions(const SceneNodeOptions* options) = 0;
  virtual HRESULT FindMeshNode(const char* name, IMeshSceneNode** out) = 0;
  virtual HRESULT CreateMeshNode(const char* name, const char* mesh, const char* material, IMeshSceneNode** out) = 0;
  virtual HRESULT CreateCube(const char* name, IMeshSceneNode** out) = 0;
  virtual HRESULT CreateVectorNode(const char* name, const char* vectorData, IVectorSceneNode** out) = 0;
  // Cameras join the cameras list, not the tree: they get a parent only when attached.
  virtual HRESULT CreateCamera(const char* name, ICameraSceneNode** out) = 0;
  virtual HRESULT CreateFPCamera(const char* name, IFPCameraSceneNode** out) = 0;
  virtual HRESULT CreateModelViewCamera(const char* name, IModelViewCameraSceneNode** out) = 0;
  virtual HRESULT SetActiveCamera(ICameraSceneNode* camera) = 0;
  virtual HRESULT GetActiveCamera(ICameraSceneNode** out) = 0;
  virtual HRESULT CreateLight(const char* name, ILightSceneNode** out) = 0;
  virtual HRESULT CreateSkyBox(ISkyBoxSceneNode** out) = 0;
  virtual HRESULT SetSkyBox(ISkyBoxSceneNode** node) = 0;
  virtual HRESULT GetSkyBox(ISkyBoxSceneNode** out) = 0;
  virtual HRESULT CreateEmitter3DNode(const char* name, const char* emitter, IEmitter3DSceneNode** out) = 0;
  virtual HRESULT SetClearColor(float r, float g, float b) = 0;
  // The active camera's projection and view to the renderer scene, then the scene drawn; 0 and
  // nothing drawn without an active camera, E_FAIL without a renderer scene.
  virtual HRESULT Render() = 0;
  virtual HRESULT GetRendererScene(IRenderer::IScene** out) = 0;
};
