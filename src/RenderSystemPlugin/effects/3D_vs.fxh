// The vertex shader of one shader pair (no include guard).

VS_PS_LINK _3D_VS(IA_VS_LINK input)
{
  VS_PS_LINK output = (VS_PS_LINK)0;
  float4x4 world_view = mul(world_matrix, view_matrix);
  float4x4 world_view_projection = mul(world_view, projection_matrix);
  float4 position = float4(input.obj_pos, 1);
  output.clip_pos = mul(position, world_view_projection);
#ifdef __gen_sm__
#ifdef __sm_rendertarget__
  output.depth = output.clip_pos.zw;
#endif
#else
#ifdef __view_pos__
  output.view_pos = mul(position, world_view);
#endif
#ifdef __receive_shadows__
  output.sm_2D_pos = mul(position, sm_2D_matrix);
  float4x3 world_cube = mul(world_matrix, sm_cube_matrix);
  output.sm_cube_pos = mul(position, world_cube);
  output.sm_cube_normal = mul(input.N, (float3x3)world_cube);
#endif
#ifdef __tangents__
  output.T = mul(input.T, normal_transform);
  output.B = mul(input.B, normal_transform);
#endif
#ifdef __normal_vs_ps__
  output.N = mul(input.N, normal_transform);
#endif
#endif
#ifdef __texcoords__
  output.uv = input.uv;
#endif
  return output;
}
