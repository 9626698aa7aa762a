// The D3DX effect framework: effects compiled from HLSL effect text, shared parameters joined
// through an effect pool, techniques and passes whose state assignments reach the device at
// BeginPass and CommitChanges.
#pragma once

#include <d3d9.h>

#include "d3dx9core.h"
#include "d3dx9math.h"
#include "d3dx9shader.h"

// Interface identifier for ID3DXEffect, used to tell this interface apart in QueryInterface; its
// value must stay distinct from the other identifiers in this header.
inline constexpr IID IID_ID3DXEffect = {0x6b6e9b01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x58, 0x03}};
inline constexpr IID IID_ID3DXEffectPool = {0x6b6e9b01, 0x4c3d, 0x4e21, {0x9a, 0x10, 0x4b, 0x56, 0x52, 0x44, 0x58, 0x04}};

// Begin flags.
#define D3DXFX_DONOTSAVESTATE 0x1u
// Begin flags are bits, so these can be OR'd with D3DXFX_DONOTSAVESTATE. Each one narrows which
// part of the device state Begin saves and End restores.
#define D3DXFX_DONOTSAVESHADERSTATE 0x2u
#define D3DXFX_DONOTSAVESAMPLERSTATE 0x4u
// Creation flags.
#define D3DXFX_NOT_CLONEABLE 0x800u
#define D3DXFX_LARGEADDRESSAWARE 0x20000u

// Counts for the whole effect, so a caller can walk parameters with GetParameter(nullptr, i) and
// techniques with GetTechnique(i) from 0 to the count minus one.
struct D3DXEFFECT_DESC {
  LPCSTR Creator;
  UINT Parameters;
  UINT Techniques;
  UINT Functions;
};

// Describes one parameter, struct member or annotation behind a handle. Rows and Columns give the
// matrix or vector shape; Elements is the array length; StructMembers is the number of children
// reachable through GetParameter(handle, i).
struct D3DXPARAMETER_DESC {
  LPCSTR Name;
  LPCSTR Semantic;
  D3DXPARAMETER_CLASS Class;
  D3DXPARAMETER_TYPE Type;
  UINT Rows;
  UINT Columns;
  UINT Elements;
  UINT Annotations;
  UINT StructMembers;
  DWORD Flags;  // D3DX_PARAMETER_SHARED
  UINT Bytes;   // size in the packed layout of GetValue/SetValue
};
// The bit reported in D3DXPARAMETER_DESC::Flags for a parameter whose storage is joined across
// effects created with the same ID3DXEffectPool.
#define D3DX_PARAMETER_SHARED 0x1u

// Passes is the upper bound for GetPass and for the index given to BeginPass after Begin on this
// technique.
struct D3DXTECHNIQUE_DESC {
  LPCSTR Name;
  UINT Passes;
  UINT Annotations;
};

// The two pointers give the compiled shader functions of the pass as DWORD tokens.
struct D3DXPASS_DESC {
  LPCSTR Name;
  UINT Annotations;
  const DWORD* pVertexShaderFunction;
  const DWORD* pPixelShaderFunction;
};

// The pool has no methods of its own. Its identity is what matters: effects created with the same
// pool share their shared parameters, so setting one in any of those effects is seen by the
// others.
struct ID3DXEffectPool : IUnknown {};
typedef ID3DXEffectPool* LPD3DXEFFECTPOOL;

struct ID3DXEffect : IUnknown {
  // ---- description and handles ----
  virtual HRESULT GetDesc(D3DXEFFECT_DESC* desc) = 0;
  // Each handle-based query takes a D3DXHANDLE obtained from the lookup methods below on this same
  // effect.
  virtual HRESULT GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) = 0;
  virtual HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) = 0;
  virtual HRESULT GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) = 0;
  // In D3DX a null `parent` addresses top-level parameters, and a struct parameter as `parent`
  // addresses its members.
  virtual D3DXHANDLE GetParameter(D3DXHANDLE parent, UINT index) = 0;
  virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) = 0;
  virtual D3DXHANDLE GetParameterBySemantic(D3DXHANDLE parent, LPCSTR semantic) = 0;
  // Selects one element of an array parameter; `index` runs up to the parameter's Elements count.
  virtual D3DXHANDLE GetParameterElement(D3DXHANDLE parameter, UINT index) = 0;
  virtual D3DXHANDLE GetTechnique(UINT index) = 0;
  virtual D3DXHANDLE GetTechniqueByName(LPCSTR name) = 0;
  virtual D3DXHANDLE GetPass(D3DXHANDLE technique, UINT index) = 0;
  virtual D3DXHANDLE GetPassByName(D3DXHANDLE technique, LPCSTR name) = 0;
  // `object` may be a parameter, technique or pass handle; each has its own Annotations count in
  // its description.
  virtual D3DXHANDLE GetAnnotation(D3DXHANDLE object, UINT index) = 0;
  virtual D3DXHANDLE GetAnnotationByName(D3DXHANDLE object, LPCSTR name) = 0;

  // ---- parameter values (D3DX conversions between bool, int and float) ----
  virtual HRESULT SetValue(D3DXHANDLE parameter, LPCVOID data, UINT bytes) = 0;
  // `bytes` is meant to match the Bytes field of the parameter's D3DXPARAMETER_DESC for the packed
  // layout.
  virtual HRESULT GetValue(D3DXHANDLE parameter, LPVOID data, UINT bytes) = 0;
  virtual HRESULT SetBool(D3DXHANDLE parameter, BOOL value) = 0;
  virtual HRESULT GetBool(D3DXHANDLE parameter, BOOL* value) = 0;
  virtual HRESULT SetBoolArray(D3DXHANDLE parameter, const BOOL* values, UINT count) = 0;
  virtual HRESULT GetBoolArray(D3DXHANDLE parameter, BOOL* values, UINT count) = 0;
  virtual HRESULT SetInt(D3DXHANDLE parameter, INT value) = 0;
  virtual HRESULT GetInt(D3DXHANDLE parameter, INT* value) = 0;
  virtual HRESULT SetIntArray(D3DXHANDLE parameter, const INT* values, UINT count) = 0;
  virtual HRESULT GetIntArray(D3DXHANDLE parameter, INT* values, UINT count) = 0;
  virtual HRESULT SetFloat(D3DXHANDLE parameter, FLOAT value) = 0;
  virtual HRESULT GetFloat(D3DXHANDLE parameter, FLOAT* value) = 0;
  virtual HRESULT SetFloatArray(D3DXHANDLE parameter, const FLOAT* values, UINT count) = 0;
  virtual HRESULT GetFloatArray(D3DXHANDLE parameter, FLOAT* values, UINT count) = 0;
  virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
  // The parameter receives as many of the four floats as it has columns.
  virtual HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) = 0;
  // Row-major D3DXMATRIX; a float4x3 or float3x3 parameter keeps the upper-left rows x columns.
  virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
  virtual HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) = 0;
  // Takes the matrix as if transposed first, for callers that hold column-major data.
  virtual HRESULT SetMatrixTranspose(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
  // The parameter holds a texture that sampler states in pass assignments can refer to.
  virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) = 0;

  // ---- techniques and passes ----
  virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
  virtual D3DXHANDLE GetCurrentTechnique() = 0;
  // Checks whether the technique's passes can run on the device, without selecting it.
  virtual HRESULT ValidateTechnique(D3DXHANDLE technique) = 0;
  // Call order: SetTechnique, then Begin, which writes the pass count to *passes. Then for each
  // pass: BeginPass, draws, and EndPass. End comes last. Begin saves device state unless the flags
  // above exclude it.
  virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
  virtual HRESULT BeginPass(UINT pass) = 0;
  // Within a pass, parameter changes made after BeginPass reach the device only when CommitChanges
  // is called before the next draw.
  virtual HRESULT CommitChanges() = 0;
  virtual HRESULT EndPass() = 0;
  virtual HRESULT End() = 0;

  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT GetPool(ID3DXEffectPool** pool) = 0;
  // Paired around a device Reset: OnLostDevice before it and OnResetDevice after.
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};
typedef ID3DXEffect* LPD3DXEFFECT;

extern "C" {
// The pool is only useful when the same pointer is passed to several D3DXCreateEffect calls.
KVR_D3DX_API HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool);
// Effect text in memory; `errors` receives the compiler's messages (also warnings on success),
// or null when there are none.
KVR_D3DX_API HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID data, UINT bytes, const D3DXMACRO* defines,
                                      ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                      ID3DXBuffer** errors);
// The effect text is the RCDATA resource `resource` of `module`.
KVR_D3DX_API HRESULT D3DXCreateEffectFromResourceA(IDirect3DDevice9* device, HMODULE module, LPCSTR resource,
                                                   const D3DXMACRO* defines, ID3DXInclude* include, DWORD flags,
                                                   ID3DXEffectPool* pool, ID3DXEffect** effect, ID3DXBuffer** errors);
}
