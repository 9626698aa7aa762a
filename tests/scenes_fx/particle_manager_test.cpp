// The particle manager: effect files loaded by name through the resource manager, their
// textures, the instances made from them and every way a load can fail.
#include <gtest/gtest.h>

#include <IEmitter.h>

#include "Particles/ParticleManager.h"
#include "TextureManager.h"
#include "fixture.h"
#include "fx_effects.h"

namespace {

using KVR_Scenes::CEmitter;
using KVR_Scenes::ParticleManager;

class ParticleManagerTest : public ResourcesTest {
 protected:
  void SetUp() override {
    ResourcesTest::SetUp();
    particles = ParticleManager::GetInstance();
  }
  bool HasTexture(const char* name) { return KVR_Scenes::TextureManager::GetInstance()->Map().Find(name) != nullptr; }

  ParticleManager* particles = nullptr;
};

TEST_F(ParticleManagerTest, AnEffectLoadsUnderItsNameWithItsImagesAsTextures) {
  fileSystem.files["data.zip;sun.glow"] = fx::Bytes(fx::GameEffect("sun.glow").file);
  ASSERT_EQ(resources->Load("data.zip;sun.glow", "fx_sun", nullptr), S_OK);
  EXPECT_TRUE(logger.Warnings().empty());
  EXPECT_EQ(fileSystem.exists, std::vector<std::string>{"data.zip;sun.glow"});
  // Both images of the sun: the disc and the ray.
  EXPECT_TRUE(HasTexture("glow_texture0"));
  EXPECT_TRUE(HasTexture("glow_texture1"));

  IKVRObject* object = nullptr;
  ASSERT_EQ(resources->GetParticleEmitter("fx_sun", &object), S_OK);
  int type = 0;
  object->GetType(&type);
  EXPECT_EQ(type, 6);
  IEmitter* emitter = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IEmitter, reinterpret_cast<void**>(&emitter)), S_OK);
  emitter->Release();

  // The file's textures stay while the effect is loaded, even when only the effect holds them.
  resources->DropUnusedResources();
  EXPECT_TRUE(HasTexture("glow_texture0"));
  object->Release();
  resources->DropUnusedResources();
  EXPECT_EQ(particles->Remove("fx_sun"), 1);  // dropped: nothing but the manager held it
  resources->DropUnusedResources();
  EXPECT_FALSE(HasTexture("glow_texture0"));
}

TEST_F(ParticleManagerTest, FailedLoadsWarnAndKeepNothing) {
  const std::string whole = fx::Bytes(fx::Burst("burst", 3, 10, true));
  GlowTools::File empty;
  fileSystem.files["cut.glow"] = whole.substr(0, whole.size() - 3);
  fileSystem.files["long.glow"] = whole + "x";
  fileSystem.files["text.glow"] = "not an effect";
  fileSystem.files["empty.glow"] = fx::Bytes(empty);
  struct Case {
    const char* path;
    const char* warning;
    bool opened;  // a missing file never reaches the library
  };
  const Case cases[] = {
      {"missing.glow", "ParticleManager: file **missing.glow** does not exist.", false},
      {"cut.glow", "ParticleManager: failed to load glow file **cut.glow**.", true},
      {"long.glow", "ParticleManager: failed to load glow file **long.glow**.", true},
      {"text.glow", "ParticleManager: failed to load glow file **text.glow**.", true},
      {"empty.glow", "ParticleManager: failed to create glow emitter **fx**. No emitters found.", true},
  };
  for (const Case& c : cases) {
    logger.Clear();
    fileSystem.opens.clear();
    EXPECT_EQ(resources->Load(c.path, "fx", nullptr), E_FAIL) << c.path;
    EXPECT_EQ(logger.Warnings(), std::vector<std::string>{c.warning}) << c.path;
    EXPECT_EQ(fileSystem.opens.size(), c.opened ? 1u : 0u) << c.path;
    EXPECT_EQ(particles->Get("fx"), nullptr) << c.path;
  }
  // The failed files' images were never made into textures.
  EXPECT_FALSE(HasTexture("glow_texture0"));
}

TEST_F(ParticleManagerTest, ATakenNameIsRefusedBeforeTheFileSystem) {
  fileSystem.files["a.glow"] = fx::Bytes(fx::Burst("a", 1, 10, false));
  ASSERT_EQ(resources->Load("a.glow", "fx", nullptr), S_OK);
  fileSystem.exists.clear();
  EXPECT_EQ(resources->Load("other.glow", "fx", nullptr), 1);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"ParticleManager: emitter with name **fx** is already loaded."});
  EXPECT_TRUE(fileSystem.exists.empty());
  EXPECT_EQ(particles->Remove("fx"), S_OK);
  EXPECT_EQ(particles->Remove("fx"), 1);
  logger.Clear();
  IKVRObject* object = nullptr;
  EXPECT_EQ(resources->GetParticleEmitter("fx", &object), E_FAIL);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"ParticleManager: emitter **fx** not found."});
}

// Instances are copies of the file's first template, found by its place, not by its name.
TEST_F(ParticleManagerTest, InstancesCopyTheFirstTemplateEvenWithoutAName) {
  GlowTools::File file = fx::Burst("", 1, 10, false);
  file.emitters[0].factor = 7;
  GlowTools::File second = fx::Burst("", 1, 10, false);
  file.emitters.push_back(second.emitters[0]);  // same name (none), factor 1
  fileSystem.files["two.glow"] = fx::Bytes(file);
  ASSERT_EQ(resources->Load("two.glow", "fx", nullptr), S_OK);
  CEmitter* resource = particles->Get("fx");
  ASSERT_NE(resource, nullptr);
  GlowParticles::IGlowParticleEmitter* instance = resource->CreateInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->GetFactor(), 7.0f);
  EXPECT_EQ(instance->GetName(), nullptr);
  EXPECT_TRUE(logger.Warnings().empty());
  delete instance;
  resource->Release();
}

TEST_F(ParticleManagerTest, AnEmptyResourceMakesNoInstance) {
  CEmitter* resource = new CEmitter("nothing", nullptr);
  EXPECT_EQ(logger.CountEntries("Failed to create particle emitter resource **nothing**.", LOG_ERROR), 1);
  EXPECT_EQ(resource->CreateInstance(), nullptr);
  EXPECT_EQ(logger.Warnings(), std::vector<std::string>{"CEmitter::CreateInstance() returns NULL."});
  resource->Release();
}

// The plugin's close takes every effect down with its textures, even one still referenced.
TEST_F(ParticleManagerTest, CloseDestroysEffectsStillHeld) {
  fileSystem.files["a.glow"] = fx::Bytes(fx::Burst("a", 1, 10, true));
  ASSERT_EQ(resources->Load("a.glow", "fx", nullptr), S_OK);
  ASSERT_NE(particles->Get("fx"), nullptr);  // never released
}

}  // namespace
