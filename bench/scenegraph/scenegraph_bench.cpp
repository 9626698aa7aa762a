// Scene graph benchmarks on the recording doubles, each beside its peer from the same run:
// - tree update: turning the top node of N descendants (a flat fan-out and a 10-ary tree) against
//   a flat array walk that computes the same local and world matrices and writes the same floats;
// - building N nodes through CreateMeshNode (linear);
// - walking N children with ISceneNodeIterator (Next and GetObject), with the child list whole
//   and with every third child detached, per child against the walk of 1,000;
// - KSC load of a generated file of N meshes against the same Load and CreateMeshNode calls and
//   node settings made directly.
// Run by hand: build/bench/scenegraph_bench (the KSC load through the real stack: ksc_real_bench)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <ISceneManagerFactory.h>
#include <KVRMath.h>

#include "doubles.h"
#include "ksc_bench.h"
#include "plugin_entry.h"

using KVR_Scenes::Matrix4;
using KVR_Scenes::Vector4;

namespace {

doubles::FakeLogger g_logger;
doubles::FakeFileSystem g_files;
doubles::FakeRenderer g_renderer;
doubles::FakeCore g_core;
ISceneManagerFactory* g_factory = nullptr;

void Start() {
  g_renderer.countOnly = true;
  g_factory = doubles::StartScenesPlugin(g_core, g_renderer, g_files, g_logger);
}

using ksc_bench::Seconds;

// Parent index of node i (0 is the top node): a fan-out or a 10-ary tree.
int ParentOf(int i, bool fan) { return i == 0 ? -1 : fan ? 0 : (i - 1) / 10; }

// The peer: the same matrices from flat arrays, in parent-before-child order.
struct FlatTree {
  std::vector<Vector4> scale, rotation, position;
  std::vector<int> parent;
  std::vector<Matrix4> world;
  std::vector<float> out;
  void Update() {
    for (size_t i = 0; i < parent.size(); ++i) {
      Matrix4 local, r;
      Matrix4::Scaling(local, scale[i]);
      local.MultiplyInPlace(Matrix4::RotationEuler(r, rotation[i].x, rotation[i].y, rotation[i].z));
      local.At(3, 0) = position[i].x, local.At(3, 1) = position[i].y, local.At(3, 2) = position[i].z;
      if (parent[i] >= 0) {
        const Matrix4& pw = world[parent[i]];
        const Vector4& pr = rotation[parent[i]];
        Matrix4 t;
        Matrix4::Multiply(world[i], local, Matrix4::RotationEuler(r, pr.x, pr.y, pr.z));
        world[i].MultiplyInPlace(Matrix4::Translation(t, Vector4(pw.At(3, 0), pw.At(3, 1), pw.At(3, 2), 1.0f)));
      } else {
        world[i] = local;
      }
      world[i].ToMatrix4x3(&out[i * 12]);
    }
  }
};

void TreeUpdate(int n, bool fan) {
  ISceneManager* scene = nullptr;
  g_factory->CreateScene("bench", &scene);
  std::vector<IMeshSceneNode*> nodes(n);
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    scene->CreateCube(("n" + std::to_string(i)).c_str(), &nodes[i]);
    const Vector4 at(static_cast<float>(i % 7), 0.0f, 1.0f, 1.0f);
    nodes[i]->SetPosition(&at);
    if (i > 0) {
      nodes[i]->DetachFromParent();
      nodes[ParentOf(i, fan)]->AttachChild(nodes[i]);
    }
  }
  const double build = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  float angle = 0.0f;
  const double graph = Seconds([&] {
    const Vector4 turn(0.0f, angle += 0.01f, 0.0f, 1.0f);
    nodes[0]->SetRotation(&turn);
  });
  FlatTree flat;
  for (int i = 0; i < n; ++i) {
    flat.scale.emplace_back(1.0f, 1.0f, 1.0f, 1.0f);
    flat.rotation.emplace_back(0.0f, 0.0f, 0.0f, 1.0f);
    flat.position.emplace_back(static_cast<float>(i % 7), 0.0f, 1.0f, 1.0f);
    flat.parent.push_back(ParentOf(i, fan));
  }
  flat.world.resize(n);
  flat.out.resize(static_cast<size_t>(n) * 12);
  const double peer = Seconds([&] {
    flat.rotation[0].y += 0.01f;
    flat.Update();
  });
  std::printf("tree update %-6s N=%6d: %7.1f ns/node, peer %7.1f ns/node, ratio %.2f; build %.3f s\n",
              fan ? "fan" : "10-ary", n, graph * 1e9 / n, peer * 1e9 / n, graph / peer, build);
  for (IMeshSceneNode* node : nodes) node->Release();
  g_factory->UnloadScene("bench", false, true);
  scene->Release();
}

// The time per child of one walk over the root's n children, after every `gap`-th child is
// detached (0: none), so that the list holds holes.
double ChildWalk(int n, int gap) {
  ISceneManager* scene = nullptr;
  g_factory->CreateScene("walk", &scene);
  for (int i = 0; i < n; ++i) {
    IMeshSceneNode* node = nullptr;
    scene->CreateCube(("c" + std::to_string(i)).c_str(), &node);
    if (gap > 0 && i % gap == 0) node->DetachFromParent();
    node->Release();
  }
  int walked = 0;
  const double seconds = Seconds([&] {
    ISceneNodeIterator* children = nullptr;
    scene->GetChildIterator(&children);
    walked = 0;
    while (children->Next() == S_OK) {
      IKVRObject* child = nullptr;
      if (children->GetObject(&child) == S_OK) child->Release(), ++walked;
    }
    children->Release();
  });
  g_factory->UnloadScene("walk", false, true);
  scene->Release();
  return seconds / walked;
}

void ChildWalks() {
  for (int gap : {0, 3}) {
    const double base = ChildWalk(1000, gap);
    for (int n : {1000, 10000, 40000}) {
      const double perChild = n == 1000 ? base : ChildWalk(n, gap);
      std::printf("child walk %-12s N=%6d: %7.1f ns/child, %5.2f x the time per child of N=1000\n",
                  gap == 0 ? "whole list" : "with holes", n, perChild * 1e9, perChild / base);
    }
  }
}

void KscLoad(int n) {
  const kscgen::Options options = ksc_bench::Boxes(n);
  const std::string kmd = kscgen::BoxKmd(options.entities[0]);
  g_files.files["scene.ksc"] = kscgen::WriteKsc(options);
  for (const kscgen::Entity& e : options.entities) g_files.files["meshes\\" + e.name + ".kmd"] = kmd;
  IResourceManager* resources = nullptr;
  g_factory->GetResourceManager(&resources);
  auto clear = [&] {
    g_factory->UnloadScene("ksc", false, true);
    for (const kscgen::Entity& e : options.entities)
      resources->RemoveMesh(e.name.c_str()), resources->RemoveMaterial(e.name.c_str());
    g_core.statuses.clear();  // the double keeps every progress line
  };
  ISceneManager* scene = nullptr;
  const auto [load, direct] = ksc_bench::SecondsInTurns(
      [&] {
        g_factory->CreateScene("ksc", &scene);
        scene->LoadScene("scene.ksc", "meshes", "");
        scene->Release();
        clear();
      },
      [&] {
        g_factory->CreateScene("ksc", &scene);
        ksc_bench::LoadDirectly(resources, scene, options, "meshes", "");
        scene->Release();
        clear();
      });
  std::printf("KSC load N=%6d: %.3f s, direct calls %.3f s, loader's share %.1f %%\n", n, load, direct,
              100.0 * (load - direct) / load);
}

}  // namespace

int main() {
  Start();
  for (bool fan : {false, true})
    for (int n : {1000, 10000, 100000}) TreeUpdate(n, fan);
  ChildWalks();
  for (int n : {1000, 10000}) KscLoad(n);
  KVR_Scenes::ScenesPluginClose();
  return 0;
}
