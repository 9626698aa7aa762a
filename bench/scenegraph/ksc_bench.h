// What the KSC load benchmarks share: the generated scene of N boxes, the peer that makes the
// loader's resource loads, node creations and node settings directly, and best-of timing.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include <ISceneManagerFactory.h>

#include "kscgen.h"

namespace ksc_bench {

// N boxes in rows of 100 (no light: the loader's work per entity is the mesh's).
inline kscgen::Options Boxes(int n) {
  kscgen::Options options;
  for (int i = 0; i < n; ++i) {
    kscgen::Entity box;
    box.name = "box" + std::to_string(i);
    box.x = static_cast<float>(i % 100);
    options.entities.push_back(box);
  }
  return options;
}

// The loader's calls for each entity, made directly: the mesh with its material from the mesh
// folder, the node, and the node settings the loader makes.
inline void LoadDirectly(IResourceManager* resources, ISceneManager* scene, const kscgen::Options& options,
                         const std::string& meshFolder, const std::string& textureFolder) {
  MeshLoadParams params = {};
  params.kind = LOAD_PARAMS_MESH;
  MaterialLoadParams material = {};
  material.kind = LOAD_PARAMS_MATERIAL;
  material.textureFolder = textureFolder.c_str();
  params.material = &material;
  for (const kscgen::Entity& e : options.entities) {
    resources->Load((meshFolder + "\\" + e.name + ".kmd").c_str(), e.name.c_str(), &params);
    IMeshSceneNode* node = nullptr;
    scene->CreateMeshNode(e.name.c_str(), e.name.c_str(), e.name.c_str(), &node);
    if (node == nullptr) continue;
    const KVR_Scenes::Vector4 at(e.x, e.y, e.z, 1.0f);
    node->SetVisible(true);
    node->SetCulling(true);
    node->SetCastShadow(true);
    node->SetPosition(&at);
    node->SetUniformScale(e.scale);
    node->Release();
  }
}

// The best wall time of `runs` runs, in seconds.
inline double Seconds(const std::function<void()>& work, int runs = 5) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// The best wall times of `runs` runs of a and of b, taken in turns so that both meet the same
// load of a shared machine.
inline std::pair<double, double> SecondsInTurns(const std::function<void()>& a, const std::function<void()>& b,
                                                int runs = 5) {
  std::pair<double, double> best = {1e30, 1e30};
  for (int i = 0; i < runs; ++i) {
    best.first = std::min(best.first, Seconds(a, 1));
    best.second = std::min(best.second, Seconds(b, 1));
  }
  return best;
}

}  // namespace ksc_bench
