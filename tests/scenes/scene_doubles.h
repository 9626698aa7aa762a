// The renderer's 3D objects as the recording renderer makes them: meshes, instances and sky
// instances answering the five option interfaces through QueryInterface (as the real ones do),
// sky boxes, vector image instances, lights, scenes and membership handles. All counted in g_liveObjects for the leak checks; a handle holds its
// scene and its member until its last release takes the member out. Calls that the scene graph
// orders (mesh creation, scene, light and option calls) go to one log shared by the renderer.
#pragma once

#include <array>
#include <list>
#include <string>
#include <vector>

#include <IRenderer.h>

namespace doubles {

struct Call3D {
  std::string name;
  std::vector<float> values;
  const void* object = nullptr;  // the object called, not referenced
};
using CallLog3D = std::vector<Call3D>;

class FakeRendererMesh : public IRenderer::IMesh {
 public:
  explicit FakeRendererMesh(std::string layout);
  virtual ~FakeRendererMesh();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  std::string layout;  // "Pure", "Textured_1VB", "TexNormal", "TexTBN"
  std::vector<uint32_t> streams;  // the index stream numbers passed, in order
  // Textured_1VB: the position and texture coordinates of every index entry, in index order.
  std::vector<std::array<float, 3>> corners;
  std::vector<std::array<float, 2>> texCoords;
  int32_t refs = 1;
};

class FakeInstance : public IRenderer::IInstance {
 public:
  FakeInstance(IRenderer::IMesh* mesh, CallLog3D* log);
  virtual ~FakeInstance();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT SetTransform(const float world4x3[12]) override;
  HRESULT SetVisible(bool on) override;
  HRESULT SetCulling(bool on) override;
  HRESULT SetWireframe(bool on) override;
  HRESULT SetFaceCull(int32_t mode) override;
  HRESULT GetBoundingBox(float*, float*) override { return S_FALSE; }
  HRESULT Reserved1(uint32_t) override { return S_OK; }
  HRESULT SetMaterial(IUnknown* material) override;
  HRESULT SetCastShadow(bool cast) override;

  IRenderer::IMesh* mesh;
  IUnknown* material = nullptr;  // referenced
  float transform[12] = {};
  int transforms = 0;  // SetTransform calls
  bool visible = true, culling = false, wireframe = false, castShadow = false;
  int32_t faceCull = 0;
  int32_t refs = 1;

 private:
  HRESULT Record(const char* name, float value);
  CallLog3D* log_;
};

class FakeLightSource : public IRenderer::ILightSource {
 public:
  explicit FakeLightSource(CallLog3D* log);
  virtual ~FakeLightSource();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT SetType(LightType type) override { return Record("SetType", {float(type)}); }
  HRESULT SetPosition(const float p[3]) override { return Record("SetPosition", {p[0], p[1], p[2]}); }
  HRESULT SetDirection(const float d[3]) override { return Record("SetDirection", {d[0], d[1], d[2]}); }
  HRESULT SetRange(float v) override { return Record("SetRange", {v}); }
  HRESULT SetConstantAttenuation(float v) override { return Record("SetConstantAttenuation", {v}); }
  HRESULT SetLinearAttenuation(float v) override { return Record("SetLinearAttenuation", {v}); }
  HRESULT SetQuadraticAttenuation(float v) override { return Record("SetQuadraticAttenuation", {v}); }
  HRESULT SetDiffuse(const float c[3]) override { return Record("SetDiffuse", {c[0], c[1], c[2]}); }
  HRESULT SetSpecular(const float c[3]) override { return Record("SetSpecular", {c[0], c[1], c[2]}); }
  HRESULT SetEnabled(bool on) override { return Record("SetEnabled", {float(on)}); }
  HRESULT SetCastShadow(bool on) override { return Record("SetCastShadow", {float(on)}); }

  // This light's calls in order.
  std::vector<Call3D> calls;
  int32_t refs = 1;

 private:
  HRESULT Record(const char* name, std::vector<float> values);
  CallLog3D* log_;
};

// A sky face: its mesh, texture (both referenced), transform and options.
class FakeSkyInstance : public IRenderer::ISimpleSkyInstance {
 public:
  explicit FakeSkyInstance(IRenderer::IMesh* mesh);
  virtual ~FakeSkyInstance();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT SetTransform(const float world4x3[12]) override;
  HRESULT SetVisible(bool on) override { visible = on; return S_OK; }
  HRESULT SetCulling(bool on) override { culling = on; return S_OK; }
  HRESULT SetWireframe(bool on) override { wireframe = on; return S_OK; }
  HRESULT SetFaceCull(int32_t mode) override { faceCull = mode; return S_OK; }
  HRESULT GetBoundingBox(float*, float*) override { return S_FALSE; }
  HRESULT Reserved1(uint32_t) override { return S_OK; }
  HRESULT SetTexture(IRenderer::ITexture2D* texture) override;

  IRenderer::IMesh* mesh;
  IRenderer::ITexture2D* texture = nullptr;
  int textureSets = 0;
  float transform[12] = {};
  bool visible = false, culling = false, wireframe = false;
  int32_t faceCull = -1;
  int32_t refs = 1;
};

// The faces attached by their handles, in order of attachment (not referenced).
class FakeSkyBox : public IRenderer::ISimpleSkyBox {
 public:
  FakeSkyBox();
  virtual ~FakeSkyBox();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT AddInstance(IRenderer::ISimpleSkyInstance* instance, IUnknown** handle) override;

  std::list<IUnknown*> faces;
  int32_t refs = 1;
};

// A vector image placed in 3D: its image (referenced) and transform.
class FakeVectorInstance3D : public IRenderer::IVectorImageInstance3D {
 public:
  explicit FakeVectorInstance3D(IRenderer::IVectorImage* image);
  virtual ~FakeVectorInstance3D();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT SetTransform(const float world4x3[12]) override;
  HRESULT SetVisible(bool on) override { visible = on; return S_OK; }
  HRESULT SetCulling(bool on) override { culling = on; return S_OK; }

  IRenderer::IVectorImage* image;
  float transform[12] = {};
  bool visible = true, culling = false;
  int32_t refs = 1;
};

class FakeScene : public IRenderer::IScene {
 public:
  // Without a log (the renderer's countOnly) SetParticles only counts.
  explicit FakeScene(CallLog3D* log);
  virtual ~FakeScene();
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override;
  HRESULT SetViewMatrix(const float view4x3[12]) override;
  HRESULT SetViewLookAt(float, float, float, float, float, float, float, float, float) override { return E_NOTIMPL; }
  HRESULT SetOrthoOffCenter(float, float, float, float, float, float) override { return E_NOTIMPL; }
  HRESULT SetOrtho(float, float, float, float) override { return E_NOTIMPL; }
  HRESULT SetPerspectiveOffCenter(float, float, float, float, float, float) override { return E_NOTIMPL; }
  HRESULT SetPerspective(float, float, float, float) override { return E_NOTIMPL; }
  HRESULT SetPerspectiveFov(float fovY, float aspect, float zNear, float zFar) override;
  HRESULT GetInverseViewMatrix(float[12]) override { return E_NOTIMPL; }
  HRESULT GetProjectionMatrix(float[16]) override { return E_NOTIMPL; }
  HRESULT ProjectPoint(const float[3], float[2]) override { return E_NOTIMPL; }
  HRESULT UnprojectPixel(const float[2], float[3], float[3]) override { return E_NOTIMPL; }
  HRESULT SetCullTreeRoot(IRenderer::ICullTreeNode*) override { return E_NOTIMPL; }
  HRESULT AddInstance(IRenderer::IInstance* instance, IUnknown** handle) override;
  HRESULT AddLight(IRenderer::ILightSource* light, IUnknown** handle) override;
  HRESULT AddVectorImageInstance3D(IRenderer::IVectorImageInstance3D* instance, IUnknown** handle) override;
  HRESULT AddVectorImageInstance2D(IRenderer::IVectorImageInstance2D*, IUnknown**) override { return E_NOTIMPL; }
  // Keeps a reference to the sky box.
  HRESULT SetSkyBox(IUnknown* skyBox) override;
  // Keeps copies of the records with a texture reference each, until the next call.
  HRESULT SetParticles(uint32_t count, const IRenderer::BillboardRecord* records) override;

  // The members in order of addition, not referenced (their handles hold them).
  std::list<IUnknown*> instances;
  std::list<IUnknown*> lights;
  std::list<IUnknown*> vectors;
  IUnknown* skyBox = nullptr;
  int skyBoxSets = 0;
  std::vector<IRenderer::BillboardRecord> particles;  // the last SetParticles
  std::vector<uint32_t> particleCounts;               // the count of every SetParticles
  uint64_t particlesSet = 0;                          // their sum
  int32_t refs = 1;

 private:
  HRESULT Add(IUnknown* member, std::list<IUnknown*>& members, IUnknown** handle);
  CallLog3D* log_;
};

}  // namespace doubles
