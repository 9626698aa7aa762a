// What a player sees of the particle effects: frames read back from the real GL device through
// the core's screenshot switch (offscreen) while the 2D manager plays an effect.
#include <cmath>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "engine_run.h"
#include "fx_effects.h"

namespace {

struct Shot {
  int width = 0, height = 0;
  uint8_t* pixels = nullptr;
  explicit Shot(const std::string& path) {
    int channels = 0;
    pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
  }
  ~Shot() { stbi_image_free(pixels); }
  const uint8_t* At(int x, int y) const { return pixels + (y * width + x) * 4; }
  bool Dark(int x, int y) const { return At(x, y)[0] < 40 && At(x, y)[1] < 40 && At(x, y)[2] < 40; }
};

std::string NameOf(IKVRObject* object) {
  char name[64] = "";
  object->GetName(name);
  return name;
}

// The game's sun: placed at (35, 25) with scale 2, which scales the particles' positions too.
TEST(ParticlesOnScreen, TheSunBurnsWhereItsEmitterStands) {
  fx_e2e::EngineRun run("scenes_fx_sun", {{"sun.glow", fx::Bytes(fx::GameEffect("sun.glow").file), true}}, 10,
                         "sun.png");
  ASSERT_TRUE(run.Ok());
  ASSERT_EQ(run.resources->Load("data.zip;sun.glow", "fx_sun", nullptr), S_OK);
  for (const char* name : {"glow_texture0", "glow_texture1"}) {
    ITexture* texture = nullptr;
    ASSERT_EQ(run.resources->GetTexture(name, &texture), S_OK);
    EXPECT_EQ(NameOf(texture), name);
    texture->Release();
  }
  IEmitter2D* sun = nullptr;
  ASSERT_EQ(run.manager->CreateParticleEmitter("sun", "fx_sun", &sun), S_OK);
  sun->SetPositionXY(35, 25);
  sun->SetScale(2.0f);
  // Nothing but the effect holds its textures now; they must stay.
  run.factory->DropUnusedResources();
  fx_e2e::g_hooks.beforeClose = [&] { sun->Release(); };
  run.Run();
  run.Close();

  Shot shot("sun.png");
  ASSERT_NE(shot.pixels, nullptr);
  // A warm disc 64 pixels across (the 64-pixel dot at half size, doubled) about (70, 50),
  // brightest at the centre, where the rays start.
  const uint8_t* centre = shot.At(70, 50);
  EXPECT_GT(centre[0], 240);
  EXPECT_GT(centre[1], 200);
  for (int angle = 0; angle < 360; angle += 45) {
    const double a = angle * 3.14159265 / 180.0;
    const int x = 70 + int(std::lround(16 * std::cos(a))), y = 50 + int(std::lround(16 * std::sin(a)));
    EXPECT_GT(shot.At(x, y)[0], 100) << "inside the disc at " << angle << " degrees";
    EXPECT_GT(shot.At(x, y)[0], shot.At(x, y)[2]) << "warm at " << angle << " degrees";
    const int fx = 70 + int(std::lround(48 * std::cos(a))), fy = 50 + int(std::lround(48 * std::sin(a)));
    if (fy >= 0) {
      EXPECT_TRUE(shot.Dark(fx, fy)) << "outside the disc at " << angle << " degrees";
    }
  }
  EXPECT_TRUE(shot.Dark(400, 300));
  EXPECT_EQ(run.Log().find("Memory leaks."), std::string::npos);
}

// A hidden emitter is frozen: its burst comes when it is shown, not while it was hidden.
TEST(ParticlesOnScreen, AHiddenBurstWaitsUntilItIsShown) {
  fx_e2e::EngineRun run("scenes_fx_hidden", {{"burst.glow", fx::Bytes(fx::Burst("burst", 4, 10, true)), true}}, 21,
                         "hidden.png");
  ASSERT_TRUE(run.Ok());
  ASSERT_EQ(run.resources->Load("data.zip;burst.glow", "fx_burst", nullptr), S_OK);
  IEmitter2D* burst = nullptr;
  ASSERT_EQ(run.manager->CreateParticleEmitter("burst", "fx_burst", &burst), S_OK);
  // The scale applies to the particles' place too: the 4x4 image 16 pixels across at (200, 200).
  burst->SetPositionXY(50, 50);
  burst->SetScale(4.0f);
  burst->SetVisible(false);
  fx_e2e::g_hooks.beforeUpdate = [&](int frame) {
    if (frame == 20) burst->SetVisible(true);
  };
  fx_e2e::g_hooks.beforeClose = [&] { burst->Release(); };
  run.Run();
  run.Close();

  Shot shot("hidden.png");
  ASSERT_NE(shot.pixels, nullptr);
  EXPECT_FALSE(shot.Dark(200, 200));
  EXPECT_TRUE(shot.Dark(300, 300));
}

}  // namespace
