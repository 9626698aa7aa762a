// libFuzzer target of the KSC loader: each input is the scene file of a fresh scenes plugin on
// the recording doubles, beside a valid kmd cube under the mesh names kscgen writes. The scene
// is loaded, unloaded and released, the plugin closed; no renderer object, no node and no
// "Memory leaks." entry may outlive it.
#include <cstdlib>
#include <string>

#include <ISceneManagerFactory.h>

#include "doubles.h"
#include "ff_fixtures.h"
#include "plugin_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string cube = ff_fixtures::CubeKmd(ff_fixtures::KmdOptions());
  doubles::g_liveObjects = 0;
  doubles::FakeLogger logger;
  doubles::FakeFileSystem fileSystem;
  doubles::FakeRenderer renderer;
  doubles::FakeCore core;
  core.renderer = &renderer;
  core.fileSystem = &fileSystem;
  fileSystem.files["scene.ksc"] = std::string(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"box_left", "box_right", "a", "b", "c", "box0", "box1"})
    fileSystem.files[std::string("meshes\\") + name + ".kmd"] = cube;

  void* main = nullptr;
  KVR_Scenes::ScenesPluginCreate(&main);
  ISceneManagerFactory* factory = static_cast<ISceneManagerFactory*>(main);
  factory->SetCore(&core);
  factory->SetLogger(&logger);
  if (KVR_Scenes::ScenesPluginPostInit() != S_OK) std::abort();
  ISceneManager* scene = nullptr;
  if (factory->CreateScene("fuzz", &scene) != S_OK) std::abort();
  scene->LoadScene("scene.ksc", "meshes", "textures");
  factory->UnloadScene("fuzz", true, true);
  scene->Release();
  KVR_Scenes::ScenesPluginClose();
  if (doubles::g_liveObjects != 0 || logger.CountEntries("Memory leaks.", LOG_LEAKS) != 0) std::abort();
  return 0;
}
