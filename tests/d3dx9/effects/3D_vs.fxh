// The vertex shader of one pair.
VS_PS_LINK _3D_VS(IA_VS_LINK i)
{
    VS_PS_LINK o;
    float4x4 world_view = mul(world_matrix, view_matrix);
    o.clip_pos = mul(float4(i.obj_pos, 1), mul(world_view, projection_matrix));
#ifdef __gen_sm__
#ifdef __sm_rendertarget__
    o.depth = o.clip_pos.zw;
#endif
#else
#ifdef __view_pos__
    o.view_pos = mul(float4(i.obj_pos, 1), world_view);
#endif
#ifdef __receive_shadows__
    o.sm_2D_pos = mul(float4(i.obj_pos, 1), sm_2D_matrix);
    o.sm_cube_pos = mul(mul(float4(i.obj_pos, 1), world_matrix), sm_cube_matrix);
#endif
#ifdef __tangents__
    o.T = mul(i.T, normal_transform);
    o.B = mul(i.B, normal_transform);
#endif
#ifdef __normal_vs_ps__
    o.N = mul(i.N, normal_transform);
#endif
#endif
#ifdef __texcoords__
    o.uv = i.uv;
#endif
    return o;
}
