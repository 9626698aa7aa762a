// Membership churn: N mesh instances added to a renderer scene, then their handles released in a
// shuffled order, against the same work on a std::list with stored iterators: per add a counted
// item (a separate heap object of an instance's size) is referenced and appended and a handle
// holding the iterator is allocated; per removal the handle is freed, the element erased and the
// item released. Same run, same shuffled order.
// Counters: ns_per_add and ns_per_release; the time per operation should not grow with N.
// The renderer runs on the Direct3D 9 layer's recording backend: no GL is involved.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <random>
#include <vector>

#include <IRenderer.h>
#include <kvr_d3d9_host.h>
#include <kvr_win32_host.h>

#include "renderer_exports.h"

namespace {

using Clock = std::chrono::steady_clock;

double Nanoseconds(Clock::duration d) { return double(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()); }

std::vector<size_t> Shuffled(size_t n) {
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(12345));
  return order;
}

void Report(benchmark::State& state, double addNs, double releaseNs, size_t n) {
  const double ops = double(n) * double(state.iterations());
  state.counters["ns_per_add"] = addNs / ops;
  state.counters["ns_per_release"] = releaseNs / ops;
}

IRenderer* StartRenderer() {
  static IRenderer* renderer = nullptr;
  if (renderer) return renderer;
  KvrD3D9SetBackend(KVR_D3D9_BACKEND_RECORDING);
  HWND window = KvrCreateWindowHandle(nullptr, WS_OVERLAPPEDWINDOW);
  renderer = CreateRenderer();
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  if (renderer && FAILED(renderer->Initialize(window, 0, &settings))) renderer = nullptr;
  return renderer;
}

void SceneMembership(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  IRenderer* renderer = StartRenderer();
  if (!renderer) return state.SkipWithError("no renderer");
  const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const uint32_t indices[3] = {0, 1, 2};
  const uint32_t* streams[3] = {indices, indices, indices};
  const uint32_t counts[3] = {3, 3, 3};
  IRenderer::IMesh* mesh = nullptr;
  renderer->CreateMeshPure(streams, counts, 3, positions, 0, &mesh);
  std::vector<IRenderer::IInstance*> instances(n);
  for (auto& instance : instances) renderer->CreateInstance(mesh, &instance);
  IRenderer::IScene* scene = nullptr;
  renderer->CreateScene(&scene);
  const std::vector<size_t> order = Shuffled(n);
  std::vector<IUnknown*> handles(n);
  double addNs = 0, releaseNs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (size_t i = 0; i < n; ++i) scene->AddInstance(instances[i], &handles[i]);
    const auto added = Clock::now();
    for (size_t i : order) handles[i]->Release();
    releaseNs += Nanoseconds(Clock::now() - added);
    addNs += Nanoseconds(added - start);
  }
  Report(state, addNs, releaseNs, n);
  scene->Release();
  for (auto* instance : instances) instance->Release();
  mesh->Release();
}

// The peer's item: a reference count in an object of about a mesh instance's size.
struct Counted {
  std::atomic<long> count{1};
  char settings[248];
  void AddRef() { count.fetch_add(1); }
  void Release() { count.fetch_sub(1); }
};

void ListWithIterators(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  std::vector<Counted*> items(n);
  for (auto& item : items) item = new Counted;
  const std::vector<size_t> order = Shuffled(n);
  using List = std::list<Counted*>;
  struct Handle {
    List::iterator position;
  };
  List list;
  std::vector<Handle*> handles(n);
  double addNs = 0, releaseNs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (size_t i = 0; i < n; ++i) {
      items[i]->AddRef();
      handles[i] = new Handle{list.insert(list.end(), items[i])};
    }
    const auto added = Clock::now();
    for (size_t i : order) {
      (*handles[i]->position)->Release();
      list.erase(handles[i]->position);
      delete handles[i];
    }
    releaseNs += Nanoseconds(Clock::now() - added);
    addNs += Nanoseconds(added - start);
    benchmark::DoNotOptimize(list);
  }
  Report(state, addNs, releaseNs, n);
  for (Counted* item : items) delete item;
}

void RegisterAll() {
  for (int n : {1000, 10000, 100000})
    for (auto* b : {benchmark::RegisterBenchmark("SceneMembership", SceneMembership),
                    benchmark::RegisterBenchmark("ListWithIterators", ListWithIterators)})
      b->Arg(n)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
