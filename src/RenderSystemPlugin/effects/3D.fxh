// One shader pair of a 3D variant: the feature switches from the description's macros, then the
// interface and the two shaders (no include guard: included once per pair).

#include "defines.fxh"
#include "enums.fxh"
#include "samplers.fxh"

#if normal_technique > 0 || parallax_technique > 0
#define __tangents__
#endif
#if lighting_model >= 1
#define __normal_ia_vs__
#define __normal_vs_ps__
#endif
#if lighting_model >= 1 || parallax_technique > 0
#define __view_pos__
#endif
#if lighting_model >= 1 && (sm_estimate_sample_count > 0 || sm_overall_sample_count > 0)
#define __receive_shadows__
#endif
#if defined(__receive_shadows__) && !defined(__gen_sm__)
#define __screen_pos__
#endif

#include "3D IO structs.fxh"
#include "3D vs.fxh"
#include "3D ps.fxh"

#undef __tangents__
#undef __normal_ia_vs__
#undef __normal_vs_ps__
#undef __view_pos__
#undef __receive_shadows__
#undef __screen_pos__
