/*
 * Implements the recording 3D doubles. Each object counts itself in g_liveObjects when it is built
 * and destroyed, and keeps a COM-style count in its public refs field; ReleaseCounted lowers that
 * count and deletes the object at zero. QueryInterface goes through AnswerOne for objects with one
 * interface and through AnswerInstance for the instance kinds. Scenes and sky boxes hand out
 * Membership handles that put the member into one of the container's lists and take it out when
 * the handle dies. FakeRenderer builds the objects and passes its calls3D log to instances, lights
 * and scenes unless countOnly is set; its fail flags make the matching create calls fail.
 */
#include "scene_doubles.h"

#include <algorithm>
#include <type_traits>

#include "doubles.h"

namespace doubles {

namespace {

// Shared Release body: it decrements refs and deletes the object when the count reaches zero. It
// returns the new count, so a caller that read the object after the count fell to zero would be
// reading a deleted object.
template <class Object>
ULONG ReleaseCounted(Object* object) {
  const int32_t n = --object->refs;
  if (n == 0) delete object;
  return static_cast<ULONG>(n);
}

// QueryInterface for objects that expose only IUnknown and one interface of their own. *out is
// cleared first, so a caller gets null on E_NOINTERFACE.
template <class Interface>
HRESULT AnswerOne(Interface* self, REFIID iid, REFIID own, void** out) {
  *out = nullptr;
  if (iid != IID_IUnknown && iid != own) return E_NOINTERFACE;
  *out = static_cast<IUnknown*>(self);
  // For the object's own interface, the more derived pointer replaces the IUnknown one. On success
  // the object always takes a reference for the caller.
  if (iid == own) *out = self;
  self->AddRef();
  return S_OK;
}

// QueryInterface of the instance kinds: IUnknown, the option interfaces the kind has, and its own.
template <class Instance, class Own>
HRESULT AnswerInstance(Instance* self, REFIID iid, REFIID own, void** out) {
  *out = nullptr;
  // IUnknown is always reached through IInstanceTransform, so every query for IID_IUnknown gives
  // back the same identity pointer. The scenes and sky boxes store that same pointer in their
  // member lists.
  if (iid == IID_IUnknown) *out = static_cast<IUnknown*>(static_cast<IRenderer::IInstanceTransform*>(self));
  else if (iid == IID_IRenderer_IInstanceTransform) *out = static_cast<IRenderer::IInstanceTransform*>(self);
  else if (iid == IID_IRenderer_IInstanceVisible) *out = static_cast<IRenderer::IInstanceVisible*>(self);
  else if (iid == IID_IRenderer_IInstanceCulling) *out = static_cast<IRenderer::IInstanceCulling*>(self);
  else if (iid == own) *out = static_cast<Own*>(self);
  // Only kinds derived from IInstanceBase also answer the fill, face-cull and base interfaces. For
  // the other kinds this block is compiled out, and those iids fall through to E_NOINTERFACE.
  if constexpr (std::is_base_of_v<IRenderer::IInstanceBase, Instance>) {
    if (iid == IID_IRenderer_IInstanceFill) *out = static_cast<IRenderer::IInstanceFill*>(self);
    else if (iid == IID_IRenderer_IInstanceFaceCull) *out = static_cast<IRenderer::IInstanceFaceCull*>(self);
    else if (iid == IID_IRenderer_IInstanceBase) *out = static_cast<IRenderer::IInstanceBase*>(self);
  }
  if (*out == nullptr) return E_NOINTERFACE;
  self->AddRef();
  return S_OK;
}

// A membership in a scene or sky box: holds the container and the member; its last release
// takes the member out.
class Membership : public IUnknown {
 public:
  // entry_ is the list position of the new member. It stays valid while other members are inserted
  // or erased, because std::list never moves its nodes.
  Membership(IUnknown* scene, IUnknown* member, std::list<IUnknown*>& members)
      : scene_(scene), member_(member), members_(members), entry_(members.insert(members.end(), member)) {
    ++g_liveObjects;
    scene_->AddRef();
    member_->AddRef();
  }
  // The list entry is erased before scene_ is released. members_ refers to a list inside the
  // container, and that list could be destroyed along with the container on its last release.
  virtual ~Membership() {
    members_.erase(entry_);
    member_->Release();
    scene_->Release();
    --g_liveObjects;
  }
  HRESULT QueryInterface(REFIID iid, void** out) override { return AnswerOne<IUnknown>(this, iid, IID_IUnknown, out); }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return ReleaseCounted(this); }
  int32_t refs = 1;

 private:
  IUnknown* scene_;
  IUnknown* member_;
  std::list<IUnknown*>& members_;
  std::list<IUnknown*>::iterator entry_;
};

}  // namespace

FakeRendererMesh::FakeRendererMesh(std::string layout_) : layout(std::move(layout_)) { ++g_liveObjects; }
FakeRendererMesh::~FakeRendererMesh() { --g_liveObjects; }
HRESULT FakeRendererMesh::QueryInterface(REFIID iid, void** out) {
  return AnswerOne<IRenderer::IMesh>(this, iid, IID_IRenderer_IMesh, out);
}
ULONG FakeRendererMesh::Release() { return ReleaseCounted(this); }

// The instance takes a reference to its mesh and drops it in the destructor. A null log (the
// renderer's countOnly) makes every Record call a no-op.
FakeInstance::FakeInstance(IRenderer::IMesh* mesh_, CallLog3D* log) : mesh(mesh_), log_(log) {
  ++g_liveObjects;
  mesh->AddRef();
}

FakeInstance::~FakeInstance() {
  if (material != nullptr) material->Release();
  mesh->Release();
  --g_liveObjects;
}

HRESULT FakeInstance::QueryInterface(REFIID iid, void** out) {
  return AnswerInstance<FakeInstance, IRenderer::IInstance>(this, iid, IID_IRenderer_IInstance, out);
}

ULONG FakeInstance::Release() { return ReleaseCounted(this); }

// Bools are logged as 0 or 1 in a one-element values vector, tagged with this instance.
HRESULT FakeInstance::Record(const char* name, float value) {
  if (log_ != nullptr) log_->push_back({name, {value}, this});
  return S_OK;
}

// Transforms are not logged; only the stored matrix and the transforms counter show them.
HRESULT FakeInstance::SetTransform(const float world4x3[12]) {
  std::copy(world4x3, world4x3 + 12, transform);
  ++transforms;
  return S_OK;
}

HRESULT FakeInstance::SetVisible(bool on) {
  visible = on;
  return Record("SetVisible", on);
}

HRESULT FakeInstance::SetCulling(bool on) {
  culling = on;
  return Record("SetCulling", on);
}

HRESULT FakeInstance::SetWireframe(bool on) {
  wireframe = on;
  return Record("SetWireframe", on);
}

HRESULT FakeInstance::SetFaceCull(int32_t mode) {
  // Only modes 0 to 2 are stored, but every mode is logged. For example, SetFaceCull(5) leaves
  // faceCull unchanged and logs 5.0.
  if (mode >= 0 && mode <= 2) faceCull = mode;
  return Record("SetFaceCull", static_cast<float>(mode));
}

HRESULT FakeInstance::SetMaterial(IUnknown* material_) {
  // The new material is referenced before the old one is released, so setting the same material
  // again never drops it to zero in between. A null material just clears it.
  if (material_ != nullptr) material_->AddRef();
  if (material != nullptr) material->Release();
  material = material_;
  if (log_ != nullptr) log_->push_back({"SetMaterial", {}, this});
  return S_OK;
}

HRESULT FakeInstance::SetCastShadow(bool cast) {
  castShadow = cast;
  return Record("SetCastShadow", cast);
}

FakeLightSource::FakeLightSource(CallLog3D* log) : log_(log) { ++g_liveObjects; }
FakeLightSource::~FakeLightSource() { --g_liveObjects; }
HRESULT FakeLightSource::QueryInterface(REFIID iid, void** out) {
  return AnswerOne<IRenderer::ILightSource>(this, iid, IID_IRenderer_ILightSource, out);
}
ULONG FakeLightSource::Release() { return ReleaseCounted(this); }
// Without a log, nothing is kept, not even in this light's own calls. The values are copied into
// calls and then moved into the shared log.
HRESULT FakeLightSource::Record(const char* name, std::vector<float> values) {
  if (log_ == nullptr) return S_OK;
  calls.push_back({name, values, this});
  log_->push_back({name, std::move(values), this});
  return S_OK;
}

// A sky face logs nothing; tests read its fields and the textureSets counter instead.
FakeSkyInstance::FakeSkyInstance(IRenderer::IMesh* mesh_) : mesh(mesh_) {
  ++g_liveObjects;
  mesh->AddRef();
}

FakeSkyInstance::~FakeSkyInstance() {
  if (texture != nullptr) texture->Release();
  mesh->Release();
  --g_liveObjects;
}

HRESULT FakeSkyInstance::QueryInterface(REFIID iid, void** out) {
  return AnswerInstance<FakeSkyInstance, IRenderer::ISimpleSkyInstance>(this, iid, IID_IRenderer_ISimpleSkyInstance,
                                                                        out);
}

ULONG FakeSkyInstance::Release() { return ReleaseCounted(this); }

HRESULT FakeSkyInstance::SetTransform(const float world4x3[12]) {
  std::copy(world4x3, world4x3 + 12, transform);
  return S_OK;
}

// This uses the same order as SetMaterial, new reference first, so setting the same texture twice
// is harmless. textureSets counts every call, including null ones.
HRESULT FakeSkyInstance::SetTexture(IRenderer::ITexture2D* texture_) {
  if (texture_ != nullptr) texture_->AddRef();
  if (texture != nullptr) texture->Release();
  texture = texture_;
  ++textureSets;
  return S_OK;
}

FakeSkyBox::FakeSkyBox() { ++g_liveObjects; }
FakeSkyBox::~FakeSkyBox() { --g_liveObjects; }
HRESULT FakeSkyBox::QueryInterface(REFIID iid, void** out) {
  return AnswerOne<IRenderer::ISimpleSkyBox>(this, iid, IID_IRenderer_ISimpleSkyBox, out);
}
ULONG FakeSkyBox::Release() { return ReleaseCounted(this); }

// The handle holds the sky box and the face. The face enters the faces list under its
// IInstanceTransform identity and leaves it when the handle's last reference goes.
HRESULT FakeSkyBox::AddInstance(IRenderer::ISimpleSkyInstance* instance, IUnknown** handle) {
  *handle = nullptr;
  if (instance == nullptr) return E_FAIL;
  *handle = new Membership(this, static_cast<IRenderer::IInstanceTransform*>(instance), faces);
  return S_OK;
}

FakeVectorInstance3D::FakeVectorInstance3D(IRenderer::IVectorImage* image_) : image(image_) {
  ++g_liveObjects;
  image->AddRef();
}

FakeVectorInstance3D::~FakeVectorInstance3D() {
  image->Release();
  --g_liveObjects;
}

HRESULT FakeVectorInstance3D::QueryInterface(REFIID iid, void** out) {
  return AnswerInstance<FakeVectorInstance3D, IRenderer::IVectorImageInstance3D>(
      this, iid, IID_IRenderer_IVectorImageInstance3D, out);
}

ULONG FakeVectorInstance3D::Release() { return ReleaseCounted(this); }

HRESULT FakeVectorInstance3D::SetTransform(const float world4x3[12]) {
  std::copy(world4x3, world4x3 + 12, transform);
  return S_OK;
}

FakeScene::FakeScene(CallLog3D* log) : log_(log) { ++g_liveObjects; }
// SetParticles(0, nullptr) drops the texture references held by the last particle records before
// the scene goes away.
FakeScene::~FakeScene() {
  SetParticles(0, nullptr);
  if (skyBox != nullptr) skyBox->Release();
  --g_liveObjects;
}
HRESULT FakeScene::QueryInterface(REFIID iid, void** out) {
  return AnswerOne<IRenderer::IScene>(this, iid, IID_IRenderer_IScene, out);
}
ULONG FakeScene::Release() { return ReleaseCounted(this); }

HRESULT FakeScene::SetViewMatrix(const float view4x3[12]) {
  // A null matrix is refused with S_FALSE and leaves no log entry.
  if (view4x3 == nullptr) return S_FALSE;
  if (log_ != nullptr) log_->push_back({"SetViewMatrix", std::vector<float>(view4x3, view4x3 + 12), this});
  return S_OK;
}

HRESULT FakeScene::SetPerspectiveFov(float fovY, float aspect, float zNear, float zFar) {
  if (log_ != nullptr) log_->push_back({"SetPerspectiveFov", {fovY, aspect, zNear, zFar}, this});
  return S_OK;
}

// All three add methods share this. A null member fails with E_FAIL and a null handle. The handle
// keeps the scene alive through the IScene pointer.
HRESULT FakeScene::Add(IUnknown* member, std::list<IUnknown*>& members, IUnknown** handle) {
  *handle = nullptr;
  if (member == nullptr) return E_FAIL;
  *handle = new Membership(static_cast<IRenderer::IScene*>(this), member, members);
  return S_OK;
}

HRESULT FakeScene::AddInstance(IRenderer::IInstance* instance, IUnknown** handle) {
  // The instance kinds are converted through IInstanceTransform so the list holds their identity
  // pointer; lights convert to IUnknown directly.
  return Add(static_cast<IRenderer::IInstanceTransform*>(instance), instances, handle);
}

HRESULT FakeScene::AddLight(IRenderer::ILightSource* light, IUnknown** handle) { return Add(light, lights, handle); }

HRESULT FakeScene::AddVectorImageInstance3D(IRenderer::IVectorImageInstance3D* instance, IUnknown** handle) {
  return Add(static_cast<IRenderer::IInstanceTransform*>(instance), vectors, handle);
}

HRESULT FakeScene::SetSkyBox(IUnknown* skyBox_) {
  // Same order as SetMaterial. skyBoxSets and the log count every call, including null ones.
  if (skyBox_ != nullptr) skyBox_->AddRef();
  if (skyBox != nullptr) skyBox->Release();
  skyBox = skyBox_;
  ++skyBoxSets;
  if (log_ != nullptr) log_->push_back({"SetSkyBox", {}, this});
  return S_OK;
}

HRESULT FakeScene::SetParticles(uint32_t count, const IRenderer::BillboardRecord* records) {
  // count 0 with null records is allowed; this is how the destructor clears.
  if (count != 0 && records == nullptr) return E_POINTER;
  // The total is kept even without a log. For example, calls with counts 3 and 2 leave
  // particlesSet at 5.
  particlesSet += count;
  if (log_ == nullptr) return S_OK;
  // New textures are referenced before the old records' textures are released, so a texture that
  // appears in both sets survives the swap.
  std::vector<IRenderer::BillboardRecord> kept(records, records + count);
  for (const IRenderer::BillboardRecord& record : kept)
    if (record.texture != nullptr) record.texture->AddRef();
  for (const IRenderer::BillboardRecord& record : particles)
    if (record.texture != nullptr) record.texture->Release();
  particles.swap(kept);
  particleCounts.push_back(count);
  return S_OK;
}

}  // namespace doubles

namespace doubles {

namespace {

// The attempt is logged before the failure flag is checked, so a failed creation still shows up,
// for example as "CreateMeshTexNormal". streams records the stream numbers the caller passed, in
// order.
HRESULT MakeMesh(FakeRenderer& renderer, const char* layout, std::vector<uint32_t> streams,
                 IRenderer::IMesh** out) {
  *out = nullptr;
  if (!renderer.countOnly) renderer.calls3D.push_back({std::string("CreateMesh") + layout, {}, nullptr});
  if (renderer.failCreateMesh) return E_FAIL;
  FakeRendererMesh* mesh = new FakeRendererMesh(layout);
  mesh->streams = std::move(streams);
  *out = mesh;
  return S_OK;
}

}  // namespace

HRESULT FakeRenderer::CreateMeshTexTBN(const uint32_t* const*, const uint32_t*, uint32_t, const float*,
                                       uint32_t positionStream, const float*, uint32_t tangentStream, const float*,
                                       uint32_t binormalStream, const float*, uint32_t normalStream, const float*,
                                       uint32_t texCoordStream, IMesh** out) {
  return MakeMesh(*this, "TexTBN", {positionStream, tangentStream, binormalStream, normalStream, texCoordStream},
                  out);
}

HRESULT FakeRenderer::CreateMeshTexNormal(const uint32_t* const*, const uint32_t*, uint32_t, const float*,
                                          uint32_t positionStream, const float*, uint32_t normalStream, const float*,
                                          uint32_t texCoordStream, IMesh** out) {
  return MakeMesh(*this, "TexNormal", {positionStream, normalStream, texCoordStream}, out);
}

HRESULT FakeRenderer::CreateMeshTextured_1VB(const uint32_t* const* streams, const uint32_t* counts,
                                             uint32_t indexCount, const float* positions, uint32_t positionStream,
                                             const float* texCoords, uint32_t texCoordStream, IMesh** out) {
  const HRESULT result = MakeMesh(*this, "Textured_1VB", {positionStream, texCoordStream}, out);
  auto* mesh = static_cast<FakeRendererMesh*>(*out);
  // Nothing is decoded when creation failed or under countOnly.
  if (mesh == nullptr || countOnly) return result;
  // Index streams 0 (positions) and 2 (texture coordinates); entries past their counts are skipped.
  for (uint32_t i = 0; i < indexCount; ++i) {
    // Positions are read three floats per index and texture coordinates two. For example, p = 2
    // reads positions[6..8]. An index past its count skips only that side, so corners and
    // texCoords can end up with different lengths.
    const uint32_t p = streams[0][i], t = streams[2][i];
    if (p < counts[0]) mesh->corners.push_back({positions[3 * p], positions[3 * p + 1], positions[3 * p + 2]});
    if (t < counts[2]) mesh->texCoords.push_back({texCoords[2 * t], texCoords[2 * t + 1]});
  }
  return result;
}

HRESULT FakeRenderer::CreateMeshPure(const uint32_t* const*, const uint32_t*, uint32_t, const float*,
                                     uint32_t positionStream, IMesh** out) {
  return MakeMesh(*this, "Pure", {positionStream}, out);
}

HRESULT FakeRenderer::SetClearColor(float r, float g, float b) {
  calls3D.push_back({"SetClearColor", {r, g, b}, nullptr});
  return S_OK;
}

HRESULT FakeRenderer::CreateInstance(IMesh* mesh, IInstance** out) {
  *out = nullptr;
  if (mesh == nullptr) return E_FAIL;
  // Under countOnly the instance gets no log and is not listed. Sky boxes, vector instances,
  // lights and scenes are listed either way.
  FakeInstance* instance = new FakeInstance(mesh, countOnly ? nullptr : &calls3D);
  if (!countOnly) instances.push_back(instance);
  *out = instance;
  return S_OK;
}

HRESULT FakeRenderer::CreateSimpleSkyInstance(IMesh* mesh, ISimpleSkyInstance** out) {
  *out = nullptr;
  if (mesh == nullptr) return E_FAIL;
  FakeSkyInstance* instance = new FakeSkyInstance(mesh);
  if (!countOnly) skyInstances.push_back(instance);
  *out = instance;
  return S_OK;
}

HRESULT FakeRenderer::CreateSimpleSkyBox(ISimpleSkyBox** out) {
  *out = nullptr;
  if (failCreateSkyBox) return E_FAIL;
  FakeSkyBox* skyBox = new FakeSkyBox();
  skyBoxes.push_back(skyBox);
  *out = skyBox;
  return S_OK;
}

HRESULT FakeRenderer::CreateVectorImageInstance3D(IVectorImage* image, IVectorImageInstance3D** out) {
  *out = nullptr;
  // A null image gives S_OK with a null instance, not a failure.
  if (image == nullptr) return S_OK;
  FakeVectorInstance3D* instance = new FakeVectorInstance3D(image);
  vectorInstances.push_back(instance);
  *out = instance;
  return S_OK;
}

HRESULT FakeRenderer::CreateLightSource(ILightSource** out) {
  *out = nullptr;
  if (failCreateLight) return E_FAIL;
  FakeLightSource* light = new FakeLightSource(countOnly ? nullptr : &calls3D);
  lights.push_back(light);
  *out = light;
  return S_OK;
}

HRESULT FakeRenderer::CreateScene(IScene** out) {
  *out = nullptr;
  // Scene creation fails with E_NOTIMPL, unlike the E_FAIL of the other fail flags.
  if (failCreateScene) return E_NOTIMPL;
  FakeScene* scene = new FakeScene(countOnly ? nullptr : &calls3D);
  scenes.push_back(scene);
  *out = scene;
  return S_OK;
}

HRESULT FakeRenderer::RenderScene(IScene* scene) {
  // Renders are counted even under countOnly; only the log entry depends on it.
  ++scenesRendered;
  if (!countOnly) calls3D.push_back({"RenderScene", {}, scene});
  return S_OK;
}

// With a null object, every logged name is returned in call order. Otherwise only the names of
// calls tagged with that object are returned.
std::vector<std::string> FakeRenderer::CallNames3D(const void* object) const {
  std::vector<std::string> names;
  for (const Call3D& call : calls3D)
    if (object == nullptr || call.object == object) names.push_back(call.name);
  return names;
}

}  // namespace doubles
