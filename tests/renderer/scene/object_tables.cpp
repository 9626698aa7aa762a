/*
 * Implements the helpers declared in the header and two table checks run on a live renderer. Both
 * checks build one object of each scene class through AllObjects, which owns them and releases
 * them when the check returns. CheckDefaultsOfEveryObject reads each object's fields through the
 * test hooks and compares them with the expected defaults. CheckQueryInterfaceOfEveryClass asks
 * each object for every interface id in a table and compares the answers with a per-object row.
 * Both require the capture log to stay empty, so any logged complaint fails the check.
 */
#include "object_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// AddRef and Release cancel out, so the value Release returns is the count the object had before
// the call.
ULONG RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

// Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 array, so i % 5 == 0 selects the entries
// that must be exactly 1. Every other entry must be exactly 0, with no tolerance.
bool IsIdentity(const float (&m)[16]) {
  for (int i = 0; i < 16; ++i)
    if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
  return true;
}

IRenderer::IMesh* MakeMeshOf(IRenderer* renderer, uint32_t layout, const std::vector<float>& positions) {
  // Integer division drops any trailing positions short of a full corner; for kTriangle, 9 floats
  // give 3 corners.
  const uint32_t corners = uint32_t(positions.size() / 3);
  std::vector<uint32_t> indices(corners);
  for (uint32_t i = 0; i < corners; ++i) indices[i] = i;
  // Three zeros per corner is enough for every attribute stream passed below, whatever its
  // component count.
  const std::vector<float> zeros(corners * 3, 0.0f);
  // All three index streams are the same list 0..corners-1, so each corner maps to itself.
  const uint32_t* streams[3] = {indices.data(), indices.data(), indices.data()};
  const uint32_t counts[3] = {corners, corners, corners};
  IRenderer::IMesh* mesh = nullptr;
  HRESULT hr = E_FAIL;
  switch (layout) {
    case 0:
      hr = renderer->CreateMeshPure(streams, counts, corners, positions.data(), 0, &mesh);
      break;
    case 1:
      hr = renderer->CreateMeshTextured_1VB(streams, counts, corners, positions.data(), 0, zeros.data(), 2, &mesh);
      break;
    case 2:
      hr = renderer->CreateMeshTexNormal(streams, counts, corners, positions.data(), 0, zeros.data(), 1, zeros.data(),
                                         2, &mesh);
      break;
    // Any layout above 2 takes this branch, not only 3.
    default:
      hr = renderer->CreateMeshTexTBN(streams, counts, corners, positions.data(), 0, zeros.data(), 0, zeros.data(), 0,
                                      zeros.data(), 1, zeros.data(), 2, &mesh);
      break;
  }
  // EXPECT, not ASSERT, so a failed creation returns a null mesh and the caller carries on.
  EXPECT_EQ(hr, S_OK);
  return mesh;
}

namespace {

// One object of every scene class, made by `renderer` from one mesh and one empty image, and
// released in reverse order of creation.
struct AllObjects {
  // The mesh and the image come first because the instances below are made from them. A failed
  // creation leaves its member null, which the destructor skips.
  explicit AllObjects(IRenderer* renderer) {
    mesh = MakeMeshOf(renderer, 1, kTriangle);
    EXPECT_EQ(renderer->CreateVectorImage(0, nullptr, &image), S_OK);
    EXPECT_EQ(renderer->CreateScene(&scene), S_OK);
    EXPECT_EQ(renderer->CreateInstance(mesh, &instance), S_OK);
    EXPECT_EQ(renderer->CreateSimpleSkyInstance(mesh, &sky), S_OK);
    EXPECT_EQ(renderer->CreateVectorImageInstance3D(image, &v3), S_OK);
    EXPECT_EQ(renderer->CreateVectorImageInstance2D(image, &v2), S_OK);
    EXPECT_EQ(renderer->CreateLightSource(&light), S_OK);
    EXPECT_EQ(renderer->CreateCullTreeNode(&node), S_OK);
    EXPECT_EQ(renderer->CreateSimpleSkyBox(&box), S_OK);
  }
  // Copying is deleted because two copies would release every object twice.
  AllObjects(const AllObjects&) = delete;
  ~AllObjects() {
    // The reverse of creation order, so containers and instances go before the mesh and image they
    // were made from.
    IUnknown* all[] = {box, node, light, v2, v3, sky, instance, scene, image, mesh};
    for (IUnknown* o : all)
      if (o) o->Release();
  }
  // The scene objects proper, without the mesh and the image.
  std::vector<IUnknown*> Objects() const { return {scene, instance, sky, v3, v2, light, node, box}; }

  // The structured bindings in both checks name these members in declaration order. Reordering the
  // fields would silently rebind the names.
  IRenderer::IMesh* mesh = nullptr;
  IRenderer::IVectorImage* image = nullptr;
  IRenderer::IScene* scene = nullptr;
  IRenderer::IInstance* instance = nullptr;
  IRenderer::ISimpleSkyInstance* sky = nullptr;
  IRenderer::IVectorImageInstance3D* v3 = nullptr;
  IRenderer::IVectorImageInstance2D* v2 = nullptr;
  IRenderer::ILightSource* light = nullptr;
  IRenderer::ICullTreeNode* node = nullptr;
  IRenderer::ISimpleSkyBox* box = nullptr;
};

}  // namespace

void CheckDefaultsOfEveryObject(IRenderer* renderer, IKvrRendererTestHooks* hooks, const CaptureLogger& log) {
  auto Read = [&](IUnknown* object) {
    KvrSceneObjectValues values = {};
    EXPECT_EQ(hooks->ReadSceneObject(object, &values), S_OK);
    return values;
  };
  AllObjects all(renderer);
  auto& [mesh, image, scene, instance, sky, v3, v2, light, node, box] = all;
  // A fresh scene object is held only by its creator, so each count must be exactly one. The mesh
  // and image are left out because the instances hold references to them.
  for (IUnknown* o : all.Objects()) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(RefCount(o), 1u);
  }

  KvrSceneObjectValues s = Read(scene);
  EXPECT_EQ(s.kind, 1u);
  EXPECT_TRUE(IsIdentity(s.view) && IsIdentity(s.inverseView) && IsIdentity(s.projection) &&
              IsIdentity(s.inverseProjection));
  EXPECT_EQ(s.rebuild, 1);
  EXPECT_EQ(s.shadowBoundsValid, 0);
  EXPECT_EQ(s.counts[0] + s.counts[1] + s.counts[2] + s.counts[3], 0u);
  EXPECT_EQ(s.skyBox, nullptr);
  EXPECT_EQ(s.cullTreeRoot, nullptr);

  for (IUnknown* o : std::initializer_list<IUnknown*>{instance, sky}) {
    KvrSceneObjectValues i = Read(o);
    EXPECT_TRUE(IsIdentity(i.world));
    EXPECT_EQ(i.visible, 1);
    EXPECT_EQ(i.culling, 0);
    EXPECT_EQ(i.fillMode, uint32_t(D3DFILL_SOLID));
    EXPECT_EQ(i.cullMode, uint32_t(D3DCULL_NONE));
    EXPECT_EQ(i.mesh, mesh);
    EXPECT_EQ(i.material, nullptr);
    EXPECT_EQ(i.castShadow, 0);
    EXPECT_EQ(i.texture, nullptr);
    // The triangle's box, computed at creation.
    EXPECT_EQ(i.boxValid, 1);
    EXPECT_EQ(i.boxMax[0], 1.0f);
    EXPECT_EQ(i.boxMax[1], 1.0f);
  }
  EXPECT_EQ(Read(instance).kind, 2u);
  EXPECT_EQ(Read(sky).kind, 3u);

  KvrSceneObjectValues i3 = Read(v3), i2 = Read(v2);
  EXPECT_EQ(i3.kind, 4u);
  EXPECT_TRUE(IsIdentity(i3.world));
  EXPECT_EQ(i2.kind, 5u);
  for (const KvrSceneObjectValues& v : {i3, i2}) {
    EXPECT_EQ(v.visible, 1);
    EXPECT_EQ(v.culling, 0);
    EXPECT_EQ(v.image, image);
  }
  EXPECT_EQ(i2.position2D[0], 0.0f);
  EXPECT_EQ(i2.position2D[1], 0.0f);
  EXPECT_EQ(i2.size2D, 1.0f);

  KvrSceneObjectValues l = Read(light);
  EXPECT_EQ(l.kind, 6u);
  EXPECT_EQ(l.lightType, uint32_t(LIGHT_TYPE_POINT));
  EXPECT_EQ(l.enabled, 1);
  EXPECT_EQ(l.castShadow, 0);
  // The default range is positive infinity: the light is unlimited rather than reaching nothing.
  EXPECT_TRUE(std::isinf(l.range) && l.range > 0);
  const float zero[3] = {0, 0, 0}, forward[3] = {0, 0, 1};
  // The 12 bytes are three floats compared bit for bit, so a negative zero would not count as
  // zero.
  EXPECT_EQ(std::memcmp(l.lightPosition, zero, 12), 0);
  EXPECT_EQ(std::memcmp(l.direction, forward, 12), 0);
  EXPECT_EQ(std::memcmp(l.attenuation, zero, 12), 0);
  EXPECT_EQ(std::memcmp(l.diffuse, zero, 12), 0);
  EXPECT_EQ(std::memcmp(l.specular, zero, 12), 0);

  KvrSceneObjectValues n = Read(node);
  EXPECT_EQ(n.kind, 7u);
  EXPECT_EQ(n.boxValid, 0);
  EXPECT_EQ(n.counts[0], 0u);
  EXPECT_EQ(Read(box).kind, 8u);
  EXPECT_EQ(Read(box).counts[0], 0u);
  EXPECT_TRUE(log.lines.empty());
}

void CheckQueryInterfaceOfEveryClass(IRenderer* renderer, const CaptureLogger& log) {
  AllObjects all(renderer);
  auto& [mesh, image, scene, instance, sky, v3, v2, light, node, box] = all;
  (void)mesh, (void)image;
  IUnknown* handle = nullptr;
  // AddLight returns a membership handle, which is checked as the last row and released at the
  // end.
  ASSERT_EQ(scene->AddLight(light, &handle), S_OK);

  // Each id with the interface it hands out: with virtual bases an interface pointer is not an
  // IUnknown pointer, so the answer is read as its own type.
  struct Id {
    const IID* iid;
    IUnknown* (*unknown)(void*);
  };
// The lambda captures nothing, so it converts to the plain function pointer the field holds.
#define KVR_ID(iid, Interface) \
  Id { &iid, [](void* p) -> IUnknown* { return static_cast<IUnknown*>(static_cast<Interface*>(p)); } }
  const Id ids[] = {KVR_ID(IID_IUnknown, IUnknown),
                    KVR_ID(IID_IRenderer_IScene, IRenderer::IScene),
                    KVR_ID(IID_IRenderer_IInstanceTransform, IRenderer::IInstanceTransform),
                    KVR_ID(IID_IRenderer_IInstanceVisible, IRenderer::IInstanceVisible),
                    KVR_ID(IID_IRenderer_IInstanceCulling, IRenderer::IInstanceCulling),
                    KVR_ID(IID_IRenderer_IInstanceFill, IRenderer::IInstanceFill),
                    KVR_ID(IID_IRenderer_IInstanceFaceCull, IRenderer::IInstanceFaceCull),
                    KVR_ID(IID_IRenderer_IInstanceBase, IRenderer::IInstanceBase),
                    KVR_ID(IID_IRenderer_IInstance, IRenderer::IInstance),
                    KVR_ID(IID_IRenderer_ISimpleSkyInstance, IRenderer::ISimpleSkyInstance),
                    KVR_ID(IID_IRenderer_IVectorImageInstance3D, IRenderer::IVectorImageInstance3D),
                    KVR_ID(IID_IRenderer_IVectorImageInstance2D, IRenderer::IVectorImageInstance2D),
                    KVR_ID(IID_IRenderer_ILightSource, IRenderer::ILightSource),
                    KVR_ID(IID_IRenderer_ICullTreeNode, IRenderer::ICullTreeNode),
                    KVR_ID(IID_IRenderer_ISimpleSkyBox, IRenderer::ISimpleSkyBox),
                    KVR_ID(IID_IRenderer_IMesh, IRenderer::IMesh)};
#undef KVR_ID
  // One row per object: the ids it answers, by index into `ids`.
  struct Row {
    const char* name;
    IUnknown* object;
    std::vector<int> answers;
  };
  // The numbers are indices into ids. For example, the 2D vector image instance lacks index 2, the
  // transform interface, which the 3D instance answers.
  const Row rows[] = {
      {"scene", scene, {0, 1}},
      {"instance", instance, {0, 2, 3, 4, 5, 6, 7, 8}},
      {"sky instance", sky, {0, 2, 3, 4, 5, 6, 7, 9}},
      {"3D vector image instance", v3, {0, 2, 3, 4, 10}},
      {"2D vector image instance", v2, {0, 3, 4, 11}},
      {"light", light, {0, 12}},
      {"cull tree node", node, {0, 13}},
      {"sky box", box, {0, 14}},
      {"membership handle", handle, {0}},
  };
  for (const Row& row : rows) {
    IUnknown* identity = nullptr;
    // This identity pointer adds a reference of its own, so the count is measured after it and
    // released at the end of the row.
    ASSERT_EQ(row.object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    const ULONG count = RefCount(row.object);
    for (int i = 0; i < int(std::size(ids)); ++i) {
      const bool answers = std::find(row.answers.begin(), row.answers.end(), i) != row.answers.end();
      // The output is preset to a non-null value, so a refusal that leaves it untouched fails the
      // null check below.
      void* out = reinterpret_cast<void*>(1);
      EXPECT_EQ(row.object->QueryInterface(*ids[i].iid, &out), answers ? S_OK : E_NOINTERFACE)
          << row.name << " id " << i;
      if (!answers) {
        EXPECT_EQ(out, nullptr) << row.name << " id " << i;
        continue;
      }
      ASSERT_NE(out, nullptr);
      IUnknown* answer = ids[i].unknown(out);
      // Every interface an object hands out must lead back to the same IUnknown pointer as the
      // identity query.
      EXPECT_EQ(answer, identity) << row.name << " id " << i;
      // This Release balances the reference the successful query added; the count check after the
      // loop proves no reference was gained or lost.
      answer->Release();
    }
    EXPECT_EQ(RefCount(row.object), count) << row.name;
    identity->Release();
  }
  // The handle is released only after its own row has been checked, and before AllObjects releases
  // the light and the scene.
  handle->Release();
  EXPECT_TRUE(log.lines.empty());
}

