// KSC load through the real stack: the core, the file formats plugin, the renderer (offscreen GL)
// and the scenes plugin, for a generated scene of N boxes whose kmd meshes and PNG textures lie
// in a folder on disk, against the same resource loads, node creations and node settings made
// directly (ksc_bench::LoadDirectly). Each run starts from an empty scene and no loaded mesh,
// material or texture of the boxes.
// Run by hand: SDL_VIDEODRIVER=offscreen build/bench/ksc_real_bench
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <IEngine.h>

#include "ksc_bench.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

IEngine* g_engine = nullptr;
ISceneManagerFactory* g_factory = nullptr;
IResourceManager* g_resources = nullptr;

bool Start() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  void* plugin = nullptr;
  if (FAILED(GetEngine(&g_engine)) ||
      g_engine->Initialize(0, "ksc real bench", settings, 33, "ksc_real_bench.log", 0) < 0 ||
      FAILED(g_engine->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0)))
    return false;
  g_factory = static_cast<ISceneManagerFactory*>(plugin);
  return SUCCEEDED(g_factory->GetResourceManager(&g_resources));
}

void KscLoad(int n) {
  const kscgen::Options options = ksc_bench::Boxes(n);
  const std::string folder = "ksc_real_bench_" + std::to_string(n);
  if (!kscgen::WriteFolder(folder, kscgen::SceneFiles(options))) {
    std::fprintf(stderr, "ksc_real_bench: cannot write %s\n", folder.c_str());
    return;
  }
  const std::string path = folder + "\\scene.ksc", textures = folder + "\\textures";
  auto clear = [&] {
    g_factory->UnloadScene("ksc", false, true);
    for (const kscgen::Entity& e : options.entities) {
      g_resources->RemoveMesh(e.name.c_str());
      g_resources->RemoveMaterial(e.name.c_str());
      g_resources->RemoveTexture(kscgen::TextureName(e).c_str());
    }
  };
  ISceneManager* scene = nullptr;
  const auto [load, direct] = ksc_bench::SecondsInTurns(
      [&] {
        g_factory->CreateScene("ksc", &scene);
        scene->LoadScene(path.c_str(), folder.c_str(), textures.c_str());
        scene->Release();
        clear();
      },
      [&] {
        g_factory->CreateScene("ksc", &scene);
        ksc_bench::LoadDirectly(g_resources, scene, options, folder, textures);
        scene->Release();
        clear();
      });
  std::printf("KSC load, real stack, N=%6d: %.3f s, direct calls %.3f s, loader's share %.1f %%\n", n, load, direct,
              100.0 * (load - direct) / load);
  std::filesystem::remove_all(folder);
}

}  // namespace

int main() {
  if (!Start()) {
    std::fprintf(stderr, "ksc_real_bench: the engine did not start\n");
    return 1;
  }
  for (int n : {1000, 10000}) KscLoad(n);
  g_resources->Release();
  g_engine->Release();
  return 0;
}
