// Drawing of an emitter: per layer, sub-emitters first, then its selected particles as quads
// written straight into the library's particle vertex buffer in batches of 512.
#include "glow_emitter.h"

#include "glow_file.h"
#include "glow_library.h"
#include "glow_random.h"

#include <cmath>

namespace GlowParticles {

using GlowGraphics::CGlowGraphicsException;
using GlowGraphics::GlowParticleVertex;

namespace {

// Maps [0, 1] to 0..255 with rounding, so 0.5 gives 128. Values at or below 0, and NaN, fail !(v >
// 0) and give 0. Anything from about 0.998 up clamps to 255.
uint32_t ColourByte(float value) {
    float v = value * 255.0f + 0.5f;
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
}

// Row vector times matrix.
void RowTimes(const float row[3], const float m[3][3], float out[3]) {
    // Computes out[j] as the sum over k of row[k] * m[k][j], which is the row vector times the
    // matrix.
    for (int j = 0; j < 3; ++j) out[j] = row[0] * m[0][j] + row[1] * m[1][j] + row[2] * m[2][j];
}

// Rotation by angle about a unit axis, in the column-vector convention.
void AxisRotation(const float axis[3], float angle, float r[3][3]) {
    // Builds the unit quaternion (w, x, y, z) from the half angle, then expands it into the
    // rotation matrix.
    float w = std::cos(angle * 0.5f), s = std::sin(angle * 0.5f);
    float x = s * axis[0], y = s * axis[1], z = s * axis[2];
    r[0][0] = 1 - 2 * (y * y + z * z);
    r[1][0] = 2 * (x * y + w * z);
    r[2][0] = 2 * (x * z - w * y);
    r[0][1] = 2 * (x * y - w * z);
    r[1][1] = 1 - 2 * (x * x + z * z);
    r[2][1] = 2 * (y * z + w * x);
    r[0][2] = 2 * (x * z + w * y);
    r[1][2] = 2 * (y * z - w * x);
    r[2][2] = 1 - 2 * (x * x + y * y);
}

} // namespace

// Every layer receives the same maxParticles, so a positive value caps each layer separately
// rather than the emitter as a whole. A negative value draws everything and 0 draws nothing.
int CGlowParticleEmitter::Render(int maxParticles, bool randomPick) {
    int drawn = 0;
    for (GlowLayer& layer : m_layers) drawn += RenderLayer(layer, maxParticles, randomPick);
    return drawn;
}

int CGlowParticleEmitter::RenderLayer(GlowLayer& layer, int m, bool randomPick) {
    // Device() and ParticleBuffer() throw when unset, but only layers that have particles and a
    // non-zero budget reach them.
    if (!layer.head || m == 0) return 0;
    CGlowParticleLibrary* library = m_file->Library();
    GlowGraphics::IDevice* device = library->Device();
    GlowGraphics::IVertexBuffer* buffer = library->ParticleBuffer();
    const GlowLayerDef& def = *layer.def;
    int drawn = 0;

    // Shares the budget among sub-emitters in proportion to particle count; the layer's own count
    // is part of the total. For example, m = 100 with 50 own particles and one sub-emitter of 150
    // gives a total of 200 and a share of 75. Shares round down, and a share of 0 skips that
    // sub-emitter. The layer's own particles still get the full m below.
    if (m > 0) {
        int64_t total = layer.count;
        for (GlowParticle* p = layer.head; p; p = p->next)
            for (GlowParticle::SubEmitter& sub : p->subEmitters) total += sub.emitter->GetParticleCount();
        for (GlowParticle* p = layer.head; p; p = p->next)
            for (GlowParticle::SubEmitter& sub : p->subEmitters) {
                int64_t share = total > 0 ? static_cast<int64_t>(sub.emitter->GetParticleCount()) * m / total : 0;
                if (share > 0) drawn += sub.emitter->Render(static_cast<int>(share), randomPick);
            }
    } else {
        for (GlowParticle* p = layer.head; p; p = p->next)
            for (GlowParticle::SubEmitter& sub : p->subEmitters) drawn += sub.emitter->Render(-1, randomPick);
    }

    // The layer's device state is set only after the sub-emitters have drawn, because they change
    // the same state.
    device->SetRenderMode(0, 1);
    device->SetBlendMode(def.sourceBlend ? 4 : 1, def.additive ? 1 : 5);
    device->SetTexture(0, def.shape ? def.shape->texture : nullptr);
    bool colourOrder = device->GetColorOrder() != 0;

    // Additive layers always draw oldest first, walking from tail through prev. newestFirst walks
    // from head through next.
    bool newestFirst = !def.additive && def.newestFirst;
    GlowParticle* p = newestFirst ? layer.head : layer.tail;
    // When drawing oldest first with a budget and no random pick, the walk starts at the m-th
    // newest particle and moves toward newer ones. This draws the m newest, oldest of them first.
    // For example, m = 3 and count 10: start two steps from head, then two prev steps.
    if (!newestFirst && m > 0 && !randomPick) {
        p = layer.head;
        for (int k = 1; k < m && k < layer.count && p->next; ++k) p = p->next;
    }
    GlowParticleVertex* memory = nullptr;
    int inBatch = 0, taken = 0;
    // Unlock must come before DrawQuads. Clearing memory makes the next visible particle lock the
    // buffer again and write from vertex 0.
    auto flush = [&]() {
        int result = buffer->Unlock();
        if (result < 0) throw CGlowGraphicsException("Can't unlock particles vertex buffer", result);
        device->DrawQuads(buffer, 0, inBatch, 0);
        memory = nullptr;
        inBatch = 0;
    };
    // Random picking keeps each particle with probability about m / count, or keeps all of them
    // when count <= m.
    for (; p; p = newestFirst ? p->next : p->prev) {
        bool take;
        if (m < 0) take = true;
        else if (randomPick) take = layer.count <= m || static_cast<int>(GlowRandom::Next() % static_cast<uint32_t>(layer.count)) < m;
        else take = taken < m;
        if (!take) continue;
        ++taken;
        // The budget is charged before the visibility test, so dead or nearly invisible particles
        // still use up part of m.
        if (!p->alive || !(p->visibility > 0.01f)) continue;
        // The buffer is locked lazily, so a layer with nothing visible never locks it or draws.
        if (!memory) {
            int result = buffer->Lock();
            if (result < 0) throw CGlowGraphicsException("Can't lock particles vertex buffer", result);
            memory = static_cast<GlowParticleVertex*>(buffer->GetData());
            if (!memory) throw CGlowGraphicsException("Can't lock particles vertex buffer", -1);
        }
        WriteQuad(layer, *p, memory + inBatch * 4, colourOrder);
        ++drawn;
        // A full batch holds 512 quads, or 2048 vertices, which matches the buffer that SetDevice
        // created.
        if (++inBatch == CGlowParticleLibrary::kBatchQuads) flush();
    }
    // Draws the final partial batch, if there is one.
    if (memory) flush();
    return drawn;
}

void CGlowParticleEmitter::WriteQuad(const GlowLayer& layer, const GlowParticle& p, GlowParticleVertex* out,
                                     bool colourOrder) {
    const GlowLayerDef& def = *layer.def;
    const CGlowParticleEmitter& root = *m_root;
    bool volume = IsVolume();

    float colour[4];
    // The tint weight blends the particle colour toward the tint. Exact weights of 0 and 1 take
    // one side unchanged.
    float t = p.tintWeight;
    for (int i = 0; i < 4; ++i)
        colour[i] = t == 0.0f ? p.colour[i] : t == 1.0f ? p.tint[i] : (1.0f - t) * p.colour[i] + t * p.tint[i];
    uint32_t r = ColourByte(colour[0]), g = ColourByte(colour[1]), b = ColourByte(colour[2]);
    uint32_t a = ColourByte(p.visibility * colour[3]);
    // The device's colour order decides whether red or blue sits in the low byte.
    uint32_t packed = colourOrder ? (a << 24 | b << 16 | g << 8 | r) : (a << 24 | r << 16 | g << 8 | b);

    float position[3];
    for (int i = 0; i < 3; ++i) {
        // follow blends the stored world position with the emitter's current position plus the
        // particle's birth offset. A follow of 1 moves the particle fully with the emitter.
        float followed = m_position[i] + p.relativePosition[i];
        position[i] = def.follow == 0.0f   ? p.position[i]
                      : def.follow == 1.0f ? followed
                                           : p.position[i] + def.follow * (followed - p.position[i]);
    }
    // A layer without a shape uses 64 units on each side.
    float baseWidth = def.shape ? def.shape->width : 64.0f;
    float baseHeight = def.shape ? def.shape->height : 64.0f;
    // The corners sit at centre ± ex ± ey, so e and f are half extents. Size 1 with width 64 gives
    // a quad 128 wide.
    float e = p.size * baseWidth, f = p.size * baseHeight;
    float ex[3], ey[3];
    // Oriented quads, used for volume emitters in orientation mode 1, take the first two rows of
    // the layer matrix as their axes and spin about the third row. All other quads spin in the xy
    // plane.
    bool oriented = volume && def.orientationMode == 1;
    if (oriented) {
        const float* u = layer.matrix[0];
        const float* v = layer.matrix[1];
        float ru[3] = {u[0], u[1], u[2]}, rv[3] = {v[0], v[1], v[2]};
        if (p.angle != 0.0f) {
            float rotation[3][3];
            AxisRotation(layer.matrix[2], p.angle, rotation);
            RowTimes(u, rotation, ru);
            RowTimes(v, rotation, rv);
        }
        for (int i = 0; i < 3; ++i) {
            ex[i] = e * ru[i];
            ey[i] = f * rv[i];
        }
    } else {
        float c = std::cos(p.angle), s = std::sin(p.angle);
        ex[0] = e * c, ex[1] = e * s, ex[2] = 0;
        ey[0] = -f * s, ey[1] = f * c, ey[2] = 0;
    }
    float centre[3];
    // The pivot moves the centre along the quad's own axes. A pivot of (0, 0) leaves the quad
    // centred on the particle.
    for (int i = 0; i < 3; ++i) centre[i] = position[i] - def.pivot[0] * ex[i] - def.pivot[1] * ey[i];

    float uLeft = def.flipU ? 1.0f : 0.0f, uRight = 1.0f - uLeft;
    // Volume emitters flip v by default, and flipV toggles that flip.
    float vTop = volume != def.flipV ? 1.0f : 0.0f, vBottom = 1.0f - vTop;
    // Corners run counter-clockwise from (-, -), paired one-to-one with the uv corners on the next
    // line.
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const float uvs[4][2] = {{uLeft, vTop}, {uRight, vTop}, {uRight, vBottom}, {uLeft, vBottom}};
    for (int k = 0; k < 4; ++k) {
        float q[3];
        for (int i = 0; i < 3; ++i)
            q[i] = root.m_scale * (centre[i] + signs[k][0] * ex[i] + signs[k][1] * ey[i]) + root.m_offset[i];
        if (!oriented && !root.m_identity) {
            float moved[3];
            for (int i = 0; i < 3; ++i)
                moved[i] = root.m_transform[i][0] * q[0] + root.m_transform[i][1] * q[1] + root.m_transform[i][2] * q[2] +
                           root.m_transform[i][3];
            q[0] = moved[0], q[1] = moved[1], q[2] = moved[2];
        }
        GlowParticleVertex& vertex = out[k];
        vertex.x = q[0];
        vertex.y = q[1];
        vertex.z = q[2];
        vertex.w = 1.0f;
        vertex.colour = packed;
        vertex.u = uvs[k][0];
        vertex.v = uvs[k][1];
    }

    // Column j of the world matrix is scaled by the mesh's per-axis scale and the particle's mesh
    // scale, and the translation is the quad centre.
    if (oriented && p.mesh) {
        // The mesh's pose for a device that draws mesh particles: rotation scaled per axis,
        // placed at the quad centre; then the world matrix is cleared again.
        float rotation[3][3];
        AxisRotation(p.meshAxis, p.meshAngle, rotation);
        float world[12];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) world[i * 4 + j] = rotation[i][j] * p.meshScale * p.mesh->scale[j];
            world[i * 4 + 3] = centre[i];
        }
        GlowGraphics::IDevice* device = m_file->Library()->Device();
        device->SetWorldMatrix(world);
        const float zeros[12] = {};
        device->SetWorldMatrix(zeros);
    }
}

} // namespace GlowParticles
