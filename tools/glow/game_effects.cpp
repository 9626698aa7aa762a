// The game's effects. Times of emitter and birth curves are in frames of 1/50 s of effect
// time; the game advances effect time by its speed per update while particles exist, so at
// speed 0.05 one update is 2.5 frames and at 0.02 one frame. One-shot effects burst on their
// first update; the sun holds one particle that never ages, so it never runs empty.
#include "game_effects.h"

#include "png_image.h"

namespace GlowTools {

using namespace GlowParticles;

namespace {

// A full circle, used as the emission spread so particles leave in all directions.
constexpr float kTwoPi = 6.2831853f;
// The same numbers identify a shape in the file and the shape a layer draws with.
enum ShapeId : uint32_t { kDot = 1, kStreak = 2, kMushroom = 3 };

void AddShapes(File& file, std::initializer_list<ShapeId> ids) {
    for (ShapeId id : ids) {
        // The dot image is 64 pixels and the streak and mushroom images 16; each is stored
        // PNG-encoded along with its size.
        Image image = id == kDot ? SoftDot(64) : id == kStreak ? Streak(16) : Mushroom(16);
        file.shapes.push_back(MakeShape(id, EncodePNG(image), image.width, image.height));
    }
}

Layer ShapedLayer(ShapeId shape, bool additive) {
    Layer layer;
    layer.hasShape = true;
    layer.shapeId = shape;
    layer.additive = additive;
    return layer;
}

ColorCurve Colours(std::vector<ColorKey> keys, bool random = false) {
    ColorCurve c;
    c.keys = std::move(keys);
    c.random = random;
    return c;
}

// Keys hold visibility at 1 from birth until the fraction `from` of its life, then reach 0 at the
// end of life.
Curve FadeOut(float from) { return Curve::Keys({{0, 1}, {from, 1}, {1, 0}}); }

// Only the name and spread are set; the callers add layers and other settings.
Emitter Burst(const char* name, float spread) {
    Emitter e;
    e.name = name;
    e[kEmissionSpread] = Curve::Const(spread);
    return e;
}

GameEffect Sun() {
    File file;
    AddShapes(file, {kDot, kStreak});
    Emitter e = Burst("sun", kTwoPi);
    Layer disc = ShapedLayer(kDot, true);
    // One particle that never ages keeps the emitter from running empty, so the sun runs until the
    // update limit.
    disc.flags = kSingleBurst | kNeverAge;
    disc.burstCount = 1;
    disc[kSize] = Curve::Const(0.5f);
    disc[kSpin] = Curve::Const(0.3f);
    disc.colour = Colours({{0, 1.0f, 0.85f, 0.3f, 1}});
    Layer rays = ShapedLayer(kStreak, true);
    // Rays are emitted continuously, unlike the single bursts of the other effects.
    rays[kRate] = Curve::Const(10);
    rays[kLife] = Curve::Const(100);
    rays[kVelocity] = Curve::Const(6);
    rays[kSize] = Curve::Const(0.8f);
    rays[kVisibilityOverLife] = Curve::Keys({{0, 0}, {0.2f, 1}, {1, 0}});
    rays.colour = Colours({{0, 1.0f, 0.9f, 0.4f, 1}});
    e.layers = {disc, rays};
    file.emitters.push_back(e);
    return {"sun.glow", "sun", file, 0.05f, 35, 25, 2.0f, 0};
}

GameEffect Hvos() {
    File file;
    AddShapes(file, {kDot, kMushroom});
    Emitter e = Burst("hvos", kTwoPi);
    Layer debris = ShapedLayer(kMushroom, false);
    debris.flags = kSingleBurst | kRandomSpinSign;
    // 12 debris particles leave in one burst, each with a random spin sign.
    debris.burstCount = 12;
    debris.angleMode = 1;
    debris[kVelocity] = Curve::Const(90);
    debris[kVelocityVar] = Curve::Const(0.33f);
    debris[kLife] = Curve::Const(60);
    debris[kSpin] = Curve::Const(4);
    debris[kWeight] = Curve::Const(0.002f);
    debris[kVisibilityOverLife] = FadeOut(0.7f);
    // Spores drift out for 7.2 s of effect time, then the effect runs out.
    Layer spores = ShapedLayer(kDot, true);
    // Rate 12 up to frame 360, then 0 from frame 361. At speed 0.05 (2.5 frames per update) that
    // is 144 updates.
    spores[kRate] = Curve::Keys({{0, 12}, {360, 12}, {361, 0}});
    spores[kLife] = Curve::Const(40);
    spores[kVelocity] = Curve::Const(25);
    spores[kSize] = Curve::Const(0.15f);
    spores[kNoise] = Curve::Const(50);
    spores[kVisibilityOverLife] = FadeOut(0.5f);
    spores.colour = Colours({{0, 0.9f, 1.0f, 0.6f, 1}});
    e.layers = {debris, spores};
    file.emitters.push_back(e);
    return {"hvos.glow", "hvos", file, 0.05f, 400, 300, 1.0f, 260};
}

GameEffect Salute() {
    File file;
    AddShapes(file, {kDot});
    Emitter sparks = Burst("", kTwoPi);
    // The two sub-emitters use different subEmitterMode values, 1 here and 0 for the trail.
    sparks.subEmitterMode = 1;
    Layer spark = ShapedLayer(kDot, true);
    spark.flags = kSingleBurst;
    spark.burstCount = 40;
    spark[kVelocity] = Curve::Const(110);
    spark[kVelocityVar] = Curve::Const(0.3f);
    spark[kLife] = Curve::Const(50);
    spark[kLifeVar] = Curve::Const(0.2f);
    spark[kSize] = Curve::Const(0.12f);
    spark[kWeight] = Curve::Const(0.0006f);
    spark[kVisibilityOverLife] = FadeOut(0.6f);
    // Five colour keys with random set, which is passed through to the curve's random flag.
    spark.colour = Colours({{0, 1, 0.2f, 0.2f, 1}, {0.25f, 1, 1, 0.2f, 1}, {0.5f, 0.2f, 1, 0.3f, 1},
                            {0.75f, 0.3f, 0.8f, 1, 1}, {1, 1, 0.3f, 1, 1}},
                           true);
    sparks.layers = {spark};

    Emitter trail;
    trail.subEmitterMode = 0;
    Layer smoke = ShapedLayer(kDot, true);
    smoke[kRate] = Curve::Const(40);
    smoke[kLife] = Curve::Const(12);
    smoke[kSize] = Curve::Const(0.08f);
    smoke[kVisibilityOverLife] = FadeOut(0.3f);
    smoke.colour = Colours({{0, 1, 0.7f, 0.3f, 1}});
    trail.layers = {smoke};

    // A spread of 1 radian around the emission angle set next, unlike the full circle of the other
    // effects.
    Emitter e = Burst("salute", 1.0f);
    e[kEmissionAngle] = Curve::Const(-1.5707963f);
    Layer rocket = ShapedLayer(kDot, true);
    rocket.flags = kSingleBurst;
    rocket.burstCount = 5;
    rocket[kVelocity] = Curve::Const(260);
    rocket[kVelocityVar] = Curve::Const(0.15f);
    rocket[kLife] = Curve::Const(55);
    rocket[kLifeVar] = Curve::Const(0.1f);
    rocket[kSize] = Curve::Const(0.2f);
    rocket[kWeight] = Curve::Const(0.0008f);
    // Each rocket carries both the trail and the spark sub-emitters.
    rocket.subEmitters = {trail, sparks};
    e.layers = {rocket};
    file.emitters.push_back(e);
    return {"Salute.glow", "salute", file, 0.02f, 400, 300, 1.0f, 200};
}

// One burst of count fire particles with the given velocity, life and size, which grow from 0.6 to
// 1.4 times over their life. smoke adds a second burst of 8 grey puffs.
GameEffect Explosion(const char* fileName, const char* name, uint32_t count, float velocity, float life, float size,
                     bool smoke) {
    File file;
    AddShapes(file, {kDot});
    Emitter e = Burst(name, kTwoPi);
    Layer fire = ShapedLayer(kDot, true);
    fire.flags = kSingleBurst;
    fire.burstCount = count;
    fire.angleMode = 1;
    fire[kVelocity] = Curve::Const(velocity);
    fire[kVelocityVar] = Curve::Const(0.5f);
    fire[kLife] = Curve::Const(life);
    fire[kLifeVar] = Curve::Const(0.33f);
    fire[kSize] = Curve::Const(size);
    fire[kSizeOverLife] = Curve::Keys({{0, 0.6f}, {1, 1.4f}});
    fire.colour = Colours({{0, 1, 0.8f, 0.3f, 1}, {0.5f, 1, 0.3f, 0.1f, 0.8f}, {1, 0.6f, 0.05f, 0.02f, 0}});
    e.layers = {fire};
    if (smoke) {
        Layer puff = ShapedLayer(kDot, false);
        puff.flags = kSingleBurst | kRandomSpinSign;
        puff.burstCount = 8;
        puff.angleMode = 1;
        puff[kVelocity] = Curve::Const(25);
        puff[kLife] = Curve::Const(70);
        puff[kLifeVar] = Curve::Const(0.1f);
        // Puffs start 1.4 times the size of the fire particles.
        puff[kSize] = Curve::Const(size * 1.4f);
        puff[kSpin] = Curve::Const(1);
        puff.colour = Colours({{0, 0.3f, 0.3f, 0.3f, 0.5f}, {1, 0.2f, 0.2f, 0.2f, 0}});
        e.layers.push_back(puff);
    }
    file.emitters.push_back(e);
    return {fileName, name, file, 0.05f, 400, 300, 1.0f, 60};
}

GameEffect Sparks() {
    File file;
    AddShapes(file, {kStreak});
    Emitter e = Burst("iskry", kTwoPi);
    Layer spark = ShapedLayer(kStreak, true);
    spark.flags = kSingleBurst;
    spark.burstCount = 6;
    spark[kVelocity] = Curve::Const(150);
    spark[kVelocityVar] = Curve::Const(0.3f);
    spark[kLife] = Curve::Const(25);
    spark[kLifeVar] = Curve::Const(0.2f);
    spark[kWeight] = Curve::Const(0.003f);
    spark[kVisibilityOverLife] = FadeOut(0.4f);
    spark.colour = Colours({{0, 1, 1, 0.5f, 1}, {1, 1, 0.5f, 0.1f, 1}});
    e.layers = {spark};
    file.emitters.push_back(e);
    // The game places sparks at three times the ball's position with scale 0.33.
    return {"iskry.glow", "iskry", file, 0.05f, 3 * 400, 3 * 300, 0.33f, 30};
}

} // namespace

std::vector<GameEffect> GameEffects() {
    // The two explosions differ in particle count, velocity, life and size, and only the first has
    // smoke.
    return {Sun(),
            Hvos(),
            Salute(),
            Explosion("expl.glow", "expl", 30, 70, 60, 0.5f, true),
            Explosion("expl2.glow", "expl2", 15, 50, 40, 0.35f, false),
            Sparks()};
}

} // namespace GlowTools
