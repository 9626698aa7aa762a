// Reading effect files: sizes of the writer's output, what a file becomes, the exact error
// texts, and every malformed or truncated file failing with a CGlowException.
#include "glow_emitter.h"
#include "glow_test_support.h"
#include "png_image.h"

#include <cstring>

namespace GlowTests {
namespace {

// Tests reading effect files built from an in-memory File description. WriteGlowFile turns the
// description into bytes and can also record FieldMark offsets for each count and string. The
// GlowTest fixture's Load and LoadError read those bytes back through the recording device, and
// LoadError returns "loaded" on success. Valid files are checked for emitter lookups and for the
// mesh buffer and textures they create. Broken files are made by editing the File before writing,
// or by patching bytes afterwards with PutU32 and the marks. Each broken file must give a specific
// error text, or kCorrupted.
constexpr char kCorrupted[] = "Invalid or corrupted .glow file ";

// A 2x2 image with all 16 RGBA bytes set to 200, encoded as PNG; it serves as both image data and
// shape frame data in Rich.
std::vector<uint8_t> SmallPng() {
    Image image;
    image.width = 2;
    image.height = 2;
    image.rgba.assign(16, 200);
    return EncodePNG(image);
}

// Writes v little-endian over four existing bytes starting at `at`; for example, 0x24001 at offset
// 4 gives 01 40 02 00. There is no bounds check, so at + 4 must not exceed bytes.size().
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A file that uses every part of the format: mesh library, shapes of several frames, nested
// sub-emitters and mesh choices.
File Rich() {
    File file;
    file.images.push_back({7, "img", SmallPng()});
    Material material;
    material.id = 3;
    material.hasMap[0] = material.hasMap[1] = true;
    material.map[0].imageId = 7;
    material.map[1].imageId = 99;
    file.materials.push_back(material);
    Object object;
    object.id = 11;
    object.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    object.faces = {0, 1, 2, 2, 1, 3};
    // Four uv pairs and one uv face per face index. Vertex 0 takes position index faces[0] = 0,
    // which is (0,0,0), and uv index 3, which is (1,1); this gives the first row expected in
    // RichFileLoadsWithItsMeshBufferAndLookups.
    object.channels.push_back({{0, 0, 1, 0, 0, 1, 1, 1}, {3, 2, 1, 0, 1, 2}});
    object.materialId = 3;
    file.objects.push_back(object);
    Mesh mesh;
    mesh.id = 21;
    mesh.objectId = 11;
    file.meshes.push_back(mesh);
    Shape shape = MakeShape(5, SmallPng(), 2, 2);
    // Two more frames of 40 and 3 bytes follow MakeShape's frame, so the shape has three frames;
    // loading keeps only frame 0.
    shape.frames.push_back({std::vector<uint8_t>(40, 1), 9, 9});
    shape.frames.push_back({std::vector<uint8_t>(3, 2), 8, 8});
    file.shapes.push_back(shape);
    Emitter sub2;
    sub2.layers.resize(1);
    Emitter sub1;
    sub1.layers.resize(1);
    sub1.layers[0].subEmitters.push_back(sub2);
    Emitter e;
    e.name = "rich";
    e.factor = 42;
    e.layers.resize(2);
    e.layers[0].hasShape = true;
    e.layers[0].shapeId = 5;
    e.layers[0].subEmitters.push_back(sub1);
    e.layers[1].meshes.push_back({21, 1, 1, false});
    file.emitters.push_back(e);
    Emitter unnamed;
    unnamed.layers.resize(1);
    file.emitters.push_back(unnamed);
    return file;
}

TEST(GlowFileWriter, SizesOfTheSmallestFiles) {
    // An empty File is 84 bytes. A named emitter with no layers adds 746 bytes. Giving OneLayer a
    // shape adds 35 bytes plus the frame's 10 bytes.
    EXPECT_EQ(WriteGlowFile(File()).size(), 84u);
    EXPECT_EQ(WriteGlowFile(OneLayer()).size(), 2307u);
    File shaped = OneLayer([](Emitter&, Layer& l) {
        l.hasShape = true;
        l.shapeId = 1;
    });
    shaped.shapes.push_back(MakeShape(1, std::vector<uint8_t>(10, 0), 4, 4));
    EXPECT_EQ(WriteGlowFile(shaped).size(), 2342u + 10u);
    File noLayers;
    noLayers.emitters.emplace_back();
    noLayers.emitters[0].name = "e";
    EXPECT_EQ(WriteGlowFile(noLayers).size(), 84u + 746u);
}

TEST_F(GlowTest, ValidFilesLoad) {
    IGlowFile* empty = Load(File());
    EXPECT_EQ(empty->GetEmitterCount(), 0);
    IGlowFile* minimal = Load(OneLayer());
    EXPECT_EQ(minimal->GetEmitterCount(), 1);
    EXPECT_STREQ(minimal->GetEmitter(0)->GetName(), "e");
}

TEST_F(GlowTest, RichFileLoadsWithItsMeshBufferAndLookups) {
    IGlowFile* file = Load(Rich());
    ASSERT_EQ(file->GetEmitterCount(), 2);
    EXPECT_NE(file->FindEmitter("rich"), nullptr);
    EXPECT_EQ(file->FindEmitter("Rich"), nullptr);
    EXPECT_EQ(file->FindEmitter(""), nullptr);
    EXPECT_EQ(file->FindEmitter(nullptr), nullptr);
    // Indices outside [0, count) give null rather than throwing.
    EXPECT_EQ(file->GetEmitter(-1), nullptr);
    EXPECT_EQ(file->GetEmitter(2), nullptr);
    ASSERT_NE(file->GetEmitter(1), nullptr);
    // The second emitter in Rich has no name, so FindEmitter can never return it.
    EXPECT_EQ(file->GetEmitter(1)->GetName(), nullptr) << "the unnamed template is reachable by index only";
    EXPECT_FLOAT_EQ(file->GetEmitter(0)->GetFactor(), 42);

    // Particle buffer, then one mesh buffer: 2 faces x 3 vertices of 24 bytes, uv from channel 0.
    ASSERT_EQ(device.buffers.size(), 2u);
    const RecordingDevice::Buffer& mesh = *device.buffers[1];
    EXPECT_EQ(mesh.vertexCount, 6);
    EXPECT_EQ(mesh.stride, 24);
    EXPECT_EQ(mesh.format, 0x10009u);
    const auto* v = reinterpret_cast<const GlowGraphics::GlowMeshVertex*>(mesh.data.data());
    // Each row is x, y, z, u, v. Row 3 uses faces[3] = 2, which is position (0,1,0), and uv face
    // 0, which is (0,0).
    const float expected[6][5] = {{0, 0, 0, 1, 1}, {1, 0, 0, 0, 1}, {0, 1, 0, 1, 0},
                                  {0, 1, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 0, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]);
        EXPECT_EQ(v[i].y, expected[i][1]);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
        EXPECT_EQ(v[i].u, expected[i][3]) << i;
        EXPECT_EQ(v[i].v, expected[i][4]) << i;
    }

    // Only frame 0 of the three-frame shape is kept: one 2x2 texture.
    file->CreateDeviceObjects();
    ASSERT_EQ(device.textures.size(), 1u);
    EXPECT_EQ(device.textures[0]->width, 2);
    // Two bitmaps: frame 0 of the shape and the mesh material's image.
    EXPECT_EQ(device.bitmapsCreated, 2) << "shape bitmap and mesh image bitmap";
    file->RestoreDeviceObjects();
    EXPECT_EQ(device.textures[0]->restores, 1);
    file->DestroyDeviceObjects();
    EXPECT_TRUE(device.textures.empty());
}

TEST_F(GlowTest, HeaderAndEndErrors) {
    std::vector<uint8_t> good = WriteGlowFile(OneLayer());
    std::vector<uint8_t> bad = good;
    bad[0] = 'X';
    EXPECT_EQ(LoadError(bad), "Invalid .glow file ID");
    // Assigning good to bad inside the call restores the bytes before the 4-byte value at offset 4
    // is overwritten. The two values produce the "old" and "new" editor messages.
    PutU32(bad = good, 4, 0x23FFF);
    EXPECT_EQ(LoadError(bad), "File was saved using old Glow editor. Please, update this .glow file.");
    PutU32(bad = good, 4, 0x24001);
    EXPECT_EQ(LoadError(bad),
              "File was saved using new Glow editor. Please, make sure your are using SDK from the same distribution.");
    bad = good;
    // One trailing byte after a valid file is enough to fail, so the reader must end exactly at
    // the end of the data.
    bad.push_back(0);
    EXPECT_EQ(LoadError(bad), kCorrupted);
    // A 2-byte file fails while reading its first 4-byte field.
    EXPECT_EQ(LoadError({'G', 'L'}), "Archive serialization error: Cannot read 4 bytes, 2 readed");
}

TEST_F(GlowTest, EveryTruncatedPrefixFails) {
    std::vector<uint8_t> good = WriteGlowFile(Rich());
    ASSERT_EQ(LoadError(good), "loaded");
    // Every strict prefix must fail, from n = 0 (an empty file) up to one byte short.
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> prefix(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_NE(LoadError(prefix), "loaded") << n;
    }
    files.clear();
}

TEST_F(GlowTest, HugeCountsAndLengthsFailWithoutAllocating) {
    std::vector<FieldMark> marks;
    std::vector<uint8_t> good = WriteGlowFile(Rich(), &marks);
    ASSERT_GT(marks.size(), 100u);
    for (const FieldMark& mark : marks) {
        std::vector<uint8_t> bad = good;
        if (mark.what == "count") {
            // A count of 4294967295 must be rejected rather than used to reserve memory.
            PutU32(bad, mark.offset, 0xFFFFFFFF);
        } else {
            // A 32-bit string length: the rest of the file shifts, the length cannot fit.
            const uint8_t forced[] = {255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
            // The one-byte length is replaced by seven bytes, so everything after it moves 6 bytes
            // later.
            bad.erase(bad.begin() + static_cast<long>(mark.offset));
            bad.insert(bad.begin() + static_cast<long>(mark.offset), forced, forced + sizeof forced);
        }
        EXPECT_NE(LoadError(bad), "loaded") << mark.what << " at " << mark.offset;
    }
    files.clear();
}

TEST_F(GlowTest, MalformedStructures) {
    auto mesh = [](const std::function<void(Object&)>& edit) {
        File file = Rich();
        edit(file.objects[0]);
        return WriteGlowFile(file);
    };
    Emitter deep;
    deep.layers.resize(1);
    // Each pass makes the chain so far the only sub-emitter of a new parent's first layer; after
    // 100 passes the chain is 101 emitters deep.
    for (int i = 0; i < 100; ++i) {
        Emitter parent;
        parent.layers.resize(1);
        parent.layers[0].subEmitters.push_back(deep);
        deep = parent;
    }
    File tooDeep;
    deep.name = "deep";
    tooDeep.emitters.push_back(deep);
    File frame = OneLayer();
    frame.shapes.push_back(MakeShape(1, std::vector<uint8_t>(4, 0), 2, 2));
    std::vector<FieldMark> marks;
    std::vector<uint8_t> bigFrame = WriteGlowFile(frame, &marks);
    // The shape's frame size is the count after its frame count and its name.
    size_t frameSize = 0;
    // Looks for a count, then a string, then a count that begins 5 bytes after the string, that
    // is, after one length byte and four characters. The last match wins, and 0 means no match was
    // found.
    for (size_t i = 0; i + 2 < marks.size(); ++i)
        if (marks[i].what == "count" && marks[i + 1].what == "string" && marks[i + 2].what == "count" &&
            marks[i + 2].offset == marks[i + 1].offset + 1 + 4)
            frameSize = marks[i + 2].offset;
    ASSERT_NE(frameSize, 0u);
    // A frame size of 1000 is larger than the 4 bytes written for the frame and larger than the
    // whole file.
    PutU32(bigFrame, frameSize, 1000);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"nesting depth 100", WriteGlowFile(tooDeep)},
        {"129 uv channels", mesh([](Object& o) { o.channels.resize(129); })},
        {"object type 2", mesh([](Object& o) { o.type = 2; })},
        {"face index past the positions", mesh([](Object& o) { o.faces[5] = 4; })},
        {"uv index past the uvs", mesh([](Object& o) { o.channels[0].faces[0] = 4; })},
        {"fewer uv faces than faces", mesh([](Object& o) { o.channels[0].faces.resize(3); })},
        {"mesh without channel 0", mesh([](Object& o) { o.channels.clear(); })},
        {"frame larger than the file", bigFrame},
    };
    // Each case must fail with exactly kCorrupted, including its trailing space, and not with some
    // other error text.
    for (const Case& c : cases) EXPECT_EQ(LoadError(c.bytes), kCorrupted) << c.what;
    // Nesting just within the limit still loads.
    Emitter ok;
    ok.layers.resize(1);
    // Sixteen wraps give a chain 17 emitters deep, which must still load.
    for (int i = 0; i < 16; ++i) {
        Emitter parent;
        parent.layers.resize(1);
        parent.layers[0].subEmitters.push_back(ok);
        ok = parent;
    }
    File deepOk;
    deepOk.emitters.push_back(ok);
    EXPECT_EQ(LoadError(WriteGlowFile(deepOk)), "loaded");
}

TEST_F(GlowTest, EmitterLookupErrors) {
    IGlowFile* file = Load(OneLayer());
    try {
        // Lookup is case-sensitive: the file's only emitter is named "e", so "E" throws.
        file->CreateEmitter("E");
        FAIL();
    } catch (const CGlowException& e) {
        EXPECT_STREQ(e.GetExceptionMessage(), "Unable to find Glow emitter 'E'");
    }
    IGlowParticleEmitter* instance = Instance(file);
    // An emitter from Instance has no name, scale 1 and frame rate 50. The cast assumes the
    // concrete type is CGlowParticleEmitter.
    EXPECT_EQ(instance->GetName(), nullptr);
    EXPECT_FLOAT_EQ(instance->GetScale(), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<CGlowParticleEmitter*>(instance)->GetFrameRate(), 50.0f);
}

} // namespace
} // namespace GlowTests
