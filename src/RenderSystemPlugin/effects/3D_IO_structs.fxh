// The vertex input, the interpolants and the output of one shader pair; included once per pair
// under the names the effect definition gives them (no include guard).

struct IA_VS_LINK
{
  float3 obj_pos : POSITION;
#ifdef __tangents__
  float3 T : TANGENT;
  float3 B : BINORMAL;
#endif
#ifdef __normal_ia_vs__
  float3 N : NORMAL;
#endif
#ifdef __texcoords__
  float2 uv : TEXCOORD0;
#endif
};

struct VS_PS_LINK
{
  float4 clip_pos : POSITION;
#ifdef __gen_sm__
#ifdef __sm_rendertarget__
  float2 depth : POSITION1;
#endif
#else
#ifdef __view_pos__
  float4 view_pos : POSITION1;
#endif
#ifdef __receive_shadows__
  float4 sm_2D_pos : POSITION2;
  float3 sm_cube_pos : POSITION3;
  float3 sm_cube_normal : POSITION4;  // the vertex normal in cube-map space, for the lookup's offset
#endif
#ifdef __tangents__
  float3 T : TANGENT;
  float3 B : BINORMAL;
#endif
#ifdef __normal_vs_ps__
  float3 N : NORMAL;
#endif
#endif
#ifdef __texcoords__
  float2 uv : TEXCOORD0;
#endif
};

struct PS_OM_LINK
{
  float4 color : COLOR0;
};
