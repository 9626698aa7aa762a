// Constants of the shader library.
#ifndef DEFINES_FXH
#define DEFINES_FXH

#define MAX_LIGHTS 1
#define D3DTEXF_LINEAR 2
#define TEX_TYPE_NONE 0
#define TEX_TYPE_SINGLE 1
#define SM_MAX_SAMPLES 32
#define SM_2D_DEPTH_BIAS 0.001
#define SM_2D_SLOPE_SCALE_DEPTH_BIAS 2.0
#define SM_CUBE_DEPTH_BIAS 0
#define SM_CUBE_SLOPE_SCALE_DEPTH_BIAS 0
#define SM_CUBE_TEXTURE_DEPTH_BIAS 0.001
#define SM_CUBE_TEXTURE_SLOPE_SCALE_DEPTH_BIAS 6.0
// Cube texels (at the receiver's distance) that a receiver's lookup moves along its normal.
#define SM_CUBE_NORMAL_OFFSET 2.0
#define VEC_IMG_DEPTH_BIAS 0.0001
#define VEC_IMG_SLOPE_SCALE_DEPTH_BIAS 2.0

#endif
