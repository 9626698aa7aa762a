// Curve evaluation: see glow_curve.h.
#include "glow_curve.h"

#include <cmath>

namespace GlowParticles {

// Each key pair covers the span (a.time, b.time], so a key time belongs to the pair that ends
// there. With keys (0,0) and (1,10), x = 0.25 gives t = 0.25, which yields 2.5 when linear or
// 1.5625 with smoothstep (0.25² × 2.5 = 0.15625).
float GlowCurve::Evaluate(float x) const {
    if (count == 0) return 0.0f;
    // The negated comparison also sends a NaN x to the first key's value, because NaN compares
    // false.
    if (count == 1 || !(x > keys[0].time)) return keys[0].value;
    const GlowKey& last = keys[count - 1];
    if (x >= last.time) return last.value;
    for (uint32_t k = 0; k + 1 < count; ++k) {
        const GlowKey& a = keys[k];
        const GlowKey& b = keys[k + 1];
        if (a.time < x && x <= b.time) {
            float t = (x - a.time) / (b.time - a.time);
            if (smooth) t = t * t * (3.0f - 2.0f * t);
            return a.value + t * (b.value - a.value);
        }
    }
    return last.value;
}

void GlowColorCurve::Evaluate(float x, float out[4]) const {
    const GlowColorKey* pick = nullptr;
    if (count == 0) {
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    const GlowColorKey& first = keys[0];
    const GlowColorKey& last = keys[count - 1];
    if (count == 1 || !(x > first.time)) {
        pick = &first;
    } else {
        float span = last.time - first.time;
        // The fold maps a scaled x back into the keyed span. With keys at 0 and 1 and repeat 2, x
        // = 0.75 becomes fmod(1.5, 1) + 0 = 0.5. A repeat of 0 or 1, or keys that all share one
        // time, clamp to the last key instead.
        if (repeat > 1 && span > 0.0f) {
            x = std::fmod(x * static_cast<float>(repeat), span) + first.time;
        } else if (x >= last.time) {
            pick = &last;
        }
    }
    if (!pick) {
        for (uint32_t k = 0; k + 1 < count && !pick; ++k) {
            const GlowColorKey& a = keys[k];
            const GlowColorKey& b = keys[k + 1];
            if (a.time < x && x <= b.time) {
                // Colour keys always interpolate linearly; this curve has no smooth flag.
                float t = (x - a.time) / (b.time - a.time);
                out[0] = a.r + t * (b.r - a.r);
                out[1] = a.g + t * (b.g - a.g);
                out[2] = a.b + t * (b.b - a.b);
                out[3] = a.a + t * (b.a - a.a);
                return;
            }
        }
        // After a repeat fold x may sit at or before the first key: take the nearest end.
        pick = x <= first.time ? &first : &last;
    }
    out[0] = pick->r;
    out[1] = pick->g;
    out[2] = pick->b;
    out[3] = pick->a;
}

} // namespace GlowParticles
