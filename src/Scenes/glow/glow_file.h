// A loaded effect file: its mesh library, shapes, the emitter and layer definitions with their
// key arrays, and the emitter templates built from them. Owns all of it.
#pragma once

#include "GlowParticles.h"
#include "glow_model.h"

#include <deque>
#include <memory>
#include <vector>

namespace GlowParticles {

class CGlowParticleLibrary;
class CGlowParticleEmitter;
class GlowArchive;

class CGlowFile : public IGlowFile {
public:
    explicit CGlowFile(CGlowParticleLibrary* library);
    ~CGlowFile() override;
    CGlowFile(const CGlowFile&) = delete;
    CGlowFile& operator=(const CGlowFile&) = delete;

    // Reads the whole file from the archive (glow_file_reader.cpp).
    void Read(GlowArchive& archive);

    void CreateDeviceObjects() override;
    void DestroyDeviceObjects() override;
    IGlowParticleEmitter* CreateEmitter(const char* name) override;
    int GetEmitterCount() override { return static_cast<int>(m_templates.size()); }
    IGlowParticleEmitter* FindEmitter(const char* name) override;
    IGlowParticleEmitter* GetEmitter(int index) override;
    void RestoreDeviceObjects() override;

    CGlowParticleLibrary* Library() const { return m_library; }

private:
    friend class GlowFileReader;

    void CreateMeshVertexBuffers();

    CGlowParticleLibrary* m_library;
    std::vector<std::unique_ptr<GlowMeshImage>> m_images;
    std::vector<std::unique_ptr<GlowMaterial>> m_materials;
    std::vector<std::unique_ptr<GlowObject>> m_objects;
    std::vector<std::unique_ptr<GlowMesh>> m_meshes;
    std::vector<std::unique_ptr<GlowShape>> m_shapes;
    std::deque<std::vector<GlowKey>> m_keys;
    std::deque<std::vector<GlowColorKey>> m_colorKeys;
    std::vector<std::unique_ptr<GlowLayerDef>> m_layerDefs;
    std::vector<std::unique_ptr<GlowEmitterDef>> m_emitterDefs;
    std::vector<std::unique_ptr<CGlowParticleEmitter>> m_templates;
};

} // namespace GlowParticles
