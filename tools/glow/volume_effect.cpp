// The volume test effect: see volume_effect.h.
#include "volume_effect.h"

namespace GlowTools {

using namespace GlowParticles;

File VolumeTestEffect() {
    constexpr float kFrames = 50.0f, kPi = 3.1415927f;
    Layer layer;
    layer.additive = true;
    // Emission stops just after the span: the rate falls to 0 over a hundredth of a frame.
    const float end = VolumeEffect::kEmitSeconds * kFrames;
    layer[kRate] = Curve::Keys({{0, VolumeEffect::kRate}, {end, VolumeEffect::kRate}, {end + 0.01f, 0}});
    layer[kLife] = Curve::Const(VolumeEffect::kLifeSeconds * kFrames);
    layer[kVelocity] = Curve::Const(VolumeEffect::kSpeed);
    // A quad's edge is twice the size times the 64 units of a layer without a shape.
    layer[kSize] = Curve::Const(VolumeEffect::kEdge / 128.0f);
    // Directions over the whole sphere: every elevation, every emission angle.
    layer[kElevationMin] = Curve::Const(0);
    layer[kElevationMax] = Curve::Const(kPi);
    Emitter emitter;
    emitter.name = "volume";
    emitter.volume = true;
    emitter[kEmissionSpread] = Curve::Const(2.0f * kPi);
    emitter.layers = {layer};
    File file;
    file.emitters.push_back(emitter);
    return file;
}

} // namespace GlowTools
