// What an effect file becomes in memory: the mesh library, the shapes and the emitter and
// layer definitions that templates and instances are built from. All owned by the file;
// everything here is immutable once the file has been read, except the device objects.
#pragma once

#include "GlowGraphics.h"
#include "glow_curve.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GlowParticles {

struct GlowMeshImage {
    uint32_t id = 0;
    std::vector<uint8_t> bytes;                   // the encoded image
    GlowGraphics::CBitmap* bitmap = nullptr;      // created by CreateDeviceObjects
    std::vector<uint8_t> pixels;                  // the bitmap's pixel block (ours)
};

struct GlowTextureMap {
    const GlowMeshImage* image = nullptr;
};

struct GlowMaterial {
    uint32_t id = 0;
    bool hasMap[2] = {false, false};
    GlowTextureMap map[2];
};

struct GlowUVChannel {
    std::vector<float> uvs;       // u, v pairs
    std::vector<uint32_t> faces;  // three uv indices a face
};

struct GlowObject {
    uint32_t id = 0;
    std::vector<float> positions; // x, y, z triples
    std::vector<uint32_t> faces;  // three position indices a face
    std::vector<GlowUVChannel> channels;
    const GlowMaterial* material = nullptr;
};

struct GlowMesh {
    uint32_t id = 0;
    const GlowObject* object = nullptr;
    float scale[3] = {1, 1, 1};
    GlowGraphics::IVertexBuffer* vertexBuffer = nullptr;
};

struct GlowShape {
    uint32_t id = 0;
    std::vector<uint8_t> bytes; // frame 0's encoded image
    float width = 0, height = 0;
    GlowGraphics::ITexture* texture = nullptr;
};

struct GlowMeshChoice {
    const GlowMesh* mesh = nullptr;
    uint32_t weight = 0;
    float scale = 1;
    bool randomRotation = false;
};

enum EmitterCurve {
    kLifeFactor, kSizeFactor, kRateFactor, kSpinFactor, kVelocityFactor, kVisibilityFactor, kNoiseFactor,
    kEmissionAngle, kEmissionSpread, kWeightFactor, kZoom, kShapeAngle, kShapeSize, kTintWeight,
    kGlobalWeightFactor, kReservedFactor, kOrbitFactor, kContractionFactor, kMeshSpinFactor,
    kEmitterCurveCount
};

enum LayerCurve {
    kLife, kSize, kSpin, kVelocity, kRate, kVisibility, kNoise, kLifeVar, kSizeVar, kRateVar, kNoiseVar,
    kVelocityVar, kSizeOverLife, kNoiseOverLife, kVelocityOverLife, kSpinOverLife, kWeight, kWeightOverLife,
    kWeightVar, kGlobalWeight, kGlobalWeightVar, kGlobalWeightOverLife, kVisibilityOverLife,
    kReserved, kReservedVar, kReservedOverLife,
    kElevationMin, kElevationMax, kOrbit, kContraction, kOrbitVar, kContractionVar, kOrbitOverLife,
    kContractionOverLife, kSpinVar,
    kMeshSpin, kMeshSpinVar, kMeshSpinOverLife,
    kLayerCurveCount
};

enum ShapeType { kShapePoint = 0, kShapeLine = 1, kShapeCircle = 2 };

struct GlowEmitterDef;

struct GlowLayerDef {
    const GlowShape* shape = nullptr;
    bool additive = false;
    int angleMode = 0; // 0 relative to the emission angle, 1 random, 2 fixed
    int angleDegrees = 0;
    bool flipU = false, flipV = false;
    bool singleBurst = false, neverAge = false, randomSpinSign = false;
    GlowColorCurve colour;
    GlowCurve curves[kLayerCurveCount];
    float follow = 0;
    bool newestFirst = false;
    std::vector<const GlowEmitterDef*> subEmitters;
    int orientationMode = 0;
    float rotation[3] = {0, 0, 0};
    bool hasRotation = false;
    float rotationMatrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<GlowMeshChoice> meshes;
    uint64_t totalWeight = 0;
    bool sourceBlend = false;
    uint32_t burstCount = 0;
    float pivot[2] = {0, 0};
};

struct GlowEmitterDef {
    GlowCurve curves[kEmitterCurveCount];
    float globalVelocity[2] = {0, 0};
    std::vector<const GlowLayerDef*> layers;
    std::string name;
    float tint[4] = {1, 1, 1, 1};
    bool evenly = false;
    uint32_t shapePoints = 0;
    bool reverse = false, alternate = false;
    int shapeType = kShapePoint;
    bool volume = false;
    int subEmitterMode = 0; // 0 emits during its particle's life, 1 created at its death
    float factor = 100.0f;
};

} // namespace GlowParticles
