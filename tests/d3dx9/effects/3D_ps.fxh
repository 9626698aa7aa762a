// The pixel shader of one pair: shadow-map output, or lighting with Poisson-filtered shadows.
#ifdef __gen_sm__
PS_OM_LINK _3D_PS(VS_PS_LINK i)
{
    PS_OM_LINK o;
    o.color = mat_ambient.aaaa;
#if defined(__texcoords__) && ambient_diffuse_texture_type == 1
    o.color.a *= tex2Dgrad(DiffuseTextureSampler, i.uv, ddx(i.uv), ddy(i.uv)).a;
#endif
#ifdef __sm_rendertarget__
    o.color.r = i.depth.y;
    float e;
    frexp(o.color.r, e);
    o.color.r += 0.001 * e + 0.5 * 6.0 * (abs(ddx(o.color.r)) + abs(ddy(o.color.r)));
#endif
    return o;
}
#else
#ifdef __receive_shadows__
float Shadow2D(float4 p, float2x2 rot)
{
    p /= p.w;
    float sum = 0;
    [unroll] for (int k = 0; k < sm_overall_sample_count; ++k)
    {
        float2 offset = mul(sm_poisson_disk[k].position, rot) / _2D_sm_res * sm_filter_scale;
        sum += tex2Dlod(ShadowMapSmpler, float4(p.x + offset.x, p.y + offset.y, p.z, 1)).r * sm_poisson_disk[k].weight;
    }
    return sum;
}

float ShadowCube(float3 p, float2x2 rot)
{
    float ma = max(abs(p.x), max(abs(p.y), abs(p.z)));
    float sum = 0;
    [unroll] for (int k = 0; k < sm_overall_sample_count; ++k)
    {
        float2 offset = mul(sm_poisson_disk[k].position, rot) / cube_sm_res * ma * sm_filter_scale;
        float3 d = p + float3(0, offset);
        sum += (ma <= texCUBElod(CubeShadowMapSampler, float4(d, 0)).r) * sm_poisson_disk[k].weight;
    }
    return sum;
}
#endif

PS_OM_LINK _3D_PS(VS_PS_LINK i
#ifdef __screen_pos__
    , float2 screen_pos : VPOS
#endif
    , uniform bool first_pass)
{
    PS_OM_LINK o;
    float4 color = first_pass ? mat_ambient : float4(0, 0, 0, 0);
#if lighting_model >= 1
    float3 normal = normalize(i.N);
    float3 view_pos = i.view_pos.xyz / i.view_pos.w;
    float3 diffuse = 0;
    [unroll] for (int l = 0; l < active_light_count; ++l)
    {
        float shadow = 1;
#ifdef __receive_shadows__
        if (cast_shadow[l])
        {
            float a = tex2Dlod(ShadowMapAngleSampler, float4(screen_pos / sm_angles_texture_res, 0, 0)).a * 6.2831853;
            float2x2 rot = float2x2(cos(a), sin(a), -sin(a), cos(a));
            shadow = light_type[l] == 1 ? Shadow2D(i.sm_2D_pos, rot) : ShadowCube(i.sm_cube_pos, rot);
        }
#endif
        float3 L = light_pos[l] - view_pos;
        float dsq = dot(L, L);
        float d = sqrt(dsq);
        L /= d;
        float attenuation = 1 / (light_constant_attenuation_factors[l] + light_linear_attenuation_factors[l] * d +
                                 light_quadratic_attenuation_factors[l] * dsq);
        if (dsq <= light_ranges[l] * light_ranges[l])
            diffuse += saturate(dot(normal, L)) * attenuation * light_diffuse[l] * shadow;
    }
    color.rgb += diffuse * mat_diffuse;
#endif
#if defined(__texcoords__) && ambient_diffuse_texture_type == 1
    color *= tex2D(DiffuseTextureSampler, i.uv);
#endif
    o.color = color;
    return o;
}
#endif
