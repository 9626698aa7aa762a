// The renderer's effect wrappers: each owns one D3DX effect and the handles the renderer's code
// uses; the handle names are the contract with the effect files in effects/.
#pragma once

#include <ILogger.h>
#include <d3dx9.h>

#include "effect3D_desc.h"

class CKVRRenderer;

// Compilation messages go to the log (Info) and the debugger output; the buffer is released.
void LogCompilationMessages(ILogger* logger, ID3DXBuffer* messages);

class CEffect_Base {
 public:
  CEffect_Base() = default;
  CEffect_Base(const CEffect_Base&) = delete;
  CEffect_Base& operator=(const CEffect_Base&) = delete;
  virtual ~CEffect_Base() { ReleaseEffect(); }

  void ReleaseEffect() {
    if (effect) effect->Release();
    effect = nullptr;
  }

  ID3DXEffect* effect = nullptr;
};

class CEffect_SpriteBase : public CEffect_Base {
 public:
  D3DXHANDLE texture = nullptr;
  D3DXHANDLE inv_mask = nullptr;
};

class CEffect_2D : public CEffect_SpriteBase {
 public:
  HRESULT Create(CKVRRenderer& renderer);
  D3DXHANDLE PointSize_2D = nullptr;
};

class CEffect_3DParticles : public CEffect_SpriteBase {
 public:
  HRESULT Create(CKVRRenderer& renderer);
  D3DXHANDLE Sprite_FFP = nullptr;
};

class CEffect_VectorImage : public CEffect_Base {
 public:
  HRESULT Create(CKVRRenderer& renderer);
  D3DXHANDLE _2D_position = nullptr;
  D3DXHANDLE _2D_size = nullptr;
  D3DXHANDLE technique_2D = nullptr;
  D3DXHANDLE technique_3D = nullptr;
};

inline constexpr unsigned MAX_LIGHTS = 1;

// The sky box effect, and through its handles the renderer's table of the shared parameters.
class CEffect_SkyBox : public CEffect_Base {
 public:
  HRESULT Create(CKVRRenderer& renderer);
  D3DXHANDLE world_matrix = nullptr, view_matrix = nullptr, projection_matrix = nullptr;
  D3DXHANDLE sm_2D_matrix = nullptr, sm_cube_matrix = nullptr, normal_transform = nullptr;
  D3DXHANDLE sm_cube_zn = nullptr, sm_cube_zf = nullptr;
  D3DXHANDLE mat_ambient = nullptr, mat_diffuse = nullptr, mat_specular = nullptr, mat_shininess = nullptr;
  D3DXHANDLE ambient_diffuse_texture = nullptr, specular_texture = nullptr, normal_texture = nullptr,
             height_texture = nullptr;
  D3DXHANDLE sm_filter_scale = nullptr, sm_poisson_disk = nullptr, sm_angles_texture = nullptr;
  D3DXHANDLE _2D_shadow_map = nullptr, cube_shadow_map = nullptr, cube_face_idx_texture = nullptr;
  D3DXHANDLE light_type[MAX_LIGHTS] = {}, light_pos[MAX_LIGHTS] = {}, light_dir[MAX_LIGHTS] = {},
             light_ranges[MAX_LIGHTS] = {}, light_constant_attenuation_factors[MAX_LIGHTS] = {},
             light_linear_attenuation_factors[MAX_LIGHTS] = {},
             light_quadratic_attenuation_factors[MAX_LIGHTS] = {}, light_diffuse[MAX_LIGHTS] = {},
             light_specular[MAX_LIGHTS] = {}, cast_shadow[MAX_LIGHTS] = {};
  D3DXHANDLE height_delta_scale = nullptr, height_scale = nullptr;
  D3DXHANDLE rt_res = nullptr, height_texture_res = nullptr, sm_angles_texture_res = nullptr,
             _2D_sm_res = nullptr, cube_sm_res = nullptr, tex_filter = nullptr;
};

// One compiled 3D variant; usable only with both an effect and its technique.
class CEffect_3D : public CEffect_Base {
 public:
  CEffect_3D(CKVRRenderer& renderer, const CEffect3DDesc& desc, HRESULT& result);
  bool IsUsable() const { return effect && SM_3_0; }
  D3DXHANDLE SM_3_0 = nullptr;
};
