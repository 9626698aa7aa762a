// State and value name tables (documented Direct3D 9 codes).
#include "effect/state_tables.h"

#include <strings.h>

namespace kvr::dx {
namespace {

// Tags that tie each state to the set of value names it accepts. kNone has no entries in kValues,
// so FindStateValue finds no name for a state tagged with it.
enum Table { kNone, kBool, kFill, kCull, kBlend, kBlendOp, kCmp, kColorWrite, kTop, kTa, kFilter, kAddress, kShade, kZb };

// One enumerated name within one table. The same name can appear in several tables with different
// codes, so lookups must always filter by table. For example, "NONE" is 1 in kCull but 0 in
// kFilter.
struct NamedValue {
  int table;
  const char* name;
  DWORD value;
};

// Entries are scanned linearly, and no name repeats within a table. kColorWrite values are single
// bits, so a mask that combines channels is not one of these names. In kTa, COMPLEMENT and
// ALPHAREPLICATE are flag bits that sit above the selector values 0..6.
const NamedValue kValues[] = {
    {kBool, "TRUE", 1}, {kBool, "FALSE", 0},
    {kZb, "TRUE", 1}, {kZb, "FALSE", 0}, {kZb, "USEW", 2},
    {kFill, "POINT", 1}, {kFill, "WIREFRAME", 2}, {kFill, "SOLID", 3},
    {kShade, "FLAT", 1}, {kShade, "GOURAUD", 2}, {kShade, "PHONG", 3},
    {kCull, "NONE", 1}, {kCull, "CW", 2}, {kCull, "CCW", 3},
    {kBlend, "ZERO", 1}, {kBlend, "ONE", 2}, {kBlend, "SRCCOLOR", 3}, {kBlend, "INVSRCCOLOR", 4},
    {kBlend, "SRCALPHA", 5}, {kBlend, "INVSRCALPHA", 6}, {kBlend, "DESTALPHA", 7}, {kBlend, "INVDESTALPHA", 8},
    {kBlend, "DESTCOLOR", 9}, {kBlend, "INVDESTCOLOR", 10}, {kBlend, "SRCALPHASAT", 11},
    {kBlend, "BOTHSRCALPHA", 12}, {kBlend, "BOTHINVSRCALPHA", 13}, {kBlend, "BLENDFACTOR", 14},
    {kBlend, "INVBLENDFACTOR", 15},
    {kBlendOp, "ADD", 1}, {kBlendOp, "SUBTRACT", 2}, {kBlendOp, "REVSUBTRACT", 3}, {kBlendOp, "MIN", 4},
    {kBlendOp, "MAX", 5},
    {kCmp, "NEVER", 1}, {kCmp, "LESS", 2}, {kCmp, "EQUAL", 3}, {kCmp, "LESSEQUAL", 4}, {kCmp, "GREATER", 5},
    {kCmp, "NOTEQUAL", 6}, {kCmp, "GREATEREQUAL", 7}, {kCmp, "ALWAYS", 8},
    {kColorWrite, "RED", 1}, {kColorWrite, "GREEN", 2}, {kColorWrite, "BLUE", 4}, {kColorWrite, "ALPHA", 8},
    {kTop, "DISABLE", 1}, {kTop, "SELECTARG1", 2}, {kTop, "SELECTARG2", 3}, {kTop, "MODULATE", 4},
    {kTop, "MODULATE2X", 5}, {kTop, "MODULATE4X", 6}, {kTop, "ADD", 7}, {kTop, "ADDSIGNED", 8},
    {kTop, "ADDSIGNED2X", 9}, {kTop, "SUBTRACT", 10}, {kTop, "ADDSMOOTH", 11}, {kTop, "BLENDDIFFUSEALPHA", 12},
    {kTop, "BLENDTEXTUREALPHA", 13}, {kTop, "BLENDFACTORALPHA", 14}, {kTop, "BLENDTEXTUREALPHAPM", 15},
    {kTop, "BLENDCURRENTALPHA", 16}, {kTop, "PREMODULATE", 17}, {kTop, "MODULATEALPHA_ADDCOLOR", 18},
    {kTop, "MODULATECOLOR_ADDALPHA", 19}, {kTop, "MODULATEINVALPHA_ADDCOLOR", 20},
    {kTop, "MODULATEINVCOLOR_ADDALPHA", 21}, {kTop, "BUMPENVMAP", 22}, {kTop, "BUMPENVMAPLUMINANCE", 23},
    {kTop, "DOTPRODUCT3", 24}, {kTop, "MULTIPLYADD", 25}, {kTop, "LERP", 26},
    {kTa, "DIFFUSE", 0}, {kTa, "CURRENT", 1}, {kTa, "TEXTURE", 2}, {kTa, "TFACTOR", 3}, {kTa, "SPECULAR", 4},
    {kTa, "TEMP", 5}, {kTa, "CONSTANT", 6}, {kTa, "COMPLEMENT", 0x10}, {kTa, "ALPHAREPLICATE", 0x20},
    {kFilter, "NONE", 0}, {kFilter, "POINT", 1}, {kFilter, "LINEAR", 2}, {kFilter, "ANISOTROPIC", 3},
    {kFilter, "PYRAMIDALQUAD", 6}, {kFilter, "GAUSSIANQUAD", 7},
    {kAddress, "WRAP", 1}, {kAddress, "MIRROR", 2}, {kAddress, "CLAMP", 3}, {kAddress, "BORDER", 4},
    {kAddress, "MIRRORONCE", 5},
};

// One assignable state, made of five parts: the name as written in an effect, the group it belongs
// to, its Direct3D 9 code, whether its value is a float, and the value table used for its
// enumerated names.
struct NamedState {
  const char* name;
  StateGroup group;
  DWORD id;
  // True for states whose value is a floating-point number, such as the point sizes, the depth
  // biases and MipMapLodBias.
  bool isFloat;
  int table;
};

// Ids repeat across groups (AddressU and ColorOp are both 1), so a state is identified by its
// group and id together. Texture, VertexShader and PixelShader carry id 0 because their group
// alone identifies them.
const NamedState kStates[] = {
    {"ZEnable", StateGroup::Render, 7, false, kZb},
    {"FillMode", StateGroup::Render, 8, false, kFill},
    {"ShadeMode", StateGroup::Render, 9, false, kShade},
    {"ZWriteEnable", StateGroup::Render, 14, false, kBool},
    {"AlphaTestEnable", StateGroup::Render, 15, false, kBool},
    {"LastPixel", StateGroup::Render, 16, false, kBool},
    {"SrcBlend", StateGroup::Render, 19, false, kBlend},
    {"DestBlend", StateGroup::Render, 20, false, kBlend},
    {"CullMode", StateGroup::Render, 22, false, kCull},
    {"ZFunc", StateGroup::Render, 23, false, kCmp},
    {"AlphaRef", StateGroup::Render, 24, false, kNone},
    {"AlphaFunc", StateGroup::Render, 25, false, kCmp},
    {"DitherEnable", StateGroup::Render, 26, false, kBool},
    {"AlphaBlendEnable", StateGroup::Render, 27, false, kBool},
    {"FogEnable", StateGroup::Render, 28, false, kBool},
    {"SpecularEnable", StateGroup::Render, 29, false, kBool},
    {"StencilEnable", StateGroup::Render, 52, false, kBool},
    {"TextureFactor", StateGroup::Render, 60, false, kNone},
    {"Clipping", StateGroup::Render, 136, false, kBool},
    {"Lighting", StateGroup::Render, 137, false, kBool},
    {"PointSize", StateGroup::Render, 154, true, kNone},
    {"PointSize_Min", StateGroup::Render, 155, true, kNone},
    {"PointSpriteEnable", StateGroup::Render, 156, false, kBool},
    {"PointScaleEnable", StateGroup::Render, 157, false, kBool},
    {"MultiSampleAntialias", StateGroup::Render, 161, false, kBool},
    {"PointSize_Max", StateGroup::Render, 166, true, kNone},
    {"ColorWriteEnable", StateGroup::Render, 168, false, kColorWrite},
    {"BlendOp", StateGroup::Render, 171, false, kBlendOp},
    {"ScissorTestEnable", StateGroup::Render, 174, false, kBool},
    {"SlopeScaleDepthBias", StateGroup::Render, 175, true, kNone},
    {"AntialiasedLineEnable", StateGroup::Render, 176, false, kBool},
    {"DepthBias", StateGroup::Render, 195, true, kNone},
    {"SeparateAlphaBlendEnable", StateGroup::Render, 206, false, kBool},
    {"SrcBlendAlpha", StateGroup::Render, 207, false, kBlend},
    {"DestBlendAlpha", StateGroup::Render, 208, false, kBlend},
    {"BlendOpAlpha", StateGroup::Render, 209, false, kBlendOp},
    {"ColorOp", StateGroup::TextureStage, 1, false, kTop},
    {"ColorArg1", StateGroup::TextureStage, 2, false, kTa},
    {"ColorArg2", StateGroup::TextureStage, 3, false, kTa},
    {"AlphaOp", StateGroup::TextureStage, 4, false, kTop},
    {"AlphaArg1", StateGroup::TextureStage, 5, false, kTa},
    {"AlphaArg2", StateGroup::TextureStage, 6, false, kTa},
    {"TexCoordIndex", StateGroup::TextureStage, 11, false, kNone},
    {"ColorArg0", StateGroup::TextureStage, 26, false, kTa},
    {"AlphaArg0", StateGroup::TextureStage, 27, false, kTa},
    {"ResultArg", StateGroup::TextureStage, 28, false, kTa},
    {"AddressU", StateGroup::Sampler, 1, false, kAddress},
    {"AddressV", StateGroup::Sampler, 2, false, kAddress},
    {"AddressW", StateGroup::Sampler, 3, false, kAddress},
    {"BorderColor", StateGroup::Sampler, 4, false, kNone},
    {"MagFilter", StateGroup::Sampler, 5, false, kFilter},
    {"MinFilter", StateGroup::Sampler, 6, false, kFilter},
    {"MipFilter", StateGroup::Sampler, 7, false, kFilter},
    {"MipMapLodBias", StateGroup::Sampler, 8, true, kNone},
    {"MaxMipLevel", StateGroup::Sampler, 9, false, kNone},
    {"MaxAnisotropy", StateGroup::Sampler, 10, false, kNone},
    {"SRGBTexture", StateGroup::Sampler, 11, false, kBool},
    {"Texture", StateGroup::Texture, 0, false, kNone},
    {"VertexShader", StateGroup::VertexShader, 0, false, kNone},
    {"PixelShader", StateGroup::PixelShader, 0, false, kNone},
};

}  // namespace

// Does a linear, case-insensitive scan by name, so "zfunc" matches "ZFunc". Inside a sampler state
// block only Sampler and Texture group states are accepted, so "CullMode" there gives false even
// though the name exists. Outside such a block, any group is accepted. On success all four fields
// of *info are written; on failure *info is left untouched.
bool FindState(const std::string& name, bool inSamplerState, StateInfo* info) {
  for (const NamedState& s : kStates) {
    if (strcasecmp(s.name, name.c_str()) != 0) continue;
    // Returns at the first name match instead of searching on, which relies on names being unique
    // in kStates.
    if (inSamplerState && s.group != StateGroup::Sampler && s.group != StateGroup::Texture) return false;
    *info = {s.group, s.id, s.isFloat, s.table};
    return true;
  }
  return false;
}

// First looks for a case-insensitive match within the given table. Failing that, a name with a
// "D3D" prefix is cut after its first underscore and looked up again, so "d3dcmp_lessequal" in
// kCmp gives 4. Only the first underscore is cut: "D3DTOP_MODULATEALPHA_ADDCOLOR" becomes
// "MODULATEALPHA_ADDCOLOR", which is 18 in kTop. *value is written only on success.
bool FindStateValue(int valueTable, const std::string& name, DWORD* value) {
  for (const NamedValue& v : kValues)
    if (v.table == valueTable && strcasecmp(v.name, name.c_str()) == 0) {
      *value = v.value;
      return true;
    }
  // D3D-prefixed spellings ("D3DBLEND_ONE") name the same values.
  size_t underscore = name.find('_');
  // The recursion ends because each step shortens the name. For "D3D_", the remainder is empty,
  // matches nothing, and then fails the size test.
  if (name.size() > 3 && strncasecmp(name.c_str(), "D3D", 3) == 0 && underscore != std::string::npos)
    return FindStateValue(valueTable, name.substr(underscore + 1), value);
  return false;
}

}  // namespace kvr::dx
