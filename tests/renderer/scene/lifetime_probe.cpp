// Run under valgrind: a scene with a sky box, mesh instances, lights, vector image instances and
// a cull tree with children, built on the recording backend and released in creation order, in
// reverse order and with the membership handles last. Exit 0 when every release order frees
// everything (the renderer's count back to one, no device resource left), 1 otherwise; valgrind
// reports leaks and invalid reads on its own.
#include <cstdio>
#include <functional>
#include <vector>

#include <kvr_d3d9_host.h>
#include <kvr_win32_host.h>

#include "renderer_exports.h"
#include "renderer_test_hooks.h"

namespace {

int failures = 0;

void Expect(bool passed, const char* what) {
  if (passed) return;
  std::fprintf(stderr, "lifetime probe: %s\n", what);
  ++failures;
}

struct Built {
  std::vector<IUnknown*> objects;  // in creation order, handles among them
  std::vector<int> kind;           // 0 an object, 1 a handle of the scene, 2 another handle
  IUnknown* scene = nullptr;  // the scene's IUnknown, compared after it may be gone
};

// Every kind of scene object, each joined to its container.
Built Build(IRenderer* renderer) {
  Built built;
  auto keep = [&](IUnknown* object, int kind) {
    Expect(object != nullptr, "an object was not made");
    if (!object) return;
    built.objects.push_back(object);
    built.kind.push_back(kind);
  };
  const float positions[9] = {-1, -1, -1, 1, -1, -1, -1, 1, -1};
  const float uvs[6] = {0, 0, 1, 0, 0, 1};
  const uint32_t indices[3] = {0, 1, 2};
  const uint32_t* streams[3] = {indices, indices, indices};
  const uint32_t counts[3] = {3, 3, 3};
  IRenderer::IScene* scene = nullptr;
  renderer->CreateScene(&scene);
  keep(scene, 0);
  built.scene = scene;
  IRenderer::IMesh* mesh = nullptr;
  renderer->CreateMeshTextured_1VB(streams, counts, 3, positions, 0, uvs, 2, &mesh);
  keep(mesh, 0);
  uint8_t texels[16] = {};
  const Texture2DDesc desc = {2, 2, 1, 5};
  const Texture2DLevelData level = {texels, 8};
  IRenderer::ITexture2D* texture = nullptr;
  renderer->CreateTextures(1, &desc, &level, &texture);
  keep(texture, 0);
  IRenderer::ISimpleSkyBox* box = nullptr;
  renderer->CreateSimpleSkyBox(&box);
  keep(box, 0);
  scene->SetSkyBox(box);
  for (int i = 0; i < 2; ++i) {
    IRenderer::ISimpleSkyInstance* sky = nullptr;
    IUnknown* handle = nullptr;
    renderer->CreateSimpleSkyInstance(mesh, &sky);
    keep(sky, 0);
    sky->SetTexture(texture);
    box->AddInstance(sky, &handle);
    keep(handle, 2);
  }
  for (int i = 0; i < 2; ++i) {
    IRenderer::IInstance* instance = nullptr;
    IRenderer::IStandardMaterial* material = nullptr;
    IUnknown* handle = nullptr;
    renderer->CreateInstance(mesh, &instance);
    keep(instance, 0);
    renderer->CreateStandardMaterial(&material);
    keep(material, 0);
    instance->SetMaterial(material);
    scene->AddInstance(instance, &handle);
    keep(handle, 1);
    IRenderer::ILightSource* light = nullptr;
    renderer->CreateLightSource(&light);
    keep(light, 0);
    scene->AddLight(light, &handle);
    keep(handle, 1);
    scene->AddLight(light, &handle);  // the same light twice
    keep(handle, 1);
  }
  const VectorPoint2D line[] = {{0, 0}, {5, 5}};
  VectorPrimitive primitive = {};
  primitive.kind = VECTOR_PRIMITIVE_POLYLINE;
  primitive.polyline = {2, line, 1, 1, 1, 0, 0.0f};
  IRenderer::IVectorImage* image = nullptr;
  renderer->CreateVectorImage(1, &primitive, &image);
  keep(image, 0);
  IRenderer::IVectorImageInstance3D* v3 = nullptr;
  IRenderer::IVectorImageInstance2D* v2 = nullptr;
  IUnknown* handle = nullptr;
  renderer->CreateVectorImageInstance3D(image, &v3);
  keep(v3, 0);
  scene->AddVectorImageInstance3D(v3, &handle);
  keep(handle, 1);
  renderer->CreateVectorImageInstance2D(image, &v2);
  keep(v2, 0);
  scene->AddVectorImageInstance2D(v2, &handle);
  keep(handle, 1);
  IRenderer::ICullTreeNode* root = nullptr;
  renderer->CreateCullTreeNode(&root);
  keep(root, 0);
  scene->SetCullTreeRoot(root);
  for (int i = 0; i < 3; ++i) {
    IRenderer::ICullTreeNode* child = nullptr;
    renderer->CreateCullTreeNode(&child);
    keep(child, 0);
    root->AddChild(child, &handle);
    keep(handle, 2);
    IRenderer::ICullTreeNode* grandchild = nullptr;
    renderer->CreateCullTreeNode(&grandchild);
    keep(grandchild, 0);
    child->AddChild(grandchild, &handle);
    keep(handle, 2);
  }
  Expect(SUCCEEDED(renderer->RenderScene(scene)), "RenderScene");
  return built;
}

}  // namespace

int main() {
  KvrD3D9SetBackend(KVR_D3D9_BACKEND_RECORDING);
  HWND window = KvrCreateWindowHandle(nullptr, WS_OVERLAPPEDWINDOW);
  IRenderer* renderer = CreateRenderer();
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  if (!renderer || FAILED(renderer->Initialize(window, 0, &settings))) {
    std::fprintf(stderr, "lifetime probe: no renderer\n");
    return 1;
  }
  IKvrRendererTestHooks* hooks = nullptr;
  renderer->QueryInterface(IID_IKvrRendererTestHooks, reinterpret_cast<void**>(&hooks));

  const std::function<std::vector<size_t>(const Built&)> orders[] = {
      [](const Built& b) {
        std::vector<size_t> order;
        for (size_t i = 0; i < b.objects.size(); ++i) order.push_back(i);
        return order;
      },
      [](const Built& b) {
        std::vector<size_t> order;
        for (size_t i = b.objects.size(); i-- > 0;) order.push_back(i);
        return order;
      },
      [](const Built& b) {
        std::vector<size_t> order;
        for (bool handles : {false, true})
          for (size_t i = 0; i < b.objects.size(); ++i)
            if ((b.kind[i] != 0) == handles) order.push_back(i);
        return order;
      },
  };
  for (const auto& order : orders) {
    Built built = Build(renderer);
    std::vector<bool> released(built.objects.size(), false);
    for (size_t i : order(built)) {
      IUnknown* object = built.objects[i];
      object->Release();
      released[i] = true;
      // While a handle of the scene lives, the scene outlives its creator's reference.
      bool sceneHeld = false;
      for (size_t j = 0; j < built.objects.size(); ++j) sceneHeld |= built.kind[j] == 1 && !released[j];
      if (object == built.scene && sceneHeld) {
        KvrSceneObjectValues values = {};
        Expect(hooks->ReadSceneObject(object, &values) == S_OK && values.kind == 1, "the scene outlives its creator");
      }
    }
  }
  hooks->Release();
  renderer->Shutdown();
  Expect(renderer->Release() == 0, "the renderer is still held");
  KvrD3D9Counters counters = {};
  KvrD3D9GetCounters(&counters);
  Expect(counters.resources == 0 && counters.devices == 0, "device resources are left");
  KvrDestroyWindowHandle(window);
  return failures ? 1 : 0;
}
