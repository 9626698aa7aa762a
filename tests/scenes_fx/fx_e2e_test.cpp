// Particle effects through the real core and plugins (offscreen): a failed effect load as the
// game would meet it, and 2D emitters that finish or stay frozen while hidden.
#include "engine_run.h"
#include "fx_effects.h"

namespace {

TEST(ParticlesThroughTheCore, ATruncatedEffectFailsWithItsWarning) {
  const std::string sun = fx::Bytes(fx::GameEffect("sun.glow").file);
  fx_e2e::EngineRun run("scenes_fx_truncated", {{"cut.glow", sun.substr(0, sun.size() / 2), true}});
  ASSERT_TRUE(run.Ok());
  EXPECT_EQ(run.resources->Load("data.zip;cut.glow", "fx_cut", nullptr), E_FAIL);
  IKVRObject* effect = nullptr;
  EXPECT_EQ(run.resources->GetParticleEmitter("fx_cut", &effect), E_FAIL);
  run.Close();
  const std::string log = run.Log();
  EXPECT_NE(log.find("ParticleManager: failed to load glow file **data.zip;cut.glow**."), std::string::npos);
  EXPECT_EQ(log.find("Memory leaks."), std::string::npos);
}

TEST(ParticlesThroughTheCore, AFinishedEmitterLeavesAndAHiddenOneIsNotStepped) {
  fx_e2e::EngineRun run("scenes_fx_finish", {{"burst.glow", fx::Bytes(fx::Burst("burst", 8, 10, true)), true}}, 30);
  ASSERT_TRUE(run.Ok());
  ASSERT_EQ(run.resources->Load("data.zip;burst.glow", "fx_burst", nullptr), S_OK);
  IEmitter2D *shown = nullptr, *hidden = nullptr;
  ASSERT_EQ(run.manager->CreateParticleEmitter("shown", "fx_burst", &shown), S_OK);
  ASSERT_EQ(run.manager->CreateParticleEmitter("hidden", "fx_burst", &hidden), S_OK);
  hidden->SetVisible(false);
  shown->Release();  // the tree holds it until it has finished
  bool shownLeft = false, hiddenStayed = false;
  fx_e2e::g_hooks.beforeClose = [&] {
    IEmitter2D* found = nullptr;
    shownLeft = run.manager->GetParticleEmitter("shown", &found) == E_FAIL;
    hiddenStayed = run.manager->GetParticleEmitter("hidden", &found) == S_OK;
    if (found != nullptr) found->Release();
    hidden->Release();
  };
  // Ten frames of particle life end within four updates; three idle units follow.
  run.Run();
  EXPECT_TRUE(shownLeft);
  EXPECT_TRUE(hiddenStayed);
  run.Close();
  EXPECT_EQ(run.Log().find("Memory leaks."), std::string::npos);
}

}  // namespace
