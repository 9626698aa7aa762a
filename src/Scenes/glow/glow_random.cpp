// Random sources: see glow_random.h.
#include "glow_random.h"

#include "module_random.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

namespace GlowParticles {

namespace {

// Holds the generator state: 17 words plus two ring indices, a and b, which Next keeps distinct.
struct RandomState {
    uint32_t w[17];
    int a = 0;
    int b = 1;

    RandomState() {
        // The seed text is parsed by strtoul with base 0, so decimal, 0x-prefixed hex and
        // leading-zero octal all work. When the variable is unset or empty, clock() seeds instead,
        // so runs differ.
        const char* fixed = getenv("KVR_GLOW_SEED");
        Seed(fixed && *fixed ? static_cast<uint32_t>(strtoul(fixed, nullptr, 0)) : static_cast<uint32_t>(clock()));
    }

    // Derives every state word from the rotating seed, then resets the indices to their starting
    // pair.
    void Seed(uint32_t s) {
        for (uint32_t& word : w) {
            word = (s - 0x05D4CF43u) ^ (s + 0x14593BF1u);
            s = ((s >> 7) | (s << 25)) + 0x6768EB15u;
        }
        a = 0;
        b = 1;
    }

    uint32_t Next() {
        uint32_t x = w[b];
        uint32_t e = ((w[a] + x) << 7) ^ (x >> 7);
        uint32_t r = x + e * 371u - 0x4B1AFE69u;
        w[a] ^= r;
        w[b] += r * r * 317u + e + 0x23BF9Cu;
        // b advances every step. When b wraps to 0, a stays where it is; otherwise a advances too.
        // The loop repeats if the two meet. For example, a = 15, b = 16 moves to a = 15, b = 0.
        do {
            if (++b == 17) b = 0;
            else if (++a == 17) a = 0;
        } while (a == b);
        return r;
    }
};

RandomState& State() {
    static RandomState state;
    return state;
}

struct NoiseTables {
    float grad[512];
    int perm[512];

    // The tables are built once, on the first call to Tables(). Seeding the module generator with
    // a fixed value makes the noise identical in every run, but it also restarts whatever sequence
    // the module generator was producing.
    NoiseTables() {
        // Reseeds the module's standard-runtime generator, as the effect files' motion expects.
        KvrModuleRandom().Seed(548485);
        for (int i = 0; i < 512; ++i) {
            perm[i] = i;
            grad[i] = static_cast<float>(KvrModuleRandom().Next() % 1024 - 512) / 512.0f;
        }
        // Shuffles from the top down, swapping each slot 511 - j with a random slot.
        for (int j = 0; j <= 510; ++j) {
            int k = KvrModuleRandom().Next() % 512;
            int t = perm[511 - j];
            perm[511 - j] = perm[k];
            perm[k] = t;
        }
    }

    // Wraps any cell index into [0, 512). fmod keeps the sign, so negatives get 512 added: cell -3
    // gives fmod -3, then 509.
    double G(double cell) const {
        double index = std::fmod(cell, 512.0);
        if (index < 0) index += 512.0;
        return grad[perm[static_cast<int>(index)]];
    }
};

const NoiseTables& Tables() {
    static NoiseTables tables;
    return tables;
}

// Integral of the noise of one cell from 0 to t.
double Partial(double g0, double g1, double t) {
    // This is the integral of the blended cell gradient from 0 to t. At t = 1 the polynomial
    // reduces to -0.05 * (3g1 - 3g0) = 0.15 (g0 - g1), which is the whole-cell value that
    // GlowNoise relies on.
    double t2 = t * t;
    return -0.05 * t2 * (8.0 * t2 * t * (g1 - g0) - 25.0 * t2 * g1 + 15.0 * t2 * g0 + 20.0 * t * g1 - 10.0 * g0);
}

} // namespace

uint32_t GlowRandom::Next() { return State().Next(); }

void GlowRandom::Seed(uint32_t seed) { State().Seed(seed); }

// With variation up to 1, the result is value * (1 ± variation); value 10 and variation 0.2 give a
// result in [8, 12]. Above 1 it becomes value * variation * (s + 1); variation 2 gives [0, 40],
// which never goes negative.
float GlowVary(float value, float variation) {
    if (variation == 0.0f) return value;
    float s = GlowRandom::Signed();
    if (variation > 1.0f) return value * (variation * s + variation);
    return value * (1.0f + variation * s);
}

float GlowNoise(float a, float b) {
    const NoiseTables& tables = Tables();
    // Non-finite inputs return 0 before floor and fmod see them.
    if (!std::isfinite(a) || !std::isfinite(b)) return 0.0f;
    // Both ends are sorted, so the result does not depend on argument order, and both are shifted
    // by the same 10000.
    double lo = (a < b ? a : b) + 10000.0;
    double hi = (a < b ? b : a) + 10000.0;
    double ka = std::floor(lo), kb = std::floor(hi);
    double ta = lo - ka, tb = hi - kb;
    double ga0 = tables.G(ka), ga1 = tables.G(ka + 1);
    // When both ends fall in one cell, the result is the difference of the two partial integrals
    // within that cell.
    if (ka == kb) return static_cast<float>(Partial(ga0, ga1, tb) - Partial(ga0, ga1, ta));
    double gb0 = tables.G(kb), gb1 = tables.G(kb + 1);
    // Whole cells contribute 0.15 (G(k) - G(k + 1)) each, so their sum telescopes.
    double whole = 0.15 * (tables.G(ka + 1) - tables.G(kb));
    // The first cell contributes the span from ta to 1: the full-cell value 0.15 (g0 - g1) minus
    // Partial(ta).
    double first = 0.15 * (ga0 - ga1) - Partial(ga0, ga1, ta);
    return static_cast<float>(first + whole + Partial(gb0, gb1, tb));
}

} // namespace GlowParticles
