// An emitter: a template of an effect file or an instance made from one, with its layers and
// their particles. Simulation in glow_simulation.cpp, drawing in glow_render.cpp.
#pragma once

#include "GlowParticles.h"
#include "glow_model.h"
#include "glow_particle.h"

#include <vector>

namespace GlowParticles {

class CGlowFile;
class CGlowParticleEmitter;

struct GlowLayer {
    const GlowLayerDef* def = nullptr;
    CGlowParticleEmitter* emitter = nullptr;
    bool burstDone = false;
    float remainder = 0;
    int count = 0;
    GlowParticle* head = nullptr; // newest
    GlowParticle* tail = nullptr; // oldest
    float matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // orientation of volume quads
};

class CGlowParticleEmitter : public IGlowParticleEmitter {
public:
    // Live particles a whole emitter tree may hold; effect files can ask for unbounded counts.
    static constexpr int kMaxParticles = 65536;
    // Sub-emitter instances a whole emitter tree may hold (each particle can carry many).
    static constexpr int kMaxSubEmitters = 4096;

    // A template (named, owned by the file), or an emitter made from def: a top-level instance
    // when parentLayer is null, else a sub-emitter instance carried by a particle of that layer.
    CGlowParticleEmitter(CGlowFile* file, const GlowEmitterDef* def, GlowLayer* parentLayer,
                         const CGlowParticleEmitter* templ, bool isTemplate);
    ~CGlowParticleEmitter() override;
    CGlowParticleEmitter(const CGlowParticleEmitter&) = delete;
    CGlowParticleEmitter& operator=(const CGlowParticleEmitter&) = delete;

    // A top-level instance copied from this template.
    CGlowParticleEmitter* CreateInstance() const;

    void ClearParticles() override;
    int Render(int maxParticles, bool randomPick) override;
    int RenderAll() override { return Render(-1, false); }
    void Update(float time, float dt, float x, float y, float z, bool emit) override;
    void UpdateInPlace(float time, float dt) override;
    void MoveParticles(float time, float dt) override;
    bool IsVolume() override { return m_root->m_def->volume; }
    const char* GetName() override;
    void SetOrientation(const float rows[3][4]) override;
    void SetTransform(const float rows[3][4]) override;
    void SetGlobalVelocity(float x, float y, float z) override;
    void GetGlobalVelocity(float* x, float* y, float* z) override;
    void SetColor(float r, float g, float b, float a) override;
    void GetColor(float* r, float* g, float* b, float* a) override;
    bool HasParticles() override;
    int GetParticleCount() override;
    void AddCollider(IGlowCollider* collider) override { m_colliders.push_back(collider); }
    void SetOffset(float x, float y, float z) override;
    void GetOffset(float* x, float* y, float* z) override;
    void SetScale(float scale) override { m_scale = scale; }
    float GetScale() override { return m_scale; }
    void SetEmitCallback(GlowEmitCallback callback, void* userData) override;
    void SetTag(int tag) override { m_tag = tag; }
    int GetTag() override { return m_tag; }
    float GetFactor() override { return m_def->factor; }
    bool IsInfinite() override;

    struct Vector3 {
        float x, y, z;
    };
    virtual Vector3 GetOffsetVector() { return {m_offset[0], m_offset[1], m_offset[2]}; }
    virtual float GetFrameRate() { return 50.0f; }

private:
    // glow_simulation.cpp
    void StepLayer(GlowLayer& layer, float time, float dt, bool emit);
    void EmitParticle(GlowLayer& layer, const float birth[kLayerCurveCount], float time, int point);
    void AgeLayer(GlowLayer& layer, float time, float dt);
    void MoveLayer(GlowLayer& layer, float time, float dt);
    void Collide(GlowParticle& p, int index, float time, float dt, const float velocity[3]);
    void RefreshLayerMatrix(GlowLayer& layer);
    void ReleaseParticle(GlowLayer& layer, GlowParticle* p);
    void DestroySubEmitters(GlowParticle* p);
    void AttachSubEmitters(GlowLayer& layer, GlowParticle* p, int mode, float time);

    // glow_render.cpp
    int RenderLayer(GlowLayer& layer, int maxParticles, bool randomPick);
    void WriteQuad(const GlowLayer& layer, const GlowParticle& p, GlowGraphics::GlowParticleVertex* out,
                   bool colourOrder);

    CGlowFile* m_file;
    const GlowEmitterDef* m_def;
    GlowLayer* m_parentLayer;
    const CGlowParticleEmitter* m_template;
    CGlowParticleEmitter* m_root;
    bool m_isTemplate;

    float m_values[kEmitterCurveCount] = {};
    float m_scale = 1.0f;
    float m_offset[3] = {0, 0, 0};
    float m_transform[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    bool m_identity = true;
    float m_orientation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float m_position[3] = {0, 0, 0};
    bool m_storedEmit = true;
    bool m_emitting = true;
    float m_tint[4];
    float m_globalVelocity[3];
    std::vector<GlowLayer> m_layers;
    std::vector<IGlowCollider*> m_colliders;
    GlowEmitCallback m_callback = nullptr;
    void* m_userData = nullptr;
    int m_tag = 0;
    int m_treeParticles = 0;   // root only: live particles of the whole tree
    int m_treeSubEmitters = 0; // root only: sub-emitter instances of the whole tree
};

} // namespace GlowParticles
