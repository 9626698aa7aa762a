// A scene node that shows a mesh resource with a material through one renderer instance.
#pragma once

#include <IFMesh.h>
#include <IMaterial.h>
#include <ISceneNode.h>

inline constexpr IID IID_IMeshSceneNode = {
    0xF6BE94D1, 0x324D, 0x417C, {0x8C, 0x11, 0x04, 0xAD, 0xF4, 0x5E, 0xBB, 0x50}};

struct IMeshSceneNode : public virtual ISceneNode {
  // The instance's material follows; E_FAIL for null.
  virtual HRESULT SetMaterial(IMaterial* material) = 0;
  virtual HRESULT GetMaterial(IMaterial** out) = 0;
  virtual HRESULT ResetMaterial() = 0;  // the "default" material
  // The mesh resource's record; the arrays stay the resource's.
  virtual HRESULT GetMeshData(MeshData* out) = 0;
};
