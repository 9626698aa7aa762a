// Bounded, deterministic mutation fuzzing of the effect reader over the recording device and
// of the image decoders: every mutated input must load or fail with an exception, never crash
// or read out of bounds (this suite runs under ASan and UBSan in CI). Whatever loads is also
// simulated and drawn for a few updates.
#include "bitmap_io.h"
#include "exercise_effect.h"
#include "game_effects.h"
#include "glow_test_support.h"
#include "image_fixtures.h"

#include <png.h>
#include <random>

namespace GlowTests {
namespace {

// Applies one to four random edits to a copy of seed, and stops early if the edits empty it. Each
// edit picks a position and one of six kinds: flip one bit, overwrite one byte, erase 1 to 16
// bytes, insert 1 to 8 copies of one random byte, write a large 32-bit word, or cut the input at
// that position.
Bytes Mutate(const Bytes& seed, std::mt19937& rng) {
    Bytes b = seed;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && !b.empty(); ++e) {
        size_t at = rng() % b.size();
        switch (rng() % 6) {
        case 0: b[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: b[at] = static_cast<uint8_t>(rng()); break;
        // The erase end is clamped to the size, so erasing 8 bytes at position 10 of 12 removes
        // only 2.
        case 2: b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(std::min(b.size(), at + 1 + rng() % 16))); break;
        case 3: b.insert(b.begin() + static_cast<long>(at), 1 + rng() % 8, static_cast<uint8_t>(rng())); break;
        case 4: // a large little-endian word, as a count or size would be
            // The word is written only when four bytes fit from at; otherwise this edit changes
            // nothing.
            if (at + 4 <= b.size()) {
                // The word is either all ones or one of 0x7FFFFFFF, 0x80000000 and 0x80000001, the
                // values around the signed 32-bit limit.
                uint32_t v = rng() % 2 ? 0xFFFFFFFFu : 0x7FFFFFFFu + (rng() % 3);
                for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
            }
            break;
        default: b.resize(at); break;
        }
    }
    return b;
}

// The seeds are every game effect written by WriteGlowFile, plus one file built here. Its layer
// carries two mesh entries and the file holds a one-triangle object, so mutations also reach the
// mesh and object reading.
TEST_F(GlowTest, MutatedEffectFilesNeverCrash) {
    std::vector<Bytes> seeds;
    for (const GameEffect& effect : GameEffects()) seeds.push_back(WriteGlowFile(effect.file));
    File mesh = OneLayer([](Emitter& e, Layer& l) {
        e.volume = true;
        l.orientationMode = 1;
        l.flags = kSingleBurst;
        l.burstCount = 3;
        l.meshes.push_back({1, 1, 1, true});
        l.meshes.push_back({1, 2, 1, false});
    });
    Object object;
    object.id = 1;
    object.positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    object.faces = {0, 1, 2};
    object.channels.push_back({{0, 0, 1, 0, 0, 1}, {0, 1, 2}});
    mesh.objects.push_back(object);
    mesh.meshes.push_back({1, 1, {1, 1, 1}});
    seeds.push_back(WriteGlowFile(mesh));

    // The fixed seed makes the 4000 inputs the same on every run. Taking round modulo the seed
    // count cycles through the seeds in turn.
    std::mt19937 rng(20261215);
    int loaded = 0;
    for (int round = 0; round < 4000; ++round) {
        Bytes input = Mutate(seeds[static_cast<size_t>(round) % seeds.size()], rng);
        try {
            IGlowFile* file = LoadBytes(input);
            ++loaded;
            ExerciseEffectFile(*file);
        } catch (const CGlowException&) {
        } catch (const GlowGraphics::CGlowGraphicsException&) {
        }
        // LoadBytes keeps each loaded file in files, so clearing it here frees the file before the
        // next round. ClearDraws drops what the device recorded.
        files.clear();
        device.ClearDraws();
    }
    EXPECT_GT(loaded, 0) << "some mutations keep the file valid and get simulated";
}

TEST(GlowImages, MutatedImagesNeverCrash) {
    Bytes rgb(18);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 13);
    const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    Bytes palette(768, 7);
    // There is one seed per decoder variant. The 5 x 3 DXT5 image needs two 16-byte blocks across
    // and one down, which is 32 bytes, so partial edge blocks get mutated too.
    std::vector<Bytes> seeds = {
        EncodePng({3, 2, PNG_COLOR_TYPE_RGB, 8, rgb}),
        EncodePng({3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3, 4, 5}, Bytes(18, 9), Bytes(6, 100), true}),
        EncodeJpeg(3, 2, 3, rgb),
        EncodeJp2(3, 2, 3, rgb),
        EncodeTga({10, 24, 3, 2, 0, {0x82, 1, 2, 3, 2, 4, 5, 6, 7, 8, 9, 1, 2, 3}}),
        EncodeTga({9, 8, 3, 2, 0x20, {0x85, 1}, 24, Bytes(9, 50)}),
        EncodePsd(3, 2, 3, 8, 3, {5, 1, 2, 3, 4, 5, 6, 0xFB, 9, 5, 1, 2, 3, 4, 5, 6}, true),
        EncodePsd(3, 2, 1, 8, 2, {0, 1, 2, 3, 4, 5}, false, palette),
        EncodeDds(5, 3, FourCC("DXT5"), 0, nullptr, false, Bytes(32, 0x5A)),
        EncodeDds(3, 2, 0, 32, masks, true, Bytes(24, 0x33)),
    };
    std::mt19937 rng(7);
    for (int round = 0; round < 6000; ++round) {
        Bytes input = Mutate(seeds[static_cast<size_t>(round) % seeds.size()], rng);
        GlowParticles::CBitmapIO::CImage image;
        if (image.Decode(input.data(), input.size(), 255, false, 0)) {
            // Every successful decode must give four bytes per pixel, so 24 for a 3 x 2 image.
            ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 4);
        }
    }
}

} // namespace
} // namespace GlowTests
