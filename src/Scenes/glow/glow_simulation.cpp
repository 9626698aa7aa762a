// The simulation of an emitter: per layer the emission of new particles (count, shape,
// birth values), their ageing and death with the sub-emitters they carry, and their motion
// (noise, global weight, colliders, orbit, contraction, spin). Values from effect files are
// not trusted: counts saturate and are capped per emitter tree, life <= 0 dies at once.
#include "glow_emitter.h"

#include "glow_random.h"
#include "module_random.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace GlowParticles {

namespace {

// Curves are keyed by frame, so every time in seconds is multiplied by 50 before a curve is
// evaluated.
constexpr float kFrameRate = 50.0f;
// Converts degrees to radians.
constexpr float kDegrees = 0.0174533f;
constexpr int kMaxCollisions = 8;

// The direction matrix of the direction vector (1, 0, 0), the only one the simulation makes.
constexpr float kDirectionMatrix[3][3] = {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};

// Makes no random draw when variation is 0, so a zero-variation value never advances GlowRandom.
float Vary(float base, float variation) { return variation != 0.0f ? GlowVary(base, variation) : base; }

// Plain 3x3 product, out = a * b.
void Multiply(const float a[3][3], const float b[3][3], float out[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

} // namespace

// Stores the emitter position, evaluates every emitter curve at the current frame, then emits and
// ages each layer. Motion happens separately, in MoveLayer.
void CGlowParticleEmitter::Update(float time, float dt, float x, float y, float z, bool emit) {
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
    float c = time * kFrameRate;
    for (int i = 0; i < kEmitterCurveCount; ++i) m_values[i] = m_def->curves[i].Value(c);
    for (GlowLayer& layer : m_layers) StepLayer(layer, time, dt, emit);
}

// Sub-emitters orient themselves by the emitter that owns their parent layer. Without a rotation
// the matrix is that reference orientation. Mode 1 applies the rotation on top of it, mode 2
// applies it on top of the fixed direction matrix, and any other mode uses the rotation alone.
void CGlowParticleEmitter::RefreshLayerMatrix(GlowLayer& layer) {
    const GlowLayerDef& def = *layer.def;
    const CGlowParticleEmitter* reference = m_parentLayer ? m_parentLayer->emitter : this;
    if (!def.hasRotation) memcpy(layer.matrix, reference->m_orientation, sizeof layer.matrix);
    else if (def.orientationMode == 1) Multiply(def.rotationMatrix, reference->m_orientation, layer.matrix);
    else if (def.orientationMode == 2) Multiply(def.rotationMatrix, kDirectionMatrix, layer.matrix);
    else memcpy(layer.matrix, def.rotationMatrix, sizeof layer.matrix);
}

void CGlowParticleEmitter::StepLayer(GlowLayer& layer, float time, float dt, bool emit) {
    const GlowLayerDef& def = *layer.def;
    if (IsVolume()) RefreshLayerMatrix(layer);
    // A single-burst layer emits once and then only ages. m_emitting switches off all emission.
    if (m_emitting && !(def.singleBurst && layer.burstDone)) {
        float c = time * kFrameRate;
        float birth[kLayerCurveCount];
        for (int i = 0; i < kLayerCurveCount; ++i) birth[i] = def.curves[i].Value(c);
        // The random spin sign is drawn once per step, so every particle emitted in this step
        // shares it.
        if (def.randomSpinSign && birth[kSpin] != 0.0f && (GlowRandom::Next() & 1)) birth[kSpin] = -birth[kSpin];

        double count;
        if (def.singleBurst) {
            count = def.burstCount;
            layer.burstDone = true;
        } else {
            // The emission rate is particles per second. For example, rate 30, dt 0.05 and a
            // carried remainder of 0.7 give h = 2.2, so 2 particles are emitted now and 0.2
            // carries to the next step. A rest outside [0, 1) resets the remainder to 0.
            float h = dt * GlowVary(m_values[kRateFactor] * birth[kRate], birth[kRateVar]) + layer.remainder;
            if (!(h > 0.0f)) h = 0.0f; // negative or NaN rates emit nothing
            count = std::trunc(static_cast<double>(h));
            float rest = h - static_cast<float>(count);
            layer.remainder = rest >= 0.0f && rest < 1.0f ? rest : 0.0f;
        }
        if (emit && count > 0) {
            int points = 1;
            // Even line or circle emitters place shapePoints particles per count, doubled when
            // reverse and alternate are both set, and capped at kMaxParticles.
            if (m_def->shapeType != kShapePoint && m_def->evenly) {
                uint64_t n = m_def->shapePoints;
                if (m_def->reverse && m_def->alternate) n *= 2;
                points = n > static_cast<uint64_t>(kMaxParticles) ? kMaxParticles : static_cast<int>(n);
            }
            // Zero shape points means nothing is emitted at all.
            if (points == 0) count = 0;
            for (double pass = 0; pass < count; ++pass)
                for (int j = 0; j < points; ++j) {
                    // The cap counts the whole emitter tree. Reaching it stops this step's
                    // emission, and the goto leaves both loops.
                    if (m_root->m_treeParticles >= kMaxParticles) goto emitted;
                    EmitParticle(layer, birth, time, j);
                }
        emitted:;
        }
    }
    AgeLayer(layer, time, dt);
}

void CGlowParticleEmitter::EmitParticle(GlowLayer& layer, const float birth[kLayerCurveCount], float time, int j) {
    const GlowLayerDef& def = *layer.def;
    const GlowEmitterDef& em = *m_def;
    GlowParticle* p = GlowParticlePool::Take();
    // New particles go in at head, so the list runs from newest at head to oldest at tail.
    p->next = layer.head;
    if (layer.head) layer.head->prev = p;
    layer.head = p;
    if (!layer.tail) layer.tail = p;

    bool reversed = false;
    // In even alternate mode, odd j reverses the direction and j is halved, so each pair shares
    // one point. For example, with 4 shape points there are 8 slots, and j = 5 gives point 2,
    // reversed.
    if (em.reverse && em.alternate) {
        if (em.evenly) {
            reversed = j & 1;
            j /= 2;
        } else {
            reversed = GlowRandom::Next() & 1;
        }
    } else if (em.reverse) {
        reversed = true;
    }
    // The emission angle is spread evenly over ± half the emission spread.
    float e = m_values[kEmissionAngle] + m_values[kEmissionSpread] * 0.5f * GlowRandom::Signed();
    float pos[3] = {m_position[0], m_position[1], m_position[2]};
    float shapeAngle = m_values[kShapeAngle], shapeSize = m_values[kShapeSize];
    if (em.shapeType == kShapeLine) {
        float u = em.evenly ? (em.shapePoints < 2 ? 0.0f : static_cast<float>(j) / static_cast<float>(em.shapePoints - 1))
                            : GlowRandom::Uniform();
        pos[0] += (u - 0.5f) * 2.0f * std::cos(shapeAngle) * shapeSize;
        pos[1] += (u - 0.5f) * 2.0f * std::sin(shapeAngle) * shapeSize;
        e = e + shapeAngle + 1.57075f;
    } else if (em.shapeType == kShapeCircle) {
        // Even circles space their points at j / shapePoints of a turn. Four points sit a quarter
        // turn apart, starting at shapeAngle. The direction is the spread angle added to the
        // point's own angle.
        float u = em.evenly ? static_cast<float>(j) / static_cast<float>(em.shapePoints) : GlowRandom::Uniform();
        float w = u * 6.283f + shapeAngle;
        pos[0] += std::cos(w) * shapeSize;
        pos[1] += std::sin(w) * shapeSize;
        e = w + e;
    }
    // Mode 2 uses the fixed angle, mode 1 a random angle, and any other mode offsets the emission
    // angle by angleDegrees.
    float angle = def.angleMode == 2   ? static_cast<float>(def.angleDegrees) * kDegrees
                  : def.angleMode == 1 ? GlowRandom::Angle()
                                       : e + static_cast<float>(def.angleDegrees) * kDegrees;
    float dir[3];
    if (IsVolume()) {
        // Volume emitters pick a random elevation between the two elevation curves, in either
        // order. The pitch is measured back from about π, so z equals -cos(pitch).
        float v = GlowRandom::Uniform();
        float lo = birth[kElevationMin], hi = birth[kElevationMax];
        if (lo > hi) std::swap(lo, hi);
        float pitch = 3.1415f - (lo + v * (hi - lo));
        dir[0] = std::sin(pitch) * std::cos(e);
        dir[1] = std::sin(pitch) * std::sin(e);
        dir[2] = -std::cos(pitch);
    } else {
        dir[0] = std::cos(e);
        dir[1] = std::sin(e);
        dir[2] = 0;
    }
    if (reversed)
        for (float& d : dir) d = -d;
    // The callback may replace the position, direction and angle before any counts or fields are
    // set.
    if (m_callback) {
        GlowEmitCallbackData data = {pos[0], pos[1], pos[2], dir[0], dir[1], dir[2], angle};
        m_callback(&data, m_userData);
        pos[0] = data.x, pos[1] = data.y, pos[2] = data.z;
        dir[0] = data.dx, dir[1] = data.dy, dir[2] = data.dz;
        angle = data.angle;
    }

    ++layer.count;
    ++m_root->m_treeParticles;
    float c = time * kFrameRate;
    for (int i = 0; i < 3; ++i) {
        p->position[i] = pos[i];
        p->relativePosition[i] = pos[i] - m_position[i];
        p->birthEmitterPosition[i] = m_position[i];
        p->direction[i] = dir[i];
    }
    p->alive = true;
    p->colourDone = false;
    p->angle = angle;
    p->zoom = m_values[kZoom];
    // The noise phase comes from the module generator, not GlowRandom, so GlowRandom::Seed and
    // KVR_GLOW_SEED do not fix it.
    p->noisePhase = static_cast<float>(KvrModuleRandom().Next() & 0x7FFF) * 0.1432f;
    p->reserved = 0;
    memcpy(p->tint, m_tint, sizeof p->tint);
    p->tintWeight = m_values[kTintWeight];
    p->birthTime = c;

    // Life is measured in frames, to match birthTime and the frame time that AgeLayer uses.
    p->life = Vary(birth[kLife] * m_values[kLifeFactor], birth[kLifeVar]);
    p->birthSize = Vary(birth[kSize] * m_values[kSizeFactor], birth[kSizeVar]);
    p->birthSpin = Vary(birth[kSpin] * m_values[kSpinFactor], birth[kSpinVar]);
    p->birthMeshSpin = Vary(birth[kMeshSpin] * m_values[kMeshSpinFactor], birth[kMeshSpinVar]);
    p->birthVelocity = Vary(birth[kVelocity] * m_values[kVelocityFactor], birth[kVelocityVar]);
    p->birthVisibility = birth[kVisibility] * m_values[kVisibilityFactor];
    p->birthNoise = Vary(birth[kNoise] * m_values[kNoiseFactor], birth[kNoiseVar]);
    p->birthWeight = Vary(birth[kWeight] * m_values[kWeightFactor], birth[kWeightVar]);
    p->birthGlobalWeight = Vary(birth[kGlobalWeight] * m_values[kGlobalWeightFactor], birth[kGlobalWeightVar]);
    // Orbit and contraction vary by their own curve value (their Var curves are unused).
    p->birthOrbit = Vary(birth[kOrbit] * m_values[kOrbitFactor], birth[kOrbit]);
    p->birthContraction = Vary(birth[kContraction] * m_values[kContractionFactor], birth[kContraction]);
    // The current size includes the zoom; birthSize does not.
    p->size = p->birthSize * p->zoom;
    p->spin = p->birthSpin;
    p->meshSpin = p->birthMeshSpin;
    p->speed = p->birthVelocity;
    p->visibility = p->birthVisibility;
    p->noise = p->birthNoise;
    p->globalWeight = p->birthGlobalWeight;
    p->orbit = p->birthOrbit;
    p->contraction = p->birthContraction;
    // The colour starts at life fraction 0.
    def.colour.Evaluate(0.0f, p->colour);

    p->mesh = nullptr;
    p->meshAxis[0] = p->meshAxis[1] = 0;
    p->meshAxis[2] = 1;
    p->meshAngle = 0;
    p->meshScale = 1;
    const GlowMeshChoice* choice = nullptr;
    // With weights, r falls in [0, totalWeight) and the loop subtracts weights until r fits.
    // Weights 3 and 1 map r = 0..2 to the first mesh and r = 3 to the second. If the loop runs
    // out, the last entry is used. A total weight of 0 picks uniformly instead.
    if (def.meshes.size() == 1) {
        choice = &def.meshes[0];
    } else if (def.meshes.size() > 1) {
        if (def.totalWeight != 0) {
            uint64_t r = GlowRandom::Next() % def.totalWeight;
            choice = &def.meshes.back();
            for (const GlowMeshChoice& entry : def.meshes) {
                if (r < entry.weight) {
                    choice = &entry;
                    break;
                }
                r -= entry.weight;
            }
        } else {
            choice = &def.meshes[GlowRandom::Next() % def.meshes.size()];
        }
    }
    if (choice) {
        p->mesh = choice->mesh;
        p->meshScale = choice->scale;
        if (choice->randomRotation) {
            float axis[3], length;
            int tries = 0;
            // Draws random axes until the squared length reaches 0.1, giving up after 64 tries and
            // keeping the last draw. A zero length leaves the default z axis.
            do {
                for (float& a : axis) a = GlowRandom::Signed();
                length = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
            } while (length < 0.1f && ++tries < 64);
            length = std::sqrt(length);
            if (length > 0)
                for (int i = 0; i < 3; ++i) p->meshAxis[i] = axis[i] / length;
            p->meshAngle = GlowRandom::Angle();
        }
    }
    // Sub-emitters of mode 0 start with the particle; those of mode 1 are attached at its death,
    // in AgeLayer.
    AttachSubEmitters(layer, p, 0, time);
}

void CGlowParticleEmitter::AttachSubEmitters(GlowLayer& layer, GlowParticle* p, int mode, float time) {
    // Each sub-emitter records the time it started, so its own clock runs from 0. It is built with
    // this layer as its parent layer.
    for (const GlowEmitterDef* sub : layer.def->subEmitters)
        if (sub->subEmitterMode == mode && m_root->m_treeSubEmitters < kMaxSubEmitters)
            p->subEmitters.push_back({time, new CGlowParticleEmitter(m_file, sub, &layer, nullptr, false)});
}

// The particle owns its sub-emitters, so this deletes them.
void CGlowParticleEmitter::DestroySubEmitters(GlowParticle* p) {
    for (GlowParticle::SubEmitter& sub : p->subEmitters) delete sub.emitter;
    p->subEmitters.clear();
}

// Unlinks the particle, keeping head and tail correct at either end. The layer and tree counts
// must drop here, because emission tests the tree count.
void CGlowParticleEmitter::ReleaseParticle(GlowLayer& layer, GlowParticle* p) {
    if (p->prev) p->prev->next = p->next;
    else layer.head = p->next;
    if (p->next) p->next->prev = p->prev;
    else layer.tail = p->prev;
    DestroySubEmitters(p);
    --layer.count;
    --m_root->m_treeParticles;
    GlowParticlePool::Release(p);
}

// f is the fraction of life used up; neverAge pins it at 0. A life that is not positive and finite
// gives f = 1, so such a particle dies in its first ageing step.
void CGlowParticleEmitter::AgeLayer(GlowLayer& layer, float time, float dt) {
    const GlowLayerDef& def = *layer.def;
    const GlowCurve* curves = def.curves;
    float now = time * kFrameRate;
    bool volume = IsVolume();
    for (GlowParticle* p = layer.head; p;) {
        GlowParticle* next = p->next;
        float age = now - p->birthTime;
        bool validLife = p->life > 0.0f && std::isfinite(p->life);
        float f = def.neverAge ? 0.0f : validLife ? age / p->life : 1.0f;
        if (!def.neverAge && f >= 1.0f) {
            // The first time a particle passes its life, it stops its mode-0 sub-emitters from
            // emitting, attaches its mode-1 ones and is marked dead. It is then not drawn, but it
            // stays in the list.
            if (p->alive) {
                for (GlowParticle::SubEmitter& sub : p->subEmitters)
                    if (sub.emitter->m_def->subEmitterMode == 0) sub.emitter->m_emitting = false;
                AttachSubEmitters(layer, p, 1, time);
                p->alive = false;
            }
            bool keep = false;
            for (GlowParticle::SubEmitter& sub : p->subEmitters)
                if (time - sub.start < 0.1f || sub.emitter->HasParticles()) keep = true;
            if (!keep) {
                ReleaseParticle(layer, p);
                p = next;
                continue;
            }
        }
        // Kept dead particles still get these values, because their sub-emitters follow their
        // position.
        p->noise = p->birthNoise * curves[kNoiseOverLife].Value(f);
        p->size = p->birthSize * p->zoom * curves[kSizeOverLife].Value(f);
        p->spin = p->birthSpin * curves[kSpinOverLife].Value(f);
        p->meshSpin = p->birthMeshSpin * curves[kMeshSpinOverLife].Value(f);
        p->speed = p->birthVelocity * curves[kVelocityOverLife].Value(f);
        p->globalWeight = p->birthGlobalWeight * curves[kGlobalWeightOverLife].Value(f);
        p->visibility = p->birthVisibility * curves[kVisibilityOverLife].Value(f);
        p->orbit = p->birthOrbit * curves[kOrbitOverLife].Value(f);
        p->contraction = p->birthContraction * curves[kContractionOverLife].Value(f);
        // A random colour is drawn once per particle. Otherwise the colour follows age / life, and
        // an invalid life evaluates at -INFINITY.
        if (def.colour.random) {
            if (!p->colourDone) def.colour.Evaluate(GlowRandom::Uniform(), p->colour);
        } else {
            def.colour.Evaluate(validLife ? age / p->life : -INFINITY, p->colour);
        }
        p->colourDone = true;
        // Weight bends the direction a little more each step, growing with age. Volume emitters
        // pull along -z and flat ones along +y.
        float n = age * p->birthWeight * curves[kWeightOverLife].Value(f);
        if (volume) p->direction[2] -= n;
        else p->direction[1] += n;
        // Sub-emitters move with the particle and run on their own local clock.
        for (GlowParticle::SubEmitter& sub : p->subEmitters)
            sub.emitter->Update(time - sub.start, dt, p->position[0], p->position[1], p->position[2], true);
        p = next;
    }
}

void CGlowParticleEmitter::MoveLayer(GlowLayer& layer, float time, float dt) {
    float tf = time * kFrameRate, dtf = dt * kFrameRate;
    bool volume = IsVolume();
    bool colliders = !m_colliders.empty() || (m_template && !m_template->m_colliders.empty());
    int index = 0;
    for (GlowParticle* p = layer.head; p; p = p->next, ++index) {
        float n[3] = {0, 0, 0};
        if (p->noise != 0.0f) {
            // Noise is the integral of GlowNoise over this step's span of the phase-shifted clock.
            // Each axis reads the same field offset by 450 or 940, so the axes differ.
            float a = p->noise * 0.01f, u = tf * 0.05f + p->noisePhase, w = dtf * 0.05f;
            n[0] = GlowNoise(u, u + w) * a;
            n[1] = GlowNoise(u + 450.0f, u + 450.0f + w) * a;
            n[2] = volume ? GlowNoise(u + 940.0f, u + 940.0f + w) * a : 0.0f;
        }
        float v[3];
        // Velocity is speed along the particle's direction plus its global weight times the
        // emitter's global velocity.
        for (int i = 0; i < 3; ++i) v[i] = p->speed * p->direction[i] + p->globalWeight * m_globalVelocity[i];
        if (!colliders) {
            // The noise is added to the time factor, so each axis moves by v * (dt + n), scaled by
            // zoom.
            for (int i = 0; i < 3; ++i) p->position[i] += v[i] * (dt + n[i]) * p->zoom;
        } else {
            Collide(*p, index, time, dt, v);
        }
        // Orbit turns the xy offset from the emitter's position at birth by orbit * dt, and
        // contraction scales it by 1 - dt * contraction. Contraction 0.5 with dt 0.1 shrinks the
        // offset to 0.95. z is untouched.
        if (p->orbit != 0.0f || p->contraction != 0.0f) {
            float dx = p->position[0] - p->birthEmitterPosition[0];
            float dy = p->position[1] - p->birthEmitterPosition[1];
            float turn = p->orbit * dt;
            float c = std::cos(turn), s = std::sin(turn);
            float rx = dx * c - dy * s, ry = dy * c + dx * s;
            // Quads that are not oriented by the layer matrix turn with their orbit.
            if (layer.def->orientationMode != 1) p->angle += turn;
            float shrink = 1.0f - dt * p->contraction;
            p->position[0] = p->birthEmitterPosition[0] + rx * shrink;
            p->position[1] = p->birthEmitterPosition[1] + ry * shrink;
        }
        p->angle += dt * p->spin;
        p->meshAngle += dt * p->meshSpin;
        for (GlowParticle::SubEmitter& sub : p->subEmitters) sub.emitter->MoveParticles(time - sub.start, dt);
    }
}

// Velocity is scaled by zoom, as in the path without colliders. Each pass takes the earliest hit
// among the emitter's own colliders and the template's, advancing time and the remaining step to
// that hit. After at most 8 bounces, the particle moves straight for whatever time remains.
void CGlowParticleEmitter::Collide(GlowParticle& p, int index, float time, float dt, const float velocity[3]) {
    float pos[3], vel[3], dir[3];
    for (int i = 0; i < 3; ++i) {
        pos[i] = p.position[i];
        vel[i] = velocity[i] * p.zoom;
        dir[i] = p.direction[i];
    }
    float remaining = dt, t = time;
    const IGlowCollider* last = nullptr;
    const std::vector<IGlowCollider*>* lists[2] = {&m_colliders, nullptr};
    // The template's list is skipped when it is the same vector, so no collider is tested twice.
    if (m_template && &m_template->m_colliders != &m_colliders) lists[1] = &m_template->m_colliders;
    // Colliders could keep reporting hits at zero time; the number of bounces is bounded.
    for (int bounce = 0; bounce < kMaxCollisions; ++bounce) {
        IGlowCollider* hitBy = nullptr;
        float bestTime = 0, best[3][3];
        for (const std::vector<IGlowCollider*>* list : lists) {
            if (!list) continue;
            for (IGlowCollider* collider : *list) {
                // The collider hit last is skipped, so a particle resting on its surface is not
                // hit again at time 0.
                if (collider == last) continue;
                float cp[3], cv[3], cd[3], hit = 0;
                memcpy(cp, pos, sizeof cp);
                memcpy(cv, vel, sizeof cv);
                memcpy(cd, dir, sizeof cd);
                // Each collider works on its own copies, so only the earliest hit's changes are
                // kept.
                if (collider->Collide(t, cp, cv, cd, remaining, p.size, p.reserved, index, &hit, nullptr) &&
                    (!hitBy || hit < bestTime)) {
                    hitBy = collider;
                    bestTime = hit;
                    memcpy(best[0], cp, sizeof cp);
                    memcpy(best[1], cv, sizeof cv);
                    memcpy(best[2], cd, sizeof cd);
                }
            }
        }
        if (!hitBy) break;
        memcpy(pos, best[0], sizeof pos);
        memcpy(vel, best[1], sizeof vel);
        memcpy(dir, best[2], sizeof dir);
        t += bestTime;
        remaining -= bestTime;
        last = hitBy;
        if (!(remaining > 0)) break;
    }
    // Any time left after the last bounce moves the particle straight along its final velocity.
    if (remaining > 0)
        for (int i = 0; i < 3; ++i) pos[i] += remaining * vel[i];
    memcpy(p.position, pos, sizeof pos);
    memcpy(p.direction, dir, sizeof dir);
}

} // namespace GlowParticles
