// The effect file reader: header, mesh library, shapes, emitters with their nested layers and
// sub-emitters, trailer. Every count and length is checked against the bytes left before
// anything is allocated for it, nesting is bounded and mesh indices are validated, so a
// hostile file fails with "Invalid or corrupted .glow file " instead of exhausting memory.
#include "glow_archive.h"
#include "glow_emitter.h"
#include "glow_file.h"

#include <cmath>
#include <limits>

namespace GlowParticles {

namespace {

constexpr uint32_t kMagic = 0x574F4C47;   // "GLOW"
// The header version must equal this exactly; newer and older files get different messages.
constexpr uint32_t kVersion = 0x24000;
// ReadEmitter accepts depths 0 through 16, so emitters nest at most 17 levels. The sub-emitters of
// each layer add one level.
constexpr int kMaxNesting = 16;           // emitter -> layer -> sub-emitter levels
// The number of uv channels per object is capped separately from the byte bound, because an empty
// channel costs only 8 bytes.
constexpr uint32_t kMaxChannels = 128;

// Smallest encodings, used to bound counts against the bytes left.
constexpr uint64_t kCurveMin = 8, kKeySize = 28, kColorKeySize = 20;
// Each minimum is the sum of the fixed fields the reader consumes for that item. For example, a
// material is its id (4) + 52 skipped bytes + two map flags (8) = 64, and a mesh is two ids plus
// 12 bytes of scale floats = 20.
constexpr uint64_t kMeshImageMin = 9, kMaterialMin = 64, kObjectMin = 73, kMeshSize = 20;
constexpr uint64_t kShapeMin = 19, kFrameMin = 12, kChoiceSize = 16, kChannelMin = 8;
// kEmitterMin works out to 213 bytes and kLayerMin to 393. With 1000 bytes left, a layer count
// above 2 is rejected, since 3 × 393 = 1179.
constexpr uint64_t kEmitterMin = 19 * kCurveMin + 8 + 4 + 1 + 16 + 20 + 4 + 4 + 4;
constexpr uint64_t kLayerMin = 4 + 1 + 20 + 4 + 12 + 38 * kCurveMin + 4 + 4 + 4 + 4 + 12 + 4 + 4 + 4 + 8;

template <class T, class Id>
const T* FindById(const std::vector<std::unique_ptr<T>>& items, Id id) {
    // The search is linear and the first match wins. An unknown id yields null, which the callers
    // store as "no reference", as CreateMeshVertexBuffers does for a mesh without an object.
    for (const auto& item : items)
        if (item->id == id) return item.get();
    return nullptr;
}

} // namespace

class GlowFileReader {
public:
    GlowFileReader(CGlowFile& file, GlowArchive& archive) : m_file(file), m_ar(archive) {}

    void Read() {
        if (m_ar.ReadU32() != kMagic) throw CGlowException("Invalid .glow file ID");
        uint32_t version = m_ar.ReadU32();
        if (version > kVersion)
            throw CGlowException("File was saved using new Glow editor. Please, make sure your are using SDK from the same distribution.");
        if (version < kVersion) throw CGlowException("File was saved using old Glow editor. Please, update this .glow file.");
        // The order follows the file layout and also the lookups. Materials resolve images,
        // objects resolve materials, meshes resolve objects, and layers resolve shapes and meshes,
        // each by id among the items already read.
        ReadMeshLibrary();
        uint32_t shapes = m_ar.ReadCount(kShapeMin);
        m_file.m_shapes.reserve(shapes);
        for (uint32_t i = 0; i < shapes; ++i) ReadShape();
        uint32_t emitters = m_ar.ReadCount(kEmitterMin);
        m_file.m_templates.reserve(emitters);
        for (uint32_t i = 0; i < emitters; ++i) {
            const GlowEmitterDef* def = ReadEmitter(0);
            // Each top-level definition becomes a named template right away. Sub-emitter
            // definitions nested in layers get no template.
            m_file.m_templates.emplace_back(new CGlowParticleEmitter(&m_file, def, nullptr, nullptr, true));
        }
        // Vertex buffers are built only after the whole mesh library and every emitter have been
        // read, and this step needs the library's device. The 52 trailing bytes are then skipped
        // unread.
        m_file.CreateMeshVertexBuffers();
        m_ar.Skip(13 * 4);
    }

private:
    void ReadMeshLibrary() {
        uint32_t images = m_ar.ReadCount(kMeshImageMin);
        for (uint32_t i = 0; i < images; ++i) {
            std::unique_ptr<GlowMeshImage> image(new GlowMeshImage);
            image->id = m_ar.ReadU32();
            // The image name is read and discarded.
            m_ar.ReadString();
            image->bytes = ReadBlock();
            m_file.m_images.push_back(std::move(image));
        }
        uint32_t materials = m_ar.ReadCount(kMaterialMin);
        for (uint32_t i = 0; i < materials; ++i) {
            std::unique_ptr<GlowMaterial> material(new GlowMaterial);
            material->id = m_ar.ReadU32();
            // 52 bytes of material data are skipped. Only the two map slots are kept, each made of
            // a flag, 20 skipped bytes and an image id.
            m_ar.Skip(13 * 4);
            for (int m = 0; m < 2; ++m) {
                material->hasMap[m] = m_ar.ReadU32() != 0;
                if (!material->hasMap[m]) continue;
                m_ar.Skip(5 * 4);
                material->map[m].image = FindById(m_file.m_images, m_ar.ReadU32());
            }
            m_file.m_materials.push_back(std::move(material));
        }
        uint32_t objects = m_ar.ReadCount(kObjectMin);
        for (uint32_t i = 0; i < objects; ++i) {
            if (m_ar.ReadU32() != 1) ThrowCorrupted(); // type 1 is the only object type
            m_file.m_objects.push_back(ReadObject());
        }
        uint32_t meshes = m_ar.ReadCount(kMeshSize);
        for (uint32_t i = 0; i < meshes; ++i) {
            std::unique_ptr<GlowMesh> mesh(new GlowMesh);
            mesh->id = m_ar.ReadU32();
            mesh->object = FindById(m_file.m_objects, m_ar.ReadU32());
            for (float& s : mesh->scale) s = m_ar.ReadFloat();
            m_file.m_meshes.push_back(std::move(mesh));
        }
    }

    std::unique_ptr<GlowObject> ReadObject() {
        std::unique_ptr<GlowObject> object(new GlowObject);
        object->id = m_ar.ReadU32();
        m_ar.ReadString();
        m_ar.Skip(12 * 4);
        // Each position is three floats, so the count is bounded at 12 bytes each before the
        // resize.
        uint32_t positions = m_ar.ReadCount(12);
        object->positions.resize(static_cast<size_t>(positions) * 3);
        for (float& v : object->positions) v = m_ar.ReadFloat();
        // Face indices are checked against the position count read just above.
        object->faces = ReadIndices(m_ar.ReadCount(12), positions);
        uint32_t channels = m_ar.ReadCount(kChannelMin);
        if (channels > kMaxChannels) ThrowCorrupted();
        object->channels.resize(channels);
        for (GlowUVChannel& channel : object->channels) {
            uint32_t uvs = m_ar.ReadCount(8);
            channel.uvs.resize(static_cast<size_t>(uvs) * 2);
            for (float& v : channel.uvs) v = m_ar.ReadFloat();
            // The uv face indices of each channel are checked against that channel's own uv count.
            channel.faces = ReadIndices(m_ar.ReadCount(12), uvs);
        }
        uint32_t materialId = m_ar.ReadU32();
        // A material id of 0 means no material; any other id that matches nothing also ends up as
        // null.
        object->material = materialId ? FindById(m_file.m_materials, materialId) : nullptr;
        return object;
    }

    std::vector<uint32_t> ReadIndices(uint32_t faces, uint32_t limit) {
        // Faces were already bounded by ReadCount(12), so this allocation never exceeds the bytes
        // left. A limit of 0 rejects every index, so an object without positions can have no
        // faces.
        std::vector<uint32_t> indices(static_cast<size_t>(faces) * 3);
        for (uint32_t& index : indices) {
            index = m_ar.ReadU32();
            if (index >= limit) ThrowCorrupted();
        }
        return indices;
    }

    std::vector<uint8_t> ReadBlock() {
        // At one byte per element, the size can never exceed the bytes left, so a short file fails
        // before anything is allocated.
        uint32_t size = m_ar.ReadCount(1);
        std::vector<uint8_t> bytes(size);
        if (size) m_ar.ReadBytes(bytes.data(), static_cast<int>(size));
        return bytes;
    }

    void ReadShape() {
        uint32_t frames = m_ar.ReadU32();
        // The frame count comes before the name and id, so it is bounded by hand. Each frame costs
        // at least 12 bytes: a 4-byte size plus 8 bytes of floats or skipped data.
        if (static_cast<uint64_t>(frames) * kFrameMin > m_ar.Remaining()) ThrowCorrupted();
        m_ar.ReadString();
        std::unique_ptr<GlowShape> shape(new GlowShape);
        shape->id = m_ar.ReadU32();
        for (uint32_t f = 0; f < frames; ++f) {
            if (f == 0) {
                // Only the first frame's image and size are kept; later frames are skipped by
                // their size plus 8 bytes. A shape with zero frames keeps empty bytes.
                shape->bytes = ReadBlock();
                shape->width = m_ar.ReadFloat();
                shape->height = m_ar.ReadFloat();
            } else {
                uint32_t size = m_ar.ReadU32();
                m_ar.Skip(static_cast<uint64_t>(size) + 8);
            }
        }
        // 10 trailing bytes per shape are not used.
        m_ar.Skip(2 * 4 + 2);
        m_file.m_shapes.push_back(std::move(shape));
    }

    GlowCurve ReadCurve() {
        GlowCurve curve;
        uint32_t count = m_ar.ReadCount(kKeySize);
        if (count) {
            // Keys go into a deque of vectors. Appending to a deque never moves the existing
            // vectors, so the key pointers of curves read earlier stay valid.
            m_file.m_keys.emplace_back(count);
            std::vector<GlowKey>& keys = m_file.m_keys.back();
            for (GlowKey& key : keys) {
                key.time = m_ar.ReadFloat();
                key.value = m_ar.ReadFloat();
                // 20 bytes per key are skipped; together with time and value they make the 28 of
                // kKeySize.
                m_ar.Skip(5 * 4);
            }
            // A count of 0 leaves keys null and count 0, which Evaluate turns into 0.
            curve.keys = keys.data();
            curve.count = count;
        }
        curve.smooth = m_ar.ReadU32() != 0;
        return curve;
    }

    GlowColorCurve ReadColorCurve() {
        GlowColorCurve curve;
        uint32_t count = m_ar.ReadCount(kColorKeySize);
        if (count) {
            m_file.m_colorKeys.emplace_back(count);
            std::vector<GlowColorKey>& keys = m_file.m_colorKeys.back();
            for (GlowColorKey& key : keys) {
                key.time = m_ar.ReadFloat();
                key.r = m_ar.ReadFloat();
                key.g = m_ar.ReadFloat();
                key.b = m_ar.ReadFloat();
                key.a = m_ar.ReadFloat();
            }
            curve.keys = keys.data();
            curve.count = count;
        }
        // The repeat value is kept as read; Evaluate folds only when it is above 1.
        curve.repeat = m_ar.ReadU32();
        curve.random = m_ar.ReadU32() != 0;
        return curve;
    }

    const GlowEmitterDef* ReadEmitter(int depth) {
        // The depth is checked before anything is read, so a deeply nested file fails at depth 17
        // without recursing further.
        if (depth > kMaxNesting) ThrowCorrupted();
        std::unique_ptr<GlowEmitterDef> def(new GlowEmitterDef);
        for (int c = 0; c <= kGlobalWeightFactor; ++c) def->curves[c] = ReadCurve();
        def->globalVelocity[0] = m_ar.ReadFloat();
        def->globalVelocity[1] = m_ar.ReadFloat();
        def->curves[kReservedFactor] = ReadCurve();
        uint32_t layers = m_ar.ReadCount(kLayerMin);
        def->layers.reserve(layers);
        for (uint32_t i = 0; i < layers; ++i) def->layers.push_back(ReadLayer(depth));
        def->name = m_ar.ReadString();
        for (float& t : def->tint) t = m_ar.ReadFloat();
        def->evenly = m_ar.ReadU32() != 0;
        def->shapePoints = m_ar.ReadU32();
        def->reverse = m_ar.ReadU32() != 0;
        def->alternate = m_ar.ReadU32() != 0;
        uint32_t shapeType = m_ar.ReadU32();
        // Unknown shape types fall back to a point shape.
        def->shapeType = shapeType <= kShapeCircle ? static_cast<int>(shapeType) : kShapePoint;
        def->volume = m_ar.ReadU32() != 0;
        def->curves[kOrbitFactor] = ReadCurve();
        def->curves[kContractionFactor] = ReadCurve();
        def->curves[kMeshSpinFactor] = ReadCurve();
        // Any mode value other than 1 is read as 0.
        def->subEmitterMode = m_ar.ReadU32() == 1 ? 1 : 0;
        def->factor = m_ar.ReadFloat();
        // The definition is stored after its layers, so nested sub-emitter definitions sit in
        // m_emitterDefs ahead of their parent. The unique_ptr frees a partly read definition if a
        // read throws.
        m_file.m_emitterDefs.push_back(std::move(def));
        return m_file.m_emitterDefs.back().get();
    }

    const GlowLayerDef* ReadLayer(int depth) {
        std::unique_ptr<GlowLayerDef> layer(new GlowLayerDef);
        // A nonzero flag comes before a shape id; without the flag the layer has no shape and no
        // id is read.
        if (m_ar.ReadU32() != 0) layer->shape = FindById(m_file.m_shapes, m_ar.ReadU32());
        m_ar.ReadString();
        layer->additive = m_ar.ReadU32() != 0;
        uint32_t angleMode = m_ar.ReadU32();
        // Out-of-range angle modes fall back to 0, as orientation modes do below.
        layer->angleMode = angleMode <= 2 ? static_cast<int>(angleMode) : 0;
        layer->angleDegrees = m_ar.ReadI32();
        layer->flipU = m_ar.ReadU32() != 0;
        layer->flipV = m_ar.ReadU32() != 0;
        uint32_t flags = m_ar.ReadU32();
        // The flag bits are 1 for single burst, 2 for never age and 4 for random spin sign; other
        // bits are ignored.
        layer->singleBurst = flags & 1;
        layer->neverAge = flags & 2;
        layer->randomSpinSign = flags & 4;
        layer->colour = ReadColorCurve();
        for (int c = 0; c <= kVisibilityOverLife; ++c) layer->curves[c] = ReadCurve();
        layer->follow = m_ar.ReadFloat();
        layer->newestFirst = m_ar.ReadU32() != 0;
        for (int c = kReserved; c <= kReservedOverLife; ++c) layer->curves[c] = ReadCurve();
        uint32_t subs = m_ar.ReadCount(kEmitterMin);
        layer->subEmitters.reserve(subs);
        // Each sub-emitter goes one level deeper, and kMaxNesting bounds this recursion.
        for (uint32_t i = 0; i < subs; ++i) layer->subEmitters.push_back(ReadEmitter(depth + 1));
        uint32_t orientation = m_ar.ReadU32();
        layer->orientationMode = orientation <= 2 ? static_cast<int>(orientation) : 0;
        for (float& r : layer->rotation) r = m_ar.ReadFloat();
        SetRotationMatrix(*layer);
        for (int c = kElevationMin; c <= kSpinVar; ++c) layer->curves[c] = ReadCurve();
        uint32_t choices = m_ar.ReadCount(kChoiceSize);
        layer->meshes.resize(choices);
        for (GlowMeshChoice& choice : layer->meshes) {
            choice.mesh = FindById(m_file.m_meshes, m_ar.ReadU32());
            choice.weight = m_ar.ReadU32();
            choice.scale = m_ar.ReadFloat();
            choice.randomRotation = m_ar.ReadU32() != 0;
            // A choice whose mesh id matched nothing still adds its weight to the total.
            layer->totalWeight += choice.weight;
        }
        layer->sourceBlend = m_ar.ReadU32() != 0;
        layer->burstCount = m_ar.ReadU32();
        for (int c = kMeshSpin; c <= kMeshSpinOverLife; ++c) layer->curves[c] = ReadCurve();
        layer->pivot[0] = m_ar.ReadFloat();
        layer->pivot[1] = m_ar.ReadFloat();
        m_file.m_layerDefs.push_back(std::move(layer));
        return m_file.m_layerDefs.back().get();
    }

    // The layer's fixed rotation from its three angles; only used when one is not 0.
    static void SetRotationMatrix(GlowLayerDef& layer) {
        // The angles are in radians, as std::cos and std::sin take them. For example, a = b = 0
        // gives rows {cc, −sc, 0}, {sc, cc, 0}, {0, 0, 1}, a rotation by c about the third axis.
        float a = layer.rotation[0], b = layer.rotation[1], c = layer.rotation[2];
        layer.hasRotation = a != 0 || b != 0 || c != 0;
        if (!layer.hasRotation) return;
        float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c), sc = std::sin(c);
        float m[3][3] = {{cb * cc, sa * sb * cc - ca * sc, ca * sb * cc + sc * sa},
                         {cb * sc, sa * sb * sc + ca * cc, ca * sb * sc - cc * sa},
                         {-sb, cb * sa, cb * ca}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) layer.rotationMatrix[i][j] = m[i][j];
    }

    CGlowFile& m_file;
    GlowArchive& m_ar;
};

// The reader is a short-lived friend that fills the file's private containers. If it throws,
// whatever was read so far stays owned by the file.
void CGlowFile::Read(GlowArchive& archive) { GlowFileReader(*this, archive).Read(); }

} // namespace GlowParticles
