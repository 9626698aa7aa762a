// Scene objects on the recording backend: defaults, QueryInterface of every class against every
// id, the option setters, membership handles and the rebuild flag, lifetimes through handles,
// the mesh box of each layout, the camera, and null and foreign pointers.
#include <cmath>
#include <cstring>
#include <functional>

#include <d3dx9.h>
#include <dxerr.h>
#include <kvr_d3d9_host.h>

#include "recording_renderer.h"

namespace {

using SceneObjects = RecordingRenderer;

// Releases the held interfaces at the end of a test, in reverse order.
struct Holder {
  // Holds the interfaces in the order they were registered, so the destructor can release the last
  // one first; an object made from an earlier one, such as an instance made from a mesh, goes
  // before it.
  std::vector<IUnknown*> held;
  template <typename T>
  T* operator()(T* object) {
    // Null is skipped so that a failed creation can be passed straight in. The holder takes over
    // the caller's reference and adds none. The object is returned so the call can wrap an
    // expression, as in hold(MakeMesh(...)).
    if (object) held.push_back(object);
    return object;
  }
  ~Holder() {
    for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->Release();
  }
};

// A mesh interface that no renderer made.
class ForeignMesh : public IRenderer::IMesh {
 public:
  // Refuses every id, IID_IUnknown included, and clears the out pointer. The tests expect the
  // renderer to answer such an object with E_INVALIDARG from CreateInstance and E_FAIL from
  // ComputeMeshBox.
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Fixed counts: the object lives on the test's stack, so no number of Release calls frees it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};

// Three vertices of three floats each, (0,0,0), (1,0,0) and (0,1,0). Their box runs from (0,0,0)
// to (1,1,0), which is what the default test reads back through boxMax.
const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// Treats m as a 4x4 matrix in 16 consecutive floats. The diagonal sits at indices 0, 5, 10 and 15,
// exactly the i with i % 5 == 0. The comparison is exact, with no tolerance.
bool IsIdentity(const float (&m)[16]) {
  for (int i = 0; i < 16; ++i)
    if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return false;
  return true;
}

// One object of every scene class, made by `renderer` from one mesh and one empty image, and
// released in reverse order of creation.
struct AllObjects {
  // A failed creation leaves its pointer null and only records a test failure. The destructor
  // skips null pointers, so a partly built set still cleans up. The mesh uses layout 1; the image
  // is made from a zero count and no data.
  explicit AllObjects(IRenderer* renderer) {
    mesh = RecordingRenderer::MakeMesh(1, kTriangle);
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
  // The destructor releases every pointer, so a copy would release each object twice.
  AllObjects(const AllObjects&) = delete;
  // The array lists the objects in reverse creation order, so containers and instances go before
  // the mesh and the image they were made from.
  ~AllObjects() {
    IUnknown* all[] = {box, node, light, v2, v3, sky, instance, scene, image, mesh};
    for (IUnknown* o : all)
      if (o) o->Release();
  }
  // The scene objects proper, without the mesh and the image.
  std::vector<IUnknown*> Objects() const { return {scene, instance, sky, v3, v2, light, node, box}; }

  // Each pointer owns the one reference its creation call returned.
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

TEST_F(SceneObjects, DefaultsOfEveryObject) {
  AllObjects all(renderer);
  // The binding follows the declaration order of the members, mesh first and box last, so the
  // names must stay in that order.
  auto& [mesh, image, scene, instance, sky, v3, v2, light, node, box] = all;
  for (IUnknown* o : all.Objects()) {
    ASSERT_NE(o, nullptr);
    // Each object starts with exactly the creator's reference. The mesh and the image are left out
    // of Objects() because the instances made from them add references.
    EXPECT_EQ(RefCount(o), 1u);
  }

  // Read returns a snapshot of the object's internal values. kind identifies the class: the checks
  // below expect 1 for the scene and up to 8 for the sky box.
  KvrSceneObjectValues s = Read(scene);
  EXPECT_EQ(s.kind, 1u);
  EXPECT_TRUE(IsIdentity(s.view) && IsIdentity(s.inverseView) && IsIdentity(s.projection) &&
              IsIdentity(s.inverseProjection));
  // A new scene starts flagged for rebuild. Later tests show RenderScene clearing the flag.
  EXPECT_EQ(s.rebuild, 1);
  EXPECT_EQ(s.shadowBoundsValid, 0);
  // The four lists are indexed as in RebuildFlagAndMembership: 0 instances, 1 lights, 2 3D vector
  // image instances and 3 2D vector image instances.
  EXPECT_EQ(s.counts[0] + s.counts[1] + s.counts[2] + s.counts[3], 0u);
  EXPECT_EQ(s.skyBox, nullptr);
  EXPECT_EQ(s.cullTreeRoot, nullptr);

  // The instance and the sky instance were both made from the triangle mesh, so they share every
  // default except kind.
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
    // The maxima of x and y come from the vertices (1,0,0) and (0,1,0) of kTriangle.
    EXPECT_EQ(i.boxMax[0], 1.0f);
    EXPECT_EQ(i.boxMax[1], 1.0f);
  }
  // The kind values are what set the two otherwise identical records apart.
  EXPECT_EQ(Read(instance).kind, 2u);
  EXPECT_EQ(Read(sky).kind, 3u);

  // Only the 3D instance has a world matrix; only the 2D instance has a position and a size.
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

  // The light defaults to a point light that is enabled, casts no shadow and has infinite range.
  KvrSceneObjectValues l = Read(light);
  EXPECT_EQ(l.kind, 6u);
  EXPECT_EQ(l.lightType, uint32_t(LIGHT_TYPE_POINT));
  EXPECT_EQ(l.enabled, 1);
  EXPECT_EQ(l.castShadow, 0);
  EXPECT_TRUE(std::isinf(l.range) && l.range > 0);
  const float zero[3] = {0, 0, 0}, forward[3] = {0, 0, 1};
  // memcmp over 12 bytes compares three floats bit for bit, so a stored -0.0f would not match zero
  // here.
  EXPECT_EQ(std::memcmp(l.lightPosition, zero, 12), 0);
  EXPECT_EQ(std::memcmp(l.direction, forward, 12), 0);
  EXPECT_EQ(std::memcmp(l.attenuation, zero, 12), 0);
  EXPECT_EQ(std::memcmp(l.diffuse, zero, 12), 0);
  EXPECT_EQ(std::memcmp(l.specular, zero, 12), 0);

  // A cull tree node has no box until SetBoundingBox is called. counts[0] counts its children, and
  // for the sky box it counts sky instances.
  KvrSceneObjectValues n = Read(node);
  EXPECT_EQ(n.kind, 7u);
  EXPECT_EQ(n.boxValid, 0);
  EXPECT_EQ(n.counts[0], 0u);
  EXPECT_EQ(Read(box).kind, 8u);
  EXPECT_EQ(Read(box).counts[0], 0u);
  // Creating and reading every kind of object writes nothing to the log.
  EXPECT_TRUE(log.lines.empty());
}

// Every class against every id: the answer, and the one IUnknown of the object.
TEST_F(SceneObjects, QueryInterfaceOfEveryClass) {
  AllObjects all(renderer);
  auto& [mesh, image, scene, instance, sky, v3, v2, light, node, box] = all;
  (void)mesh, (void)image;
  IUnknown* handle = nullptr;
  // The membership handle is added as the last row, so the handles the scene hands out are checked
  // against every id too.
  ASSERT_EQ(scene->AddLight(light, &handle), S_OK);

  // Each id with the interface it hands out: with virtual bases an interface pointer is not an
  // IUnknown pointer, so the answer is read as its own type.
  struct Id {
    // iid is the id to ask for; unknown turns the answer back into an IUnknown pointer, applying
    // whatever base adjustment the answer's real type needs.
    const IID* iid;
    IUnknown* (*unknown)(void*);
  };
// The void pointer is first read as the interface it really points to, and only then converted up
// to IUnknown. Casting the void pointer straight to IUnknown would skip the adjustment.
#define KVR_ID(iid, Interface) \
  Id { &iid, [](void* p) -> IUnknown* { return static_cast<IUnknown*>(static_cast<Interface*>(p)); } }
  // Rows refer to these ids by their index, 0 to 15, so the order of entries must not change. No
  // row answers 15, the mesh id.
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
  // Each list holds the indices of the ids the object answers. For example, the instance answers 0
  // and 2 to 8, while the sky instance has 9 in place of 8. The 2D image instance lacks transform
  // (2), fill (5) and face cull (6).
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
    // The IUnknown answer is the object's identity; every other successful answer must convert
    // back to this same pointer.
    ASSERT_EQ(row.object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // The count is taken after the identity reference was added. Each successful call below must
    // therefore be balanced by the Release that follows it.
    const ULONG count = RefCount(row.object);
    for (int i = 0; i < int(std::size(ids)); ++i) {
      const bool answers = std::find(row.answers.begin(), row.answers.end(), i) != row.answers.end();
      // The out pointer is preset to a non-null value, so a refusing QueryInterface that leaves
      // out untouched fails the check at 219.
      void* out = reinterpret_cast<void*>(1);
      EXPECT_EQ(row.object->QueryInterface(*ids[i].iid, &out), answers ? S_OK : E_NOINTERFACE)
          << row.name << " id " << i;
      if (!answers) {
        EXPECT_EQ(out, nullptr) << row.name << " id " << i;
        continue;
      }
      ASSERT_NE(out, nullptr);
      // The answer is converted back to IUnknown through its own type and compared with the
      // identity, as COM identity requires.
      IUnknown* answer = ids[i].unknown(out);
      EXPECT_EQ(answer, identity) << row.name << " id " << i;
      answer->Release();
    }
    // An unchanged count shows that each successful QueryInterface added exactly one reference and
    // no refusal added any.
    EXPECT_EQ(RefCount(row.object), count) << row.name;
    identity->Release();
  }
  // The handle is released only after every row, because the last row uses it.
  handle->Release();
  EXPECT_TRUE(log.lines.empty());
}

// The option setters through the interfaces a client reaches them by.
TEST_F(SceneObjects, OptionSetters) {
  Holder hold;
  IRenderer::IInstance* instance = nullptr;
  // The mesh is registered before the instance because arguments are evaluated first, so the
  // holder releases the instance before the mesh.
  ASSERT_EQ(renderer->CreateInstance(hold(MakeMesh(1, kTriangle)), &instance), S_OK);
  hold(instance);

  // Four rows of three floats. SetTransform widens each row to four, with 0 in the last column and
  // 1 for the fourth row; for example, {10, 11, 12} becomes {10, 11, 12, 1}.
  const float world[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  EXPECT_EQ(instance->SetTransform(world), S_OK);
  const float expected[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 1};
  EXPECT_EQ(std::memcmp(Read(instance).world, expected, sizeof expected), 0);
  EXPECT_EQ(instance->SetVisible(false), S_OK);
  EXPECT_EQ(instance->SetCulling(true), S_OK);
  EXPECT_EQ(instance->SetCastShadow(true), S_OK);
  KvrSceneObjectValues v = Read(instance);
  EXPECT_EQ(v.visible, 0);
  EXPECT_EQ(v.culling, 1);
  EXPECT_EQ(v.castShadow, 1);

  // Only the low byte of the argument counts: 0x100 is solid, 0x101 wireframe.
  // The call is made through the interface's table slot with a 32-bit argument, as a client
  // compiled elsewhere may pass it (a virtual member pointer holds 1 + the slot's byte offset).
  using Setter = HRESULT (*)(IRenderer::IInstanceFill*, uint32_t);
  // The implicit conversion makes fill point at the IInstanceFill part of the instance, so the
  // table read below is that interface's table.
  IRenderer::IInstanceFill* fill = instance;
  auto member = &IRenderer::IInstanceFill::SetWireframe;
  // The member pointer is copied into two words. The static_assert stops the build if its size
  // differs. The first word holds the slot value described above.
  ptrdiff_t slot[2];
  static_assert(sizeof member == sizeof slot);
  std::memcpy(slot, &member, sizeof slot);
  // An odd first word marks the member pointer as virtual; subtracting 1 then gives the byte
  // offset into the table.
  ASSERT_EQ(slot[0] & 1, 1);
  // The first word of the object is its table pointer. Adding the slot offset and reading there
  // gives the function, which is then called with fill as its first argument in place of this.
  Setter setWireframe = *reinterpret_cast<Setter*>(*reinterpret_cast<char**>(fill) + slot[0] - 1);
  // Each case changes the mode from the one before it, starting from solid, so a setter that
  // ignored its argument would fail. 0x100 is non-zero yet gives solid, which shows that only the
  // low byte is read.
  for (auto [argument, mode] : {std::pair{0x101u, D3DFILL_WIREFRAME}, {0x100u, D3DFILL_SOLID}, {1u, D3DFILL_WIREFRAME}}) {
    EXPECT_EQ(setWireframe(fill, argument), S_OK);
    EXPECT_EQ(Read(instance).fillMode, uint32_t(mode)) << argument;
  }

  // 0 none, 1 clockwise, 2 counter-clockwise; anything else keeps the mode.
  for (auto [argument, mode] : {std::pair{1, D3DCULL_CW}, {3, D3DCULL_CW}, {-1, D3DCULL_CW}, {2, D3DCULL_CCW},
                                {0, D3DCULL_NONE}}) {
    // The invalid values 3 and -1 come right after 1, so "keeps the mode" is checked as staying
    // clockwise. The final 0 then shows the mode can still return to none.
    EXPECT_EQ(instance->SetFaceCull(argument), S_OK);
    EXPECT_EQ(Read(instance).cullMode, uint32_t(mode)) << argument;
  }

  // The material is any object, held counted; setting the same one again keeps it.
  IRenderer::IStandardMaterial* material = nullptr;
  // The holder owns the creator's reference; the instance's reference is the second one counted
  // below.
  ASSERT_EQ(renderer->CreateStandardMaterial(&material), S_OK);
  hold(material);
  EXPECT_EQ(instance->SetMaterial(material), S_OK);
  EXPECT_EQ(instance->SetMaterial(material), S_OK);
  // A count of 2 after two identical SetMaterial calls shows the instance keeps a single reference
  // to the same material.
  EXPECT_EQ(RefCount(material), 2u);
  EXPECT_EQ(instance->SetMaterial(nullptr), S_OK);
  // Setting null releases the instance's reference and clears the stored material.
  EXPECT_EQ(RefCount(material), 1u);
  EXPECT_EQ(Read(instance).material, nullptr);
}

TEST_F(SceneObjects, LightSetters) {
  IRenderer::ILightSource* light = nullptr;
  ASSERT_EQ(renderer->CreateLightSource(&light), S_OK);
  const float direction[3] = {0, 3, 4}, zero[3] = {0, 0, 0}, position[3] = {1, 2, 3}, rgb[3] = {0.5f, 0.25f, 2};
  // (0, 3, 4) has length 5, so it is stored normalized as (0, 0.6, 0.8).
  EXPECT_EQ(light->SetDirection(direction), S_OK);
  KvrSceneObjectValues v = Read(light);
  EXPECT_NEAR(v.direction[0], 0.0f, 1e-7);
  EXPECT_NEAR(v.direction[1], 0.6f, 1e-7);
  EXPECT_NEAR(v.direction[2], 0.8f, 1e-7);
  // A zero direction is stored as zero rather than divided by its zero length.
  EXPECT_EQ(light->SetDirection(zero), S_OK);
  EXPECT_EQ(std::memcmp(Read(light).direction, zero, 12), 0);
  // 7 is outside the named light types; it is stored as given.
  EXPECT_EQ(light->SetType(LightType(7)), S_OK);
  EXPECT_EQ(light->SetPosition(position), S_OK);
  EXPECT_EQ(light->SetRange(5), S_OK);
  // The three attenuation setters fill attenuation[0], [1] and [2] in the order constant, linear,
  // quadratic, which the check at 314 confirms.
  EXPECT_EQ(light->SetConstantAttenuation(1), S_OK);
  EXPECT_EQ(light->SetLinearAttenuation(2), S_OK);
  EXPECT_EQ(light->SetQuadraticAttenuation(3), S_OK);
  EXPECT_EQ(light->SetDiffuse(rgb), S_OK);
  // Any three floats serve; the position array is reused here and compared as the specular colour.
  EXPECT_EQ(light->SetSpecular(position), S_OK);
  EXPECT_EQ(light->SetEnabled(false), S_OK);
  EXPECT_EQ(light->SetCastShadow(true), S_OK);
  v = Read(light);
  EXPECT_EQ(v.lightType, 7u);
  EXPECT_EQ(std::memcmp(v.lightPosition, position, 12), 0);
  EXPECT_EQ(v.range, 5.0f);
  const float attenuation[3] = {1, 2, 3};
  EXPECT_EQ(std::memcmp(v.attenuation, attenuation, 12), 0);
  EXPECT_EQ(std::memcmp(v.diffuse, rgb, 12), 0);
  EXPECT_EQ(std::memcmp(v.specular, position, 12), 0);
  EXPECT_EQ(v.enabled, 0);
  EXPECT_EQ(v.castShadow, 1);
  // Zero shows the light was never added anywhere and that none of its setters kept an extra
  // reference.
  EXPECT_EQ(light->Release(), 0u);
}

TEST_F(SceneObjects, VectorImageInstanceSetters) {
  Holder hold;
  IRenderer::IVectorImage* image = nullptr;
  ASSERT_EQ(renderer->CreateVectorImage(0, nullptr, &image), S_OK);
  IRenderer::IVectorImageInstance2D* v2 = nullptr;
  IRenderer::IVectorImageInstance3D* v3 = nullptr;
  ASSERT_EQ(renderer->CreateVectorImageInstance2D(image, &v2), S_OK);
  ASSERT_EQ(renderer->CreateVectorImageInstance3D(image, &v3), S_OK);
  // The instances keep the image alive after the creator's reference goes.
  EXPECT_EQ(image->Release(), 2u);
  hold(v2), hold(v3);
  EXPECT_EQ(v2->SetPosition(10, 20), S_OK);
  EXPECT_EQ(v2->SetSize(3), S_OK);
  EXPECT_EQ(v2->SetVisible(false), S_OK);
  EXPECT_EQ(v2->SetCulling(true), S_OK);
  KvrSceneObjectValues v = Read(v2);
  EXPECT_EQ(v.position2D[0], 10.0f);
  EXPECT_EQ(v.position2D[1], 20.0f);
  EXPECT_EQ(v.size2D, 3.0f);
  EXPECT_EQ(v.visible, 0);
  EXPECT_EQ(v.culling, 1);
  // An upper 3x3 block of 2s scales; the fourth row (5, 6, 7) translates.
  const float world[12] = {2, 0, 0, 0, 2, 0, 0, 0, 2, 5, 6, 7};
  EXPECT_EQ(v3->SetTransform(world), S_OK);
  EXPECT_EQ(Read(v3).world[0], 2.0f);
  // In the stored 4x4 matrix the translation sits at indices 12 to 14, so index 13 is the y
  // translation, 6.
  EXPECT_EQ(Read(v3).world[13], 6.0f);
  // A null image makes no instance and is no failure.
  IRenderer::IVectorImageInstance2D* none2 = reinterpret_cast<IRenderer::IVectorImageInstance2D*>(1);
  // Both out pointers are preset to non-null, so the checks below show they were written as null.
  IRenderer::IVectorImageInstance3D* none3 = reinterpret_cast<IRenderer::IVectorImageInstance3D*>(1);
  EXPECT_EQ(renderer->CreateVectorImageInstance2D(nullptr, &none2), S_OK);
  EXPECT_EQ(renderer->CreateVectorImageInstance3D(nullptr, &none3), S_OK);
  EXPECT_EQ(none2, nullptr);
  EXPECT_EQ(none3, nullptr);
}

// Instances and lights set the rebuild flag when added and when their handle goes; vector image
// instances never do; setting options never does.
TEST_F(SceneObjects, RebuildFlagAndMembership) {
  Holder hold;
  IRenderer::IScene* scene = nullptr;
  ASSERT_EQ(renderer->CreateScene(&scene), S_OK);
  hold(scene);
  // Layout 0 is used here, while the other tests use layout 1. The mesh is held before the
  // instance made from it.
  IRenderer::IMesh* mesh = hold(MakeMesh(0, kTriangle));
  IRenderer::IVectorImage* image = nullptr;
  // These creations are not checked, but every pointer goes through the holder, which skips nulls.
  renderer->CreateVectorImage(0, nullptr, &image);
  hold(image);
  IRenderer::IInstance* instance = nullptr;
  IRenderer::ILightSource* light = nullptr;
  IRenderer::IVectorImageInstance3D* v3 = nullptr;
  IRenderer::IVectorImageInstance2D* v2 = nullptr;
  renderer->CreateInstance(mesh, &instance);
  renderer->CreateLightSource(&light);
  renderer->CreateVectorImageInstance3D(image, &v3);
  renderer->CreateVectorImageInstance2D(image, &v2);
  hold(instance), hold(light), hold(v3), hold(v2);

  // RenderScene clears the flag (the rebuild of an empty scene succeeds).
  auto clear = [&] {
    // An empty scene renders successfully and leaves the flag at 0, so each step starts from a
    // cleared flag.
    ASSERT_EQ(renderer->RenderScene(scene), S_OK);
    ASSERT_EQ(Read(scene).rebuild, 0);
  };
  // list is the index into counts that the item's membership lands in; rebuilds is the flag value
  // expected after adding and after releasing.
  struct Step {
    const char* name;
    std::function<IUnknown*()> add;
    int list;
    bool rebuilds;
  };
  // The lists run 0 instances, 1 lights, 2 3D vector images and 3 2D vector images. Only the first
  // two set the flag.
  const Step steps[] = {
      {"instance", [&] { IUnknown* h = nullptr; EXPECT_EQ(scene->AddInstance(instance, &h), S_OK); return h; }, 0, true},
      {"light", [&] { IUnknown* h = nullptr; EXPECT_EQ(scene->AddLight(light, &h), S_OK); return h; }, 1, true},
      {"3D vector image", [&] { IUnknown* h = nullptr; EXPECT_EQ(scene->AddVectorImageInstance3D(v3, &h), S_OK); return h; }, 2, false},
      {"2D vector image", [&] { IUnknown* h = nullptr; EXPECT_EQ(scene->AddVectorImageInstance2D(v2, &h), S_OK); return h; }, 3, false},
  };
  // The flag is cleared before every step, so a flag set by one step is never read by the next.
  for (const Step& step : steps) {
    clear();
    // The same item is added twice. The two distinct handles and a count of 2 show that duplicates
    // are separate memberships.
    IUnknown* first = step.add();
    IUnknown* second = step.add();
    ASSERT_TRUE(first && second) << step.name;
    EXPECT_NE(first, second);
    KvrSceneObjectValues v = Read(scene);
    EXPECT_EQ(v.rebuild, step.rebuilds) << step.name;
    EXPECT_EQ(v.counts[step.list], 2u) << step.name;
    // Clearing before the release means the flag read at 407 can only have been set by the release
    // itself.
    clear();
    // One handle's release leaves the other membership.
    EXPECT_EQ(first->Release(), 0u);
    v = Read(scene);
    EXPECT_EQ(v.rebuild, step.rebuilds) << step.name;
    EXPECT_EQ(v.counts[step.list], 1u) << step.name;
    clear();
    // Releasing the last handle empties the list and, for instances and lights, sets the flag
    // again.
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(Read(scene).counts[step.list], 0u) << step.name;
    EXPECT_EQ(Read(scene).rebuild, step.rebuilds) << step.name;
  }
  // With every membership gone, the flag is cleared once more so the option setters below start
  // from 0.
  clear();
  const float position[3] = {1, 1, 1};
  // Visibility, shadow casting, position and enabled state all change here without setting the
  // rebuild flag.
  instance->SetVisible(false);
  instance->SetCastShadow(true);
  light->SetPosition(position);
  light->SetEnabled(false);
  EXPECT_EQ(Read(scene).rebuild, 0);
  // Every item is back to its creator's reference alone.
  for (IUnknown* o : std::initializer_list<IUnknown*>{instance, light, v3, v2}) EXPECT_EQ(RefCount(o), 1u);
  // The scene also keeps no reference beyond the holder's once its memberships are gone.
  EXPECT_EQ(RefCount(scene), 1u);
}

// A container outlives its creator's reference while a handle lives; the handle holds no other
// interface; an item outlives its creator's reference while its membership lives.
TEST_F(SceneObjects, HandlesHoldTheirContainers) {
  // The objects made below may hold the renderer. The count is compared again at the end, after
  // everything is freed.
  const ULONG rendererCount = RefCount(renderer);
  IRenderer::IMesh* mesh = MakeMesh(1, kTriangle);
  IRenderer::IScene* scene = nullptr;
  IRenderer::ISimpleSkyBox* box = nullptr;
  IRenderer::ICullTreeNode* parent = nullptr;
  IRenderer::ICullTreeNode* child = nullptr;
  IRenderer::IInstance* instance = nullptr;
  IRenderer::ISimpleSkyInstance* sky = nullptr;
  renderer->CreateScene(&scene);
  renderer->CreateSimpleSkyBox(&box);
  renderer->CreateCullTreeNode(&parent);
  renderer->CreateCullTreeNode(&child);
  renderer->CreateInstance(mesh, &instance);
  renderer->CreateSimpleSkyInstance(mesh, &sky);
  IUnknown *inScene = nullptr, *inBox = nullptr, *inNode = nullptr, *again = nullptr;
  ASSERT_EQ(scene->AddInstance(instance, &inScene), S_OK);
  ASSERT_EQ(box->AddInstance(sky, &inBox), S_OK);
  ASSERT_EQ(parent->AddChild(child, &inNode), S_OK);
  // The same child is added twice, giving two handles and two children, and so two references on
  // both the parent and the child.
  ASSERT_EQ(parent->AddChild(child, &again), S_OK);
  EXPECT_EQ(Read(parent).counts[0], 2u);
  EXPECT_EQ(Read(box).counts[0], 1u);

  // 1 is left: the scene's only remaining reference belongs to the handle inScene.
  EXPECT_EQ(scene->Release(), 1u);
  EXPECT_EQ(box->Release(), 1u);
  // The parent stays alive through its two child handles.
  EXPECT_EQ(parent->Release(), 2u);
  // The membership keeps the instance alive after the creator lets go.
  EXPECT_EQ(instance->Release(), 1u);
  EXPECT_EQ(sky->Release(), 1u);
  // The child keeps one reference per membership, so two remain.
  EXPECT_EQ(child->Release(), 2u);
  // The instance and the sky instance each hold the mesh, so 2 references remain.
  EXPECT_EQ(mesh->Release(), 2u);

  // The preset value checks that the refusal writes null. The handle answers neither its
  // container's interface nor its item's.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(inScene->QueryInterface(IID_IRenderer_IScene, &out), E_NOINTERFACE);
  EXPECT_EQ(inScene->QueryInterface(IID_IRenderer_IInstance, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);

  // Each handle owns a single reference, so every release here returns 0.
  EXPECT_EQ(again->Release(), 0u);
  EXPECT_EQ(inNode->Release(), 0u);  // the last child element, then the parent itself
  EXPECT_EQ(inBox->Release(), 0u);
  // This last handle frees the scene and, with it, the instance, which in turn lets the mesh go.
  // The sky box and the sky instance went with inBox.
  EXPECT_EQ(inScene->Release(), 0u);
  // With every object freed, no reference to the renderer is left over.
  EXPECT_EQ(RefCount(renderer), rendererCount);
}

// Reference replacement of the sky box and the cull tree root.
TEST_F(SceneObjects, SkyBoxAndCullTreeRoot) {
  Holder hold;
  IRenderer::IScene* scene = nullptr;
  IRenderer::ISimpleSkyBox* box = nullptr;
  IRenderer::ICullTreeNode* node = nullptr;
  renderer->CreateScene(&scene);
  renderer->CreateSimpleSkyBox(&box);
  renderer->CreateCullTreeNode(&node);
  hold(scene), hold(box), hold(node);
  // The second pass sets the same objects again; the counts stay at 2, so repeating the setter
  // adds no reference.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(scene->SetSkyBox(box), S_OK);
    EXPECT_EQ(scene->SetCullTreeRoot(node), S_OK);
    EXPECT_EQ(RefCount(box), 2u);
    EXPECT_EQ(RefCount(node), 2u);
  }
  KvrSceneObjectValues v = Read(scene);
  // Both are compared as IUnknown pointers because that is how the scene stores them.
  EXPECT_EQ(v.skyBox, static_cast<IUnknown*>(box));
  EXPECT_EQ(v.cullTreeRoot, static_cast<IUnknown*>(node));
  const float lo[3] = {-1, -2, -3}, hi[3] = {1, 2, 3};
  // The bounds are stored as given, and boxValid switches to 1.
  EXPECT_EQ(node->SetBoundingBox(lo, hi), S_OK);
  v = Read(node);
  EXPECT_EQ(v.boxValid, 1);
  EXPECT_EQ(std::memcmp(v.boxMin, lo, 12), 0);
  EXPECT_EQ(std::memcmp(v.boxMax, hi, 12), 0);
  // Any object may stand as the sky box; only the renderer's own is drawn.
  IRenderer::ILightSource* light = nullptr;
  renderer->CreateLightSource(&light);
  IUnknown* other = hold(static_cast<IUnknown*>(light));
  // Replacing the box releases the scene's reference to the old one, which drops back to the
  // holder's single reference.
  EXPECT_EQ(scene->SetSkyBox(other), S_OK);
  EXPECT_EQ(RefCount(box), 1u);
  // Rendering with a light in place of the sky box still succeeds.
  EXPECT_EQ(renderer->RenderScene(scene), S_OK);
  // Setting null releases the references held by the scene, leaving each object with only the
  // holder's.
  EXPECT_EQ(scene->SetSkyBox(nullptr), S_OK);
  EXPECT_EQ(scene->SetCullTreeRoot(nullptr), S_OK);
  EXPECT_EQ(RefCount(other), 1u);
  EXPECT_EQ(RefCount(node), 1u);
}

// The box of each mesh class, read at its own stride from the positions.
TEST_F(SceneObjects, MeshBoxOfEveryLayout) {
  // Three vertices. Per axis: x over -1, 4, 0.5 gives -1..4; y over 2, -5, 0.25 gives -5..2; z
  // over -3, 6, -7 gives -7..6.
  const std::vector<float> positions = {-1, 2, -3, 4, -5, 6, 0.5f, 0.25f, -7};
  for (uint32_t layout = 0; layout < 4; ++layout) {
    // Each layout builds a different mesh class from the same positions, so the box below must
    // come out the same for all four.
    IRenderer::IMesh* mesh = MakeMesh(layout, positions);
    ASSERT_NE(mesh, nullptr);
    IRenderer::IInstance* instance = nullptr;
    ASSERT_EQ(renderer->CreateInstance(mesh, &instance), S_OK) << layout;
    float lo[3], hi[3];
    EXPECT_EQ(instance->GetBoundingBox(lo, hi), S_OK);
    // The expected box matches the worked values above for every layout.
    const float expectedLo[3] = {-1, -5, -7}, expectedHi[3] = {4, 2, 6};
    EXPECT_EQ(std::memcmp(lo, expectedLo, 12), 0) << layout;
    EXPECT_EQ(std::memcmp(hi, expectedHi, 12), 0) << layout;
    instance->Release();
    mesh->Release();
  }
  EXPECT_TRUE(log.lines.empty());
}

// A mesh without a vertex buffer (no triangles) yields no box and no entry; an object of another
// class gives E_FAIL from the box routine.
TEST_F(SceneObjects, MeshBoxFailures) {
  // The mesh has no streams, no counts and no vertex data.
  IRenderer::IMesh* empty = nullptr;
  const uint32_t* streams[3] = {nullptr, nullptr, nullptr};
  renderer->CreateMeshTextured_1VB(streams, nullptr, 0, nullptr, 0, nullptr, 2, &empty);
  ASSERT_NE(empty, nullptr);
  // Whatever the mesh creation logged is dropped, so the check at 544 covers only the instance and
  // the box query.
  log.lines.clear();
  IRenderer::IInstance* instance = nullptr;
  // The failed box computation is reported as E_FAIL, yet the instance is still handed out.
  EXPECT_EQ(renderer->CreateInstance(empty, &instance), E_FAIL);
  ASSERT_NE(instance, nullptr);
  float lo[3] = {9, 9, 9}, hi[3] = {9, 9, 9};
  // The result is S_FALSE, and the 9s are overwritten with zeros, so callers never read stale
  // bounds.
  EXPECT_EQ(instance->GetBoundingBox(lo, hi), S_FALSE);
  const float zero[3] = {0, 0, 0};
  EXPECT_EQ(std::memcmp(lo, zero, 12), 0);
  EXPECT_EQ(std::memcmp(hi, zero, 12), 0);
  EXPECT_TRUE(log.lines.empty());

  ForeignMesh foreign;
  // The box routine is called directly with an object of another class. It fails quietly, logging
  // nothing.
  EXPECT_EQ(hooks->ComputeMeshBox(&foreign, lo, hi), E_FAIL);
  EXPECT_TRUE(log.lines.empty());
  instance->Release();
  empty->Release();
}

// The view's inverse reads back as the camera's placement; singular matrices store the identity.
TEST_F(SceneObjects, CameraMatrices) {
  IRenderer::IScene* scene = nullptr;
  renderer->CreateScene(&scene);
  // Identity rotation with translation (3, -4, 5) in the fourth row.
  const float translate[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 3, -4, 5};
  EXPECT_EQ(scene->SetViewMatrix(translate), S_OK);
  float inverse[12];
  EXPECT_EQ(scene->GetInverseViewMatrix(inverse), S_OK);
  // The inverse of a pure translation negates it: (-3, 4, -5).
  const float expected[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, -3, 4, -5};
  EXPECT_EQ(std::memcmp(inverse, expected, sizeof expected), 0);
  EXPECT_EQ(scene->SetViewMatrix(nullptr), S_FALSE);
  EXPECT_EQ(scene->GetInverseViewMatrix(nullptr), S_FALSE);
  EXPECT_EQ(scene->GetProjectionMatrix(nullptr), S_FALSE);
  EXPECT_EQ(Read(scene).view[12], 3.0f);

  // A zero 3x3 block has no inverse. The inverse is then stored as the identity, while the view
  // itself is still accepted.
  const float singular[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
  EXPECT_EQ(scene->SetViewMatrix(singular), S_OK);
  EXPECT_TRUE(IsIdentity(Read(scene).inverseView));
  // A width and height of 0 make the orthographic projection singular, so its stored inverse is
  // the identity too.
  EXPECT_EQ(scene->SetOrtho(0, 0, 1, 1), S_OK);
  EXPECT_TRUE(IsIdentity(Read(scene).inverseProjection));

  // Each projection setter stores its D3DX matrix and that matrix's inverse.
  const std::function<HRESULT()> setters[] = {
      [&] { return scene->SetOrthoOffCenter(-2, 3, -1, 4, 0.5f, 20); },
      [&] { return scene->SetOrtho(8, 6, 1, 10); },
      [&] { return scene->SetPerspectiveOffCenter(-1, 2, -1, 1, 0.5f, 50); },
      [&] { return scene->SetPerspective(4, 3, 1, 100); },
      [&] { return scene->SetPerspectiveFov(1.0f, 4.0f / 3.0f, 0.1f, 10); },
  };
  // The D3DX right-handed builders are called with the same arguments as each setter. The
  // projection must match bit for bit.
  D3DXMATRIX built[5];
  D3DXMatrixOrthoOffCenterRH(&built[0], -2, 3, -1, 4, 0.5f, 20);
  D3DXMatrixOrthoRH(&built[1], 8, 6, 1, 10);
  D3DXMatrixPerspectiveOffCenterRH(&built[2], -1, 2, -1, 1, 0.5f, 50);
  D3DXMatrixPerspectiveRH(&built[3], 4, 3, 1, 100);
  D3DXMatrixPerspectiveFovRH(&built[4], 1.0f, 4.0f / 3.0f, 0.1f, 10);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(setters[i](), S_OK);
    float projection[16];
    EXPECT_EQ(scene->GetProjectionMatrix(projection), S_OK);
    EXPECT_EQ(std::memcmp(projection, &built[i], sizeof projection), 0) << i;
    D3DXMATRIX product, inverse;
    // The stored inverse is taken from the snapshot, because the scene returns only the projection
    // itself.
    std::memcpy(&inverse, Read(scene).inverseProjection, sizeof inverse);
    // The product of the matrix and its stored inverse must be the identity within 1e-4 at every
    // element.
    D3DXMatrixMultiply(&product, &built[i], &inverse);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR((&product._11)[k], k % 5 == 0 ? 1.0f : 0.0f, 1e-4) << i;
  }
  // The eye is at (1, 2, 3), looking towards (1, 2, 0) with y up. The inverse view places the
  // camera, so its last row holds the eye.
  EXPECT_EQ(scene->SetViewLookAt(1, 2, 3, 1, 2, 0, 0, 1, 0), S_OK);
  EXPECT_EQ(scene->GetInverseViewMatrix(inverse), S_OK);
  EXPECT_NEAR(inverse[9], 1.0f, 1e-6);  // the eye
  EXPECT_NEAR(inverse[10], 2.0f, 1e-6);
  EXPECT_NEAR(inverse[11], 3.0f, 1e-6);
  EXPECT_EQ(scene->Release(), 0u);
}

// Null and foreign pointers: E_POINTER or E_INVALIDARG, out pointers null, no state changed and
// nothing logged.
TEST_F(SceneObjects, NullAndForeignPointers) {
  // Objects of a second renderer, on a device of its own.
  IRenderer* other = CreateSecondRenderer();
  // The second renderer runs on its own device, so its objects count as foreign to this one.
  ASSERT_NE(other, nullptr);
  Holder hold;
  // The second renderer is registered first and so is released last, after all the objects made
  // from it.
  hold(other);
  IRenderer::IMesh* mesh = hold(MakeMesh(1, kTriangle));
  IRenderer::IScene *scene = nullptr, *foreignScene = nullptr;
  IRenderer::IInstance *instance = nullptr, *foreignInstance = nullptr;
  IRenderer::ISimpleSkyInstance *sky = nullptr, *foreignSky = nullptr;
  IRenderer::ISimpleSkyBox* box = nullptr;
  IRenderer::ICullTreeNode *node = nullptr, *foreignNode = nullptr;
  IRenderer::ILightSource *light = nullptr, *foreignLight = nullptr;
  IRenderer::IVectorImage* foreignImage = nullptr;
  IRenderer::IVectorImageInstance3D* foreign3 = nullptr;
  IRenderer::IVectorImageInstance2D* foreign2 = nullptr;
  IRenderer::IMesh* foreignMesh = nullptr;
  IRenderer::ITexture2D* foreignTexture = nullptr;
  renderer->CreateScene(&scene);
  renderer->CreateInstance(mesh, &instance);
  renderer->CreateSimpleSkyInstance(mesh, &sky);
  renderer->CreateSimpleSkyBox(&box);
  renderer->CreateCullTreeNode(&node);
  renderer->CreateLightSource(&light);
  other->CreateScene(&foreignScene);
  other->CreateCullTreeNode(&foreignNode);
  other->CreateLightSource(&foreignLight);
  other->CreateVectorImage(0, nullptr, &foreignImage);
  other->CreateVectorImageInstance3D(foreignImage, &foreign3);
  other->CreateVectorImageInstance2D(foreignImage, &foreign2);
  {
    // Three one-entry streams over the triangle let the second renderer build a real mesh, and
    // from it a foreign instance and a foreign sky instance.
    const uint32_t indices[3] = {0, 1, 2};
    const uint32_t* streams[3] = {indices, indices, indices};
    const uint32_t counts[3] = {3, 3, 3};
    const float zeros[9] = {};
    other->CreateMeshTextured_1VB(streams, counts, 3, kTriangle.data(), 0, zeros, 2, &foreignMesh);
    other->CreateInstance(foreignMesh, &foreignInstance);
    other->CreateSimpleSkyInstance(foreignMesh, &foreignSky);
    uint8_t bytes[16] = {};
    const Texture2DDesc desc = {2, 2, 1, 5};
    const Texture2DLevelData level = {bytes, 8};
    other->CreateTextures(1, &desc, &level, &foreignTexture);
  }
  // Every object must exist before the cases run. All of them go to the holder, which releases
  // them in reverse, before the mesh and the second renderer.
  for (IUnknown* o : std::initializer_list<IUnknown*>{scene, instance, sky, box, node, light, foreignScene, foreignNode,
                                                      foreignLight, foreignImage, foreign3, foreign2, foreignMesh,
                                                      foreignInstance, foreignSky, foreignTexture}) {
    ASSERT_NE(o, nullptr);
    hold(o);
  }
  // An object of this renderer of the wrong class.
  ForeignMesh notOurs;
  // Viewed through IMesh, the stack object reaches CreateInstance as a mesh that no renderer made.
  IRenderer::IMesh* notAMesh = &notOurs;

  // name labels failures, call runs one rejected operation, and expected is its result.
  struct Case {
    const char* name;
    std::function<HRESULT(IUnknown**)> call;  // the out pointer it fills, if any
    HRESULT expected;
  };
  const float point[3] = {0, 0, -1};
  float pixel[2], nearPoint[3], farPoint[3], lo[3];
  // Each case must fail before touching any state. The checks after the loop show that no
  // membership, root, texture or reference survived any of them.
  const Case cases[] = {
      {"AddInstance null item", [&](IUnknown** h) { return scene->AddInstance(nullptr, h); }, E_POINTER},
      {"AddInstance null out", [&](IUnknown**) { return scene->AddInstance(instance, nullptr); }, E_POINTER},
      {"AddInstance foreign", [&](IUnknown** h) { return scene->AddInstance(foreignInstance, h); }, E_INVALIDARG},
      {"AddLight null item", [&](IUnknown** h) { return scene->AddLight(nullptr, h); }, E_POINTER},
      {"AddLight foreign", [&](IUnknown** h) { return scene->AddLight(foreignLight, h); }, E_INVALIDARG},
      {"AddVectorImageInstance3D null", [&](IUnknown** h) { return scene->AddVectorImageInstance3D(nullptr, h); },
       E_POINTER},
      {"AddVectorImageInstance3D foreign", [&](IUnknown** h) { return scene->AddVectorImageInstance3D(foreign3, h); },
       E_INVALIDARG},
      {"AddVectorImageInstance2D null", [&](IUnknown** h) { return scene->AddVectorImageInstance2D(nullptr, h); },
       E_POINTER},
      {"AddVectorImageInstance2D foreign", [&](IUnknown** h) { return scene->AddVectorImageInstance2D(foreign2, h); },
       E_INVALIDARG},
      {"SetCullTreeRoot foreign", [&](IUnknown**) { return scene->SetCullTreeRoot(foreignNode); }, E_INVALIDARG},
      {"AddChild null", [&](IUnknown** h) { return node->AddChild(nullptr, h); }, E_POINTER},
      {"AddChild foreign", [&](IUnknown** h) { return node->AddChild(foreignNode, h); }, E_INVALIDARG},
      {"AddChild null out", [&](IUnknown**) { return node->AddChild(node, nullptr); }, E_POINTER},
      {"sky AddInstance null", [&](IUnknown** h) { return box->AddInstance(nullptr, h); }, E_POINTER},
      {"sky AddInstance null out", [&](IUnknown**) { return box->AddInstance(sky, nullptr); }, E_POINTER},
      {"sky AddInstance foreign", [&](IUnknown** h) { return box->AddInstance(foreignSky, h); }, E_INVALIDARG},
      {"ProjectPoint null point", [&](IUnknown**) { return scene->ProjectPoint(nullptr, pixel); }, E_POINTER},
      {"ProjectPoint null pixel", [&](IUnknown**) { return scene->ProjectPoint(point, nullptr); }, E_POINTER},
      {"UnprojectPixel null pixel", [&](IUnknown**) { return scene->UnprojectPixel(nullptr, nearPoint, farPoint); },
       E_POINTER},
      {"UnprojectPixel null far", [&](IUnknown**) { return scene->UnprojectPixel(pixel, nearPoint, nullptr); },
       E_POINTER},
      {"GetBoundingBox null", [&](IUnknown**) { return instance->GetBoundingBox(lo, nullptr); }, E_POINTER},
      {"SetTransform null", [&](IUnknown**) { return instance->SetTransform(nullptr); }, E_POINTER},
      {"SetBoundingBox null", [&](IUnknown**) { return node->SetBoundingBox(nullptr, lo); }, E_POINTER},
      {"SetDirection null", [&](IUnknown**) { return light->SetDirection(nullptr); }, E_POINTER},
      {"SetPosition null", [&](IUnknown**) { return light->SetPosition(nullptr); }, E_POINTER},
      {"SetDiffuse null", [&](IUnknown**) { return light->SetDiffuse(nullptr); }, E_POINTER},
      {"SetSpecular null", [&](IUnknown**) { return light->SetSpecular(nullptr); }, E_POINTER},
      {"RenderScene null", [&](IUnknown**) { return renderer->RenderScene(nullptr); }, E_POINTER},
      {"RenderScene foreign", [&](IUnknown**) { return renderer->RenderScene(foreignScene); }, E_INVALIDARG},
      {"CreateInstance null mesh", [&](IUnknown** o) { return renderer->CreateInstance(nullptr, reinterpret_cast<IRenderer::IInstance**>(o)); }, E_POINTER},
      {"CreateInstance foreign mesh", [&](IUnknown** o) { return renderer->CreateInstance(foreignMesh, reinterpret_cast<IRenderer::IInstance**>(o)); }, E_INVALIDARG},
      {"CreateInstance mesh of no renderer", [&](IUnknown** o) { return renderer->CreateInstance(notAMesh, reinterpret_cast<IRenderer::IInstance**>(o)); }, E_INVALIDARG},
      {"CreateSimpleSkyInstance foreign mesh", [&](IUnknown** o) { return renderer->CreateSimpleSkyInstance(foreignMesh, reinterpret_cast<IRenderer::ISimpleSkyInstance**>(o)); }, E_INVALIDARG},
      {"CreateSimpleSkyInstance null mesh", [&](IUnknown** o) { return renderer->CreateSimpleSkyInstance(nullptr, reinterpret_cast<IRenderer::ISimpleSkyInstance**>(o)); }, E_POINTER},
      {"CreateVectorImageInstance3D foreign image", [&](IUnknown** o) { return renderer->CreateVectorImageInstance3D(foreignImage, reinterpret_cast<IRenderer::IVectorImageInstance3D**>(o)); }, E_INVALIDARG},
      {"CreateVectorImageInstance2D foreign image", [&](IUnknown** o) { return renderer->CreateVectorImageInstance2D(foreignImage, reinterpret_cast<IRenderer::IVectorImageInstance2D**>(o)); }, E_INVALIDARG},
      {"CreateScene null out", [&](IUnknown**) { return renderer->CreateScene(nullptr); }, E_POINTER},
      {"CreateLightSource null out", [&](IUnknown**) { return renderer->CreateLightSource(nullptr); }, E_POINTER},
      {"CreateSimpleSkyBox null out", [&](IUnknown**) { return renderer->CreateSimpleSkyBox(nullptr); }, E_POINTER},
      {"CreateCullTreeNode null out", [&](IUnknown**) { return renderer->CreateCullTreeNode(nullptr); }, E_POINTER},
      {"CreateInstance null out", [&](IUnknown**) { return renderer->CreateInstance(mesh, nullptr); }, E_POINTER},
      {"SetTexture foreign", [&](IUnknown**) { return sky->SetTexture(foreignTexture); }, E_INVALIDARG},
  };
  // The counts are taken after all setup, so any reference a rejected call kept would show up as a
  // difference below.
  const ULONG meshCount = RefCount(mesh), lightCount = RefCount(light), nodeCount = RefCount(node);
  const ULONG foreignCounts[] = {RefCount(foreignMesh), RefCount(foreignTexture), RefCount(foreignImage)};
  for (const Case& c : cases) {
    // Calls that fill an out pointer must write null; calls that take none leave the preset value,
    // which is skipped.
    IUnknown* out = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(c.call(&out), c.expected) << c.name;
    if (out != reinterpret_cast<IUnknown*>(1)) {
      EXPECT_EQ(out, nullptr) << c.name;
    }
  }
  // No rejected add left an entry in any of the scene's four lists, and the rejected root was not
  // stored.
  KvrSceneObjectValues v = Read(scene);
  EXPECT_EQ(v.counts[0] + v.counts[1] + v.counts[2] + v.counts[3], 0u);
  EXPECT_EQ(v.cullTreeRoot, nullptr);
  EXPECT_EQ(Read(node).counts[0], 0u);
  EXPECT_EQ(Read(box).counts[0], 0u);
  EXPECT_EQ(RefCount(mesh), meshCount);
  EXPECT_EQ(RefCount(light), lightCount);
  EXPECT_EQ(RefCount(node), nodeCount);
  // Foreign objects that were passed in and rejected still hold only their creator's reference.
  EXPECT_EQ(RefCount(foreignNode), 1u);
  EXPECT_EQ(RefCount(foreignLight), 1u);
  EXPECT_EQ(RefCount(foreignMesh), foreignCounts[0]);
  EXPECT_EQ(RefCount(foreignTexture), foreignCounts[1]);
  EXPECT_EQ(RefCount(foreignImage), foreignCounts[2]);
  // The rejected foreign texture was not stored on the sky instance.
  EXPECT_EQ(Read(sky).texture, nullptr);
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace

namespace {

// ProjectPoint and UnprojectPixel on the device's 800x600 viewport, camera at the origin
// looking down -z with 90 degrees vertically, aspect 4/3, near 1, far 100.
TEST_F(SceneObjects, ProjectAndUnproject) {
  IRenderer::IScene* scene = nullptr;
  ASSERT_EQ(renderer->CreateScene(&scene), S_OK);
  // A 90 degree vertical field gives a half-height of 10 at distance 10, and a half-width of 40/3
  // at aspect 4/3.
  ASSERT_EQ(scene->SetPerspectiveFov(3.14159265f / 2, 4.0f / 3.0f, 1, 100), S_OK);
  // Expected pixels add 0.5 to the viewport position. For (-5, 2, -10): x = 400 + (-5 / (40/3)) *
  // 400 + 0.5 = 250.5, and y = 300 - (2/10) * 300 + 0.5 = 240.5.
  const struct {
    const char* name;
    float point[3];
    HRESULT result;
    float x, y;  // NaN: not checked
  } cases[] = {
      {"on the view axis", {0, 0, -10}, S_OK, 400.5f, 300.5f},
      {"on the right edge of the view volume", {40.0f / 3.0f, 0, -10}, S_FALSE, 800.5f, 300.5f},
      {"inside, left of the centre", {-5, 2, -10}, S_OK, 250.5f, 240.5f},
      {"closer than near", {0, 0, -0.5f}, S_FALSE, 400.5f, NAN},
      {"farther than far", {0, 0, -200}, S_FALSE, 400.5f, NAN},
      {"behind the camera", {0, 0, 5}, S_FALSE, NAN, NAN},
  };
  // A point exactly on the right edge, or outside near or far, yields S_FALSE. The pixel may still
  // be written; only the coordinates not marked NaN are checked.
  for (const auto& c : cases) {
    float pixel[2] = {-1, -1};
    EXPECT_EQ(scene->ProjectPoint(c.point, pixel), c.result) << c.name;
    if (!std::isnan(c.x)) {
      EXPECT_NEAR(pixel[0], c.x, 1e-3) << c.name;
    }
    if (!std::isnan(c.y)) {
      EXPECT_NEAR(pixel[1], c.y, 1e-3) << c.name;
    }
  }

  // (0.5, 0.5) lies on the ray through the viewport's top left corner.
  const float corner[2] = {0.5f, 0.5f};
  float nearPoint[3], farPoint[3];
  // Removing the 0.5 gives viewport coordinates (0, 0), which map to (-1, 1) on screen. At depth 1
  // that is (-4/3, 1, -1); at depth 100 it is a hundred times that.
  EXPECT_EQ(scene->UnprojectPixel(corner, nearPoint, farPoint), S_OK);
  EXPECT_NEAR(nearPoint[0], -4.0f / 3.0f, 1e-4);
  EXPECT_NEAR(nearPoint[1], 1.0f, 1e-4);
  EXPECT_NEAR(nearPoint[2], -1.0f, 1e-4);
  EXPECT_NEAR(farPoint[0], -400.0f / 3.0f, 1e-2);
  EXPECT_NEAR(farPoint[1], 100.0f, 1e-2);
  EXPECT_NEAR(farPoint[2], -100.0f, 1e-2);

  // Back and forth under a moved camera: the segment from the near to the far point passes the
  // original point.
  ASSERT_EQ(scene->SetViewLookAt(3, 1, 2, -4, 0, -20, 0, 1, 0), S_OK);
  // Each point projects to a pixel inside the view of the moved camera. Unprojecting that pixel
  // must give a segment passing through the point.
  const float points[][3] = {{-4, 0, -20}, {0, 2, -5}, {-10, -3, -30}, {2.5f, 1, -1.5f}, {-40, 20, -70}};
  for (const auto& p : points) {
    float pixel[2];
    ASSERT_EQ(scene->ProjectPoint(p, pixel), S_OK) << p[0];
    ASSERT_EQ(scene->UnprojectPixel(pixel, nearPoint, farPoint), S_OK);
    // The closest point on the line a + t*ab has t = (aq . ab) / (ab . ab). miss sums the squared
    // distance to it, in double.
    double a[3], ab[3], aq[3], abab = 0, aqab = 0, miss = 0;
    for (int i = 0; i < 3; ++i) {
      a[i] = nearPoint[i], ab[i] = double(farPoint[i]) - nearPoint[i], aq[i] = double(p[i]) - nearPoint[i];
      abab += ab[i] * ab[i], aqab += aq[i] * ab[i];
    }
    for (int i = 0; i < 3; ++i) miss += std::pow(p[i] - (a[i] + ab[i] * aqab / abab), 2);
    EXPECT_LT(std::sqrt(miss), 1e-3) << p[0] << " " << p[1] << " " << p[2];
  }

  // A viewport away from the origin: the pixel carries its offset and the test is against its
  // own rectangle.
  IDirect3DDevice9* device = hooks->GetDevice();
  // The full 800x600 viewport is saved so that it can be restored at 823.
  D3DVIEWPORT9 full = {};
  device->GetViewport(&full);
  // X = 100, Y = 50, width 400 and height 300, so the rectangle spans x 100..500 and y 50..350.
  const D3DVIEWPORT9 offset = {100, 50, 400, 300, 0, 1};
  ASSERT_EQ(device->SetViewport(&offset), S_OK);
  ASSERT_EQ(scene->SetViewLookAt(0, 0, 0, 0, 0, -1, 0, 1, 0), S_OK);
  float pixel[2];
  const float axis[3] = {0, 0, -10}, right[3] = {10, 0, -10}, edge[3] = {40.0f / 3.0f, 0, -10};
  // The centre is 100 + 200 + 0.5 = 300.5 by 50 + 150 + 0.5 = 200.5.
  EXPECT_EQ(scene->ProjectPoint(axis, pixel), S_OK);
  EXPECT_NEAR(pixel[0], 300.5f, 1e-3);
  EXPECT_NEAR(pixel[1], 200.5f, 1e-3);
  EXPECT_EQ(scene->ProjectPoint(right, pixel), S_OK);  // beyond the width, inside the rectangle
  // (10, 0, -10) maps to 0.75 on screen: 100 + 200 + 0.75 * 200 + 0.5 = 450.5. That is past the
  // width of 400 but inside 100..500.
  EXPECT_NEAR(pixel[0], 450.5f, 1e-3);
  EXPECT_EQ(scene->ProjectPoint(edge, pixel), S_FALSE);
  // The edge point maps to 1.0 on screen, giving 500.5, and counts as outside just as on the full
  // viewport.
  EXPECT_NEAR(pixel[0], 500.5f, 1e-3);
  // Restores the saved viewport so that the device is left as it was found.
  device->SetViewport(&full);
  EXPECT_TRUE(log.lines.empty());
  scene->Release();
}

// Failures of the mesh box under the vertex buffer's lock: entries at level 2 from the box
// source; the instance is handed out either way.
TEST_F(SceneObjects, MeshBoxLockFailures) {
  // Layout 2 is used for both cases, and the same mesh is reused.
  IRenderer::IMesh* mesh = MakeMesh(2, kTriangle);
  const struct {
    const char* method;
    const char* message;
    bool boxValid;
  } cases[] = {{"IDirect3DVertexBuffer9::Lock", "failure to lock VB during AABB computation", false},
               {"IDirect3DVertexBuffer9::Unlock", "failure to unlock VB during AABB computation", true}};
  // The log is cleared per case, so the five entries checked belong to that case alone.
  for (const auto& c : cases) {
    log.lines.clear();
    // Makes the named vertex buffer method return D3DERR_INVALIDCALL while the box is computed.
    KvrD3D9InjectResult(c.method, D3DERR_INVALIDCALL);
    IRenderer::IInstance* instance = nullptr;
    // The injected error becomes CreateInstance's result, yet the instance is handed out.
    EXPECT_EQ(renderer->CreateInstance(mesh, &instance), D3DERR_INVALIDCALL) << c.method;
    ASSERT_NE(instance, nullptr);
    float lo[3], hi[3];
    // A failed Lock leaves no box (S_FALSE). A failed Unlock comes after the positions were read,
    // so the box is valid (S_OK).
    EXPECT_EQ(instance->GetBoundingBox(lo, hi), c.boxValid ? S_OK : S_FALSE) << c.method;
    // The entry has five lines; the second and fourth are checked exactly, while the third and
    // fifth are left unchecked.
    ASSERT_EQ(log.lines.size(), 5u) << c.method;
    // The first line gives the level, 2, and the message that names the failed step.
    EXPECT_EQ(log.lines[0], std::string("begin 2 ") + c.message);
    EXPECT_EQ(log.lines[1], "line file: src/RenderSystemPlugin/scene/AABB.cpp");
    EXPECT_EQ(log.lines[3], std::string("line description: ") + DXGetErrorDescriptionA(D3DERR_INVALIDCALL));
    instance->Release();
  }
  mesh->Release();
}

}  // namespace
