// The sky box of a scene: a unit cube of six textured faces around the active camera, drawn
// before everything else. Named "skybox"; made by ISceneManager::CreateSkyBox and shown once
// handed to ISceneManager::SetSkyBox.
#pragma once

#include <ISceneNode.h>

inline constexpr IID IID_ISkyBoxSceneNode = {
    0x4F52D3A5, 0x72D0, 0x43CD, {0xAB, 0xC5, 0x5E, 0xD2, 0x60, 0x67, 0x89, 0x1B}};

// The faces, in the order of their meshes "skybox_top" ... "skybox_right".
enum SkyBoxSide : int32_t {
  SKYBOX_TOP = 0,
  SKYBOX_BOTTOM = 1,
  SKYBOX_FRONT = 2,  // z = -0.5, ahead of a camera looking along -z
  SKYBOX_BACK = 3,
  SKYBOX_LEFT = 4,   // x = +0.5
  SKYBOX_RIGHT = 5,  // x = -0.5
};

struct ISkyBoxSceneNode : public virtual ISceneNode {
  // The named texture on one face (an unknown name gives "default"); E_FAIL for a side
  // outside 0-5 or a sky box without faces.
  virtual HRESULT SetSideTexture(int32_t side, const char* textureName) = 0;
  // The renderer sky box holding the faces; E_FAIL when it could not be made.
  virtual HRESULT GetSimpleSkyBox(IRenderer::ISimpleSkyBox** out) = 0;
};
