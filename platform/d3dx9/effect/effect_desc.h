// What the effect parser finds in preprocessed effect text: parameters with their types and
// initial values, shader objects (compile statements), techniques and passes with their state
// assignments, and the pure HLSL that remains for the shader compiler.
#pragma once

#include <Unknwn.h>

#include <string>
#include <vector>

namespace kvr::dx {

enum class BaseType {
  Void, Bool, Int, Uint, Float, String, Texture, Texture1D, Texture2D, Texture3D, TextureCube,
  Sampler, Sampler1D, Sampler2D, Sampler3D, SamplerCube, Struct, VertexShader, PixelShader
};

// D3DXPARAMETER_CLASS values.
enum class ParamClass { Scalar = 0, Vector = 1, MatrixRows = 2, MatrixColumns = 3, Object = 4, Struct = 5 };

struct TypeDesc;
struct MemberDesc;

struct TypeDesc {
  BaseType base = BaseType::Float;
  int rows = 1, cols = 1;  // float4x3: rows 4, cols 3; float3: rows 1, cols 3
  bool rowMajor = false;   // row_major qualifier (default column-major, as HLSL)
  bool vector = false;     // float1/float3 written as a vector type
  std::string structName;
  std::vector<MemberDesc> members;

  bool IsNumeric() const { return base == BaseType::Bool || base == BaseType::Int || base == BaseType::Uint || base == BaseType::Float; }
  bool IsTexture() const { return base >= BaseType::Texture && base <= BaseType::TextureCube; }
  bool IsSampler() const { return base >= BaseType::Sampler && base <= BaseType::SamplerCube; }
  bool IsMatrix() const { return IsNumeric() && rows > 1; }
  ParamClass Class() const;
  // 32-bit words of one element in the packed D3DX layout (objects: one word, a slot).
  UINT Words() const;
  std::string Spelling() const;  // "float4x3", "PD", "texture2D"
};

struct MemberDesc {
  std::string name;
  TypeDesc type;
  UINT elements = 0;  // 0: not an array
};

struct Annotation {
  std::string name;
  TypeDesc type;
  std::string text;  // value as written
};

// A state value: constant, the current value of a parameter, or a shader object.
struct StateValue {
  enum Kind { Constant, Parameter, Shader, Null } kind = Constant;
  DWORD constant = 0;  // floats are stored as their bits
  std::string parameter;
  int shader = -1;  // index into EffectDesc::shaders
};

enum class StateGroup { Render, TextureStage, Sampler, Texture, VertexShader, PixelShader };

struct StateAssignment {
  std::string name;  // as written
  StateGroup group = StateGroup::Render;
  DWORD id = 0;      // D3DRS_*, D3DTSS_*, D3DSAMP_* code
  DWORD index = 0;   // stage or sampler index ("MinFilter[1]")
  bool isFloat = false;
  StateValue value;
  int line = 0;
};

struct ParamDesc {
  std::string name;
  TypeDesc type;
  UINT elements = 0;  // 0: not an array
  bool shared = false;
  std::string semantic;
  std::vector<Annotation> annotations;
  std::vector<DWORD> initial;                 // packed D3DX layout; empty: zero
  std::vector<StateAssignment> samplerStates;  // sampler_state { ... }
  int line = 0;

  UINT TotalWords() const { return type.Words() * (elements ? elements : 1); }
};

struct ShaderObject {
  std::string name;  // empty for an inline compile in a pass
  bool pixel = false;
  std::string profile;  // vs_3_0
  std::string entry;
  std::vector<std::string> arguments;  // literal arguments bound to uniform parameters
  int line = 0;
};

struct PassDesc {
  std::string name;
  std::vector<Annotation> annotations;
  std::vector<StateAssignment> states;
};

struct TechniqueDesc {
  std::string name;
  std::vector<Annotation> annotations;
  std::vector<PassDesc> passes;
};

struct FunctionParam {
  std::string text;  // the declaration as written
  std::string name;
  bool isUniform = false;
};

struct FunctionDesc {
  std::string name;
  std::string returnType;
  std::string semantic;
  std::vector<FunctionParam> params;
};

struct EffectDesc {
  std::vector<ParamDesc> params;
  std::vector<ShaderObject> shaders;
  std::vector<TechniqueDesc> techniques;
  std::vector<FunctionDesc> functions;
  std::string hlsl;  // the text with effect-only constructs blanked (line numbers kept)
};

}  // namespace kvr::dx
