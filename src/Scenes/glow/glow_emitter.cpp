// Emitter construction, instances and the plain accessors of IGlowParticleEmitter.
#include "glow_emitter.h"

#include "glow_file.h"

#include <cmath>
#include <cstring>

namespace GlowParticles {

// The root is the top emitter of a tree. An emitter without a parent layer is its own root, and a
// sub-emitter takes its parent emitter's root, so the tree-wide counters live in one place.
CGlowParticleEmitter::CGlowParticleEmitter(CGlowFile* file, const GlowEmitterDef* def, GlowLayer* parentLayer,
                                           const CGlowParticleEmitter* templ, bool isTemplate)
    : m_file(file), m_def(def), m_parentLayer(parentLayer), m_template(templ),
      m_root(parentLayer ? parentLayer->emitter->m_root : this), m_isTemplate(isTemplate) {
    memcpy(m_tint, def->tint, sizeof m_tint);
    m_globalVelocity[0] = def->globalVelocity[0];
    m_globalVelocity[1] = def->globalVelocity[1];
    // The definition gives only two velocity components; z starts at 0 and only SetGlobalVelocity
    // changes it.
    m_globalVelocity[2] = 0;
    // Each sub-emitter counts itself once on the root here and uncounts in the destructor, so the
    // root's total matches the sub-emitter instances alive in its tree.
    if (m_parentLayer) ++m_root->m_treeSubEmitters;
    m_layers.resize(def->layers.size());
    for (size_t i = 0; i < m_layers.size(); ++i) {
        m_layers[i].def = def->layers[i];
        // Each runtime layer points back at its emitter, so code that holds only a layer, such as
        // a sub-emitter's parent layer, can reach the emitter and its root.
        m_layers[i].emitter = this;
    }
}

CGlowParticleEmitter::~CGlowParticleEmitter() {
    // Particles are released first, while the layers and the root pointer are still valid.
    ClearParticles();
    if (m_parentLayer) --m_root->m_treeSubEmitters;
}

CGlowParticleEmitter* CGlowParticleEmitter::CreateInstance() const {
    // Passing this as the template and no parent layer makes the copy the root of its own tree,
    // with its tree counters at zero.
    CGlowParticleEmitter* copy = new CGlowParticleEmitter(m_file, m_def, nullptr, this, false);
    // The instance starts from the template's whole record, as the host may have set it.
    memcpy(copy->m_values, m_values, sizeof m_values);
    copy->m_scale = m_scale;
    memcpy(copy->m_offset, m_offset, sizeof m_offset);
    memcpy(copy->m_transform, m_transform, sizeof m_transform);
    copy->m_identity = m_identity;
    memcpy(copy->m_orientation, m_orientation, sizeof m_orientation);
    memcpy(copy->m_position, m_position, sizeof m_position);
    memcpy(copy->m_tint, m_tint, sizeof m_tint);
    memcpy(copy->m_globalVelocity, m_globalVelocity, sizeof m_globalVelocity);
    copy->m_callback = m_callback;
    copy->m_userData = m_userData;
    copy->m_tag = m_tag;
    return copy;
}

void CGlowParticleEmitter::ClearParticles() {
    for (GlowLayer& layer : m_layers) {
        while (layer.head) ReleaseParticle(layer, layer.head);
        // The while loop above ends only because ReleaseParticle unlinks the head it is given.
        // Clearing burstDone lets a single-burst layer fire again after a clear.
        layer.count = 0;
        layer.burstDone = false;
        layer.remainder = 0;
    }
}

void CGlowParticleEmitter::UpdateInPlace(float time, float dt) {
    // Calls Update with the position and emit flag the emitter currently stores, for hosts that do
    // not pass them each frame.
    Update(time, dt, m_position[0], m_position[1], m_position[2], m_storedEmit);
}

void CGlowParticleEmitter::MoveParticles(float time, float dt) {
    for (GlowLayer& layer : m_layers) MoveLayer(layer, time, dt);
}

const char* CGlowParticleEmitter::GetName() {
    // Only templates return a name, and an empty name counts as none. This is why FindEmitter can
    // match only templates, never instances.
    return m_isTemplate && !m_def->name.empty() ? m_def->name.c_str() : nullptr;
}

void CGlowParticleEmitter::SetOrientation(const float rows[3][4]) {
    // Only the 3×3 part of the 3×4 rows is kept; the fourth column is ignored here.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m_orientation[i][j] = rows[i][j];
    // Sub-emitters carried by live particles get the same orientation, so the whole tree turns
    // together.
    for (GlowLayer& layer : m_layers)
        for (GlowParticle* p = layer.head; p; p = p->next)
            for (GlowParticle::SubEmitter& sub : p->subEmitters) sub.emitter->SetOrientation(rows);
}

void CGlowParticleEmitter::SetTransform(const float rows[3][4]) {
    memcpy(m_transform, rows, sizeof m_transform);
    // The flag starts true and any entry that differs from the identity clears it; for example, a
    // translation of 5 in rows[0][3] makes the transform non-identity.
    m_identity = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            if (rows[i][j] != (i == j ? 1.0f : 0.0f)) m_identity = false;
}

void CGlowParticleEmitter::SetGlobalVelocity(float x, float y, float z) {
    m_globalVelocity[0] = x;
    m_globalVelocity[1] = y;
    m_globalVelocity[2] = z;
}

void CGlowParticleEmitter::GetGlobalVelocity(float* x, float* y, float* z) {
    if (x) *x = m_globalVelocity[0];
    if (y) *y = m_globalVelocity[1];
    if (z) *z = m_globalVelocity[2];
}

void CGlowParticleEmitter::SetColor(float r, float g, float b, float a) {
    m_tint[0] = r;
    m_tint[1] = g;
    m_tint[2] = b;
    m_tint[3] = a;
}

void CGlowParticleEmitter::GetColor(float* r, float* g, float* b, float* a) {
    if (r) *r = m_tint[0];
    if (g) *g = m_tint[1];
    if (b) *b = m_tint[2];
    if (a) *a = m_tint[3];
}

bool CGlowParticleEmitter::HasParticles() {
    for (const GlowLayer& layer : m_layers)
        if (layer.head) return true;
    return false;
}

int CGlowParticleEmitter::GetParticleCount() {
    int total = 0;
    for (const GlowLayer& layer : m_layers) {
        total += layer.count;
        // The count recurses through the sub-emitters carried by each live particle, so it covers
        // the whole tree below this emitter, not only its own layers.
        for (GlowParticle* p = layer.head; p; p = p->next)
            for (GlowParticle::SubEmitter& sub : p->subEmitters) total += sub.emitter->GetParticleCount();
    }
    return total;
}

void CGlowParticleEmitter::SetOffset(float x, float y, float z) {
    m_offset[0] = x;
    m_offset[1] = y;
    m_offset[2] = z;
}

void CGlowParticleEmitter::GetOffset(float* x, float* y, float* z) {
    if (x) *x = m_offset[0];
    if (y) *y = m_offset[1];
    if (z) *z = m_offset[2];
}

void CGlowParticleEmitter::SetEmitCallback(GlowEmitCallback callback, void* userData) {
    m_callback = callback;
    m_userData = userData;
}

bool CGlowParticleEmitter::IsInfinite() {
    for (const GlowLayer& layer : m_layers)
        if (layer.def->neverAge) return true;
    return false;
}

} // namespace GlowParticles
