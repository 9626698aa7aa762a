// GlowWriter: builds glow effect files field by field in file order. Every curve starts at
// its neutral one-key value, so an effect only names what it changes. Used by glowgen (the
// game's effects), by the tests (fixtures, including broken ones: the writer records where
// it put each count and length) and by the benchmarks.
#pragma once

#include "glow_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GlowTools {

struct Key {
    float time, value;
};

struct Curve {
    std::vector<Key> keys;
    bool smooth = false;
    static Curve Const(float value) { return Curve{{{0.0f, value}}, false}; }
    static Curve Keys(std::vector<Key> keys, bool smooth = false) { return Curve{std::move(keys), smooth}; }
};

struct ColorKey {
    float time, r, g, b, a;
};

struct ColorCurve {
    std::vector<ColorKey> keys{{0, 1, 1, 1, 1}};
    uint32_t repeat = 0;
    bool random = false;
};

struct Emitter;

struct MeshChoice {
    uint32_t meshId = 0, weight = 1;
    float scale = 1;
    bool randomRotation = false;
};

enum LayerFlags : uint32_t { kSingleBurst = 1, kNeverAge = 2, kRandomSpinSign = 4 };

struct Layer {
    Layer();
    bool hasShape = false;
    uint32_t shapeId = 0;
    std::string name;
    bool additive = false;
    uint32_t angleMode = 0;
    int32_t angleDegrees = 0;
    bool flipU = false, flipV = false;
    uint32_t flags = 0;
    ColorCurve colour;
    Curve curves[GlowParticles::kLayerCurveCount];
    float follow = 0;
    bool newestFirst = false;
    std::vector<Emitter> subEmitters;
    uint32_t orientationMode = 0;
    float rotation[3] = {0, 0, 0};
    std::vector<MeshChoice> meshes;
    bool sourceBlend = false;
    uint32_t burstCount = 0;
    float pivot[2] = {0, 0};

    Curve& operator[](GlowParticles::LayerCurve c) { return curves[c]; }
};

struct Emitter {
    Emitter();
    Curve curves[GlowParticles::kEmitterCurveCount];
    float globalVelocity[2] = {0, 0};
    std::vector<Layer> layers;
    std::string name;
    float tint[4] = {1, 1, 1, 1};
    bool evenly = false;
    uint32_t shapePoints = 0;
    bool reverse = false, alternate = false;
    uint32_t shapeType = 0;
    bool volume = false;
    uint32_t subEmitterMode = 0;
    float factor = 1;

    Curve& operator[](GlowParticles::EmitterCurve c) { return curves[c]; }
};

struct Frame {
    std::vector<uint8_t> bytes;
    float width = 0, height = 0;
};

struct Shape {
    uint32_t id = 0;
    std::string name;
    std::vector<Frame> frames;
};

struct MeshImage {
    uint32_t id = 0;
    std::string name;
    std::vector<uint8_t> bytes;
};

struct TextureMap {
    uint32_t words[5] = {0, 0, 0, 0, 0};
    uint32_t imageId = 0;
};

struct Material {
    uint32_t id = 0;
    bool hasMap[2] = {false, false};
    TextureMap map[2];
};

struct UVChannel {
    std::vector<float> uvs;
    std::vector<uint32_t> faces;
};

struct Object {
    uint32_t type = 1;
    uint32_t id = 0;
    std::string name;
    std::vector<float> positions;
    std::vector<uint32_t> faces;
    std::vector<UVChannel> channels;
    uint32_t materialId = 0;
};

struct Mesh {
    uint32_t id = 0, objectId = 0;
    float scale[3] = {1, 1, 1};
};

struct File {
    uint32_t magic = 0x574F4C47;
    uint32_t version = 0x24000;
    std::vector<MeshImage> images;
    std::vector<Material> materials;
    std::vector<Object> objects;
    std::vector<Mesh> meshes;
    std::vector<Shape> shapes;
    std::vector<Emitter> emitters;
};

// Where a count or a string length was written: patched by tests to forge broken files.
struct FieldMark {
    std::string what; // "count" or "string"
    size_t offset;
};

std::vector<uint8_t> WriteGlowFile(const File& file, std::vector<FieldMark>* marks = nullptr);

// A shape with one frame of the given encoded image, drawn at 1:1 pixels.
Shape MakeShape(uint32_t id, std::vector<uint8_t> bytes, int imageWidth, int imageHeight);

} // namespace GlowTools
