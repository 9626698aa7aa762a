// The render path on the recording backend: draw lists built from instances and materials, the
// setups read at every frame, state sharing and failures read from the call trace, visibility,
// light passes, rebuilds, and lifetimes of what the lists hold.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include <d3dx9.h>
#include <kvr_d3d9_host.h>

#include "object_tables.h"
#include "recording_renderer.h"

namespace {

using RenderPath = RecordingRenderer;

// A cube of side 1 centred on the origin, 12 triangles.
std::vector<float> Cube() {
  std::vector<float> p;
  const int faces[6][4][3] = {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
                              {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},     {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
                              {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}};
  // The corner order 0, 1, 2, 0, 2, 3 splits each face into two triangles, and halving makes the
  // side 1; 6 faces give 36 corners, 108 floats and the 12 triangles the draw tests expect.
  for (const auto& f : faces)
    for (int corner : {0, 1, 2, 0, 2, 3})
      for (int axis = 0; axis < 3; ++axis) p.push_back(0.5f * f[corner][axis]);
  return p;
}

// A scene with a camera at (0, 0, 5) looking at the origin; everything made is released at the end.
struct LitScene {
  // This object owns the creating reference of the scene and drops it last, in the destructor.
  LitScene(IRenderer* r, IKvrRendererTestHooks* h) : renderer(r), hooks(h) {
    EXPECT_EQ(renderer->CreateScene(&scene), S_OK);
    scene->SetViewLookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
    scene->SetPerspectiveFov(0.8f, 800.0f / 600.0f, 1, 100);
  }
  LitScene(const LitScene&) = delete;
  ~LitScene() {
    // Handles are released first and newest first, so the scene lets go of its members before
    // their client references go; a null handle is one that a test already released and cleared.
    for (auto it = handles.rbegin(); it != handles.rend(); ++it)
      if (*it) (*it)->Release();
    for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->Release();
    scene->Release();
  }
  // The creating reference goes into held, so callers must not release it themselves.
  IRenderer::IStandardMaterial* Material(int32_t model = 1) {
    IRenderer::IStandardMaterial* m = nullptr;
    EXPECT_EQ(renderer->CreateStandardMaterial(&m), S_OK);
    m->SetLightingModel(model);
    held.push_back(m);
    return m;
  }
  IRenderer::IMesh* Mesh(uint32_t layout) {
    IRenderer::IMesh* mesh = RecordingRenderer::MakeMesh(layout, Cube());
    held.push_back(mesh);
    return mesh;
  }
  IRenderer::IInstance* Add(IRenderer::IMesh* mesh, IUnknown* material) {
    IRenderer::IInstance* instance = nullptr;
    EXPECT_EQ(renderer->CreateInstance(mesh, &instance), S_OK);
    instance->SetMaterial(material);
    held.push_back(instance);
    // The slot is pushed first so that AddInstance writes the handle straight into it. Handles
    // keep the order of the Add and Light calls, so handles[0] belongs to the first member added.
    handles.push_back(nullptr);
    EXPECT_EQ(scene->AddInstance(instance, &handles.back()), S_OK);
    return instance;
  }
  IRenderer::ILightSource* Light(LightType type, bool enabled = true) {
    IRenderer::ILightSource* light = nullptr;
    EXPECT_EQ(renderer->CreateLightSource(&light), S_OK);
    light->SetType(type);
    // Every light starts white and points along -z, the direction the camera looks.
    light->SetEnabled(enabled);
    const float white[3] = {1, 1, 1}, dir[3] = {0, 0, -1};
    light->SetDiffuse(white);
    light->SetDirection(dir);
    held.push_back(light);
    handles.push_back(nullptr);
    EXPECT_EQ(scene->AddLight(light, &handles.back()), S_OK);
    return light;
  }
  KvrDrawCallValues Call(uint32_t list, uint32_t index) const {
    KvrDrawCallValues v;
    // List 2 holds the first-light draw calls, drawn in pass 2, and list 3 those for additional
    // lights, drawn in pass 3.
    EXPECT_EQ(hooks->ReadDrawCall(scene, list, index, &v), S_OK) << "list " << list << " entry " << index;
    return v;
  }
  uint32_t Count(uint32_t list) const {
    KvrDrawCallValues v;
    // The index is far past any entry. The result is ignored, and only the entry count is used.
    hooks->ReadDrawCall(scene, list, 1u << 30, &v);
    return v.entryCount;
  }
  uint32_t Builds() const {
    KvrDrawCallValues v;
    // The build count is read the same way, through list 2.
    hooks->ReadDrawCall(scene, 2, 1u << 30, &v);
    return v.buildCount;
  }

  IRenderer* renderer;
  IKvrRendererTestHooks* hooks;
  IRenderer::IScene* scene = nullptr;
  std::vector<IUnknown*> held;
  std::vector<IUnknown*> handles;
};

// The effect lines of the trace and the draws, without the device's own setup calls.
std::vector<std::string> EffectCalls(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) {
    // Every effect setter except SetTechnique is dropped. So SetMatrix(world_matrix) goes and
    // SetTechnique(SM_3_0) stays, and device calls such as SetRenderState match neither prefix.
    if (l.rfind("ID3DXEffect::Set", 0) == 0 && l.rfind("ID3DXEffect::SetTechnique", 0) != 0) continue;
    if (l.rfind("ID3DXEffect::", 0) == 0 || l.rfind("DrawPrimitive(", 0) == 0) out.push_back(l);
  }
  return out;
}

int CountLines(const std::vector<std::string>& lines, const std::string& line) {
  // Counts exact matches only; a line with other arguments does not count.
  return int(std::count(lines.begin(), lines.end(), line));
}

TEST_F(RenderPath, DrawCallsByMeshKindInTheirSetupOrder) {
  LitScene s(renderer, hooks);
  IRenderer::ITexture2D* texture = MakeTexture(0xFF808080);
  IRenderer::IMaterialTexture* slot = nullptr;
  ASSERT_EQ(renderer->CreateMaterialTexture(&slot), S_OK);
  slot->SetTexture(texture);
  IRenderer::IMaterialTexture* emptySlot = nullptr;
  ASSERT_EQ(renderer->CreateMaterialTexture(&emptySlot), S_OK);
  s.held.push_back(texture), s.held.push_back(slot), s.held.push_back(emptySlot);
  IRenderer::IStandardMaterial* lit = s.Material(1);
  lit->SetAmbientDiffuseTexture(slot);
  lit->SetSpecularTexture(emptySlot);  // wraps nothing: no texture setup
  lit->SetNormalTexture(slot);
  lit->SetHeightTexture(slot);
  // Layouts 0 to 3 become entries 0 to 3 of list 2, in order. The model 0 instance becomes entry
  // 4, and the two instances without a standard material add no entry.
  for (uint32_t layout = 0; layout < 4; ++layout) s.Add(s.Mesh(layout), lit);
  s.Add(s.Mesh(2), s.Material(0));                       // ambient only: no additional-light call
  s.Add(s.Mesh(2), nullptr);                             // no material: no call
  s.Add(s.Mesh(2), static_cast<IUnknown*>(slot));        // not a standard material: no call
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);

  struct Expected {
    uint32_t entry;
    std::vector<std::string> parameters, textures;
  };
  const std::vector<std::string> nine = {"world_matrix", "sm_2D_matrix", "sm_cube_matrix", "mat_ambient", "tex_filter",
                                         "mat_diffuse",  "mat_specular", "mat_shininess",  "normal_transform"};
  std::vector<std::string> tbn = nine;
  tbn.insert(tbn.end(), {"height_delta_scale", "height_scale", "height_texture_res"});
  // Parameters grow with the layout. Entry 0 sets two and entry 1 adds the filter and one texture.
  // Layout 2 sets all nine, and layout 3 adds the three height parameters plus the normal and
  // height textures. The empty specular slot never appears.
  const Expected table[] = {
      {0, {"world_matrix", "mat_ambient"}, {}},
      {1, {"world_matrix", "mat_ambient", "tex_filter"}, {"ambient_diffuse_texture"}},
      {2, nine, {"ambient_diffuse_texture"}},
      {3, tbn, {"ambient_diffuse_texture", "normal_texture", "height_texture"}},
      {4, nine, {}},
  };
  EXPECT_EQ(s.Count(0), 0u);
  EXPECT_EQ(s.Count(1), 0u);
  ASSERT_EQ(s.Count(2), 5u);
  EXPECT_EQ(s.Count(3), 2u);  // texnormal and TexTBN with lighting model 1
  // As bytes per vertex, 12, 20, 32 and 56 are 3, 5, 8 and 14 floats.
  const uint32_t strides[] = {12, 20, 32, 56};
  for (const Expected& e : table) {
    SCOPED_TRACE(e.entry);
    const KvrDrawCallValues v = s.Call(2, e.entry);
    EXPECT_EQ(v.pass, 2u);
    EXPECT_EQ(v.beginFlags, uint32_t(D3DXFX_DONOTSAVESTATE));
    EXPECT_EQ(v.primitiveCount, 12u);
    ASSERT_EQ(v.setupCount[0], 7u);
    EXPECT_EQ(std::vector<uint8_t>(v.setupKind[0], v.setupKind[0] + 7), (std::vector<uint8_t>{0, 1, 2, 2, 2, 2, 2}));
    std::vector<std::string> parameters, textures;
    for (uint32_t k = 0; k < v.setupCount[1]; ++k) parameters.push_back(v.parameter[1][k]);
    for (uint32_t k = 0; k < v.setupCount[2]; ++k) textures.push_back(v.parameter[2][k]);
    EXPECT_EQ(parameters, e.parameters);
    EXPECT_EQ(textures, e.textures);
  }
  // Strides of the stream setups, read from the trace of the frame.
  const std::vector<std::string> streams = Trace("SetStreamSource(0, ");
  ASSERT_GE(streams.size(), 4u);
  // The first four stream setups belong to entries 0 to 3, which draw in that order, and the
  // stride is the last argument.
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(streams[i].find(", 0, " + std::to_string(strides[i]) + ")"), std::string::npos) << streams[i];
  EXPECT_EQ(s.Call(3, 0).pass, 3u);
}

TEST_F(RenderPath, NeighboursShareBeginPassesAndEqualSetups) {
  LitScene s(renderer, hooks);
  IRenderer::IMesh* mesh = s.Mesh(2);
  IRenderer::IStandardMaterial* one = s.Material(1);
  s.Add(mesh, one);
  IRenderer::IInstance* hidden = s.Add(mesh, one);
  s.Add(mesh, one);
  // The hidden instance stays in the list as entry 1, so the second visible draw is entry 2.
  hidden->SetVisible(false);
  s.Light(LIGHT_TYPE_DIRECTIONAL);
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  const std::vector<std::string> calls = EffectCalls(Trace(""));
  const std::vector<std::string> expected = {
      "ID3DXEffect::SetTechnique(SM_3_0)", "ID3DXEffect::Begin(1)", "ID3DXEffect::BeginPass(2)",
      "ID3DXEffect::CommitChanges()",      "DrawPrimitive(4, 0, 12)",
      "ID3DXEffect::CommitChanges()",      "DrawPrimitive(4, 0, 12)",
      "ID3DXEffect::EndPass()",            "ID3DXEffect::End()"};
  // The sky box pass draws nothing here: these are the lit list's calls.
  EXPECT_EQ(calls, expected);
  // The second visible call sets its declaration and stream, nothing else that is equal.
  const KvrDrawCallValues second = s.Call(2, 2);
  EXPECT_TRUE(second.skipBegin && second.skipBeginPass);
  // The first two setups run again, and the five after them equal the previous call's and are
  // skipped.
  EXPECT_EQ(std::vector<uint8_t>(second.setupSkip[0], second.setupSkip[0] + 7), (std::vector<uint8_t>{0, 0, 1, 1, 1, 1, 1}));
  for (uint32_t k = 0; k < second.setupCount[1]; ++k) EXPECT_EQ(second.setupSkip[1][k], 1) << second.parameter[1][k];
  // Both visible instances have the same world matrix, so it is set only once in the frame.
  EXPECT_EQ(CountLines(Trace("ID3DXEffect::SetMatrix(world_matrix)"), "ID3DXEffect::SetMatrix(world_matrix)"), 1);

  // Two variants alternating: each call has its own Begin and End.
  LitScene t(renderer, hooks);
  IRenderer::IStandardMaterial* ambient = t.Material(0);
  IRenderer::IStandardMaterial* phong = t.Material(2);
  // These instances reuse the mesh that s holds; s lives until the end of the test.
  t.Add(mesh, ambient), t.Add(mesh, phong), t.Add(mesh, ambient);
  // Without this, the trace would still hold the frame of s and its own Begin and End lines.
  ClearTrace();
  ASSERT_EQ(renderer->RenderScene(t.scene), S_OK);
  const std::vector<std::string> alternating = EffectCalls(Trace(""));
  // Neighbours with different variants share nothing, so ambient, Phong, ambient gives three Begin
  // and three End lines.
  EXPECT_EQ(CountLines(alternating, "ID3DXEffect::Begin(1)"), 3);
  EXPECT_EQ(CountLines(alternating, "ID3DXEffect::End()"), 3);
  EXPECT_NE(t.Call(2, 0).effect, t.Call(2, 1).effect);
  EXPECT_EQ(t.Call(2, 0).effect, t.Call(2, 2).effect);  // equal descriptions share one variant
}

TEST_F(RenderPath, EqualsComparesCurrentValuesFloatsAsFloatsMatricesByBits) {
  LitScene s(renderer, hooks);
  IRenderer::IMesh* mesh = s.Mesh(2);
  IRenderer::IStandardMaterial* a = s.Material(1);
  IRenderer::IStandardMaterial* b = s.Material(1);
  IRenderer::IInstance* first = s.Add(mesh, a);
  IRenderer::IInstance* second = s.Add(mesh, b);
  // Renders a frame and returns the skip flag of the named parameter on entry 1, the call for b,
  // which follows the call for a. It returns -1 when that call sets no such parameter.
  auto skipOf = [&](const char* parameter) {
    EXPECT_EQ(renderer->RenderScene(s.scene), S_OK);
    const KvrDrawCallValues v = s.Call(2, 1);
    for (uint32_t k = 0; k < v.setupCount[1]; ++k)
      if (std::strcmp(v.parameter[1][k], parameter) == 0) return int(v.setupSkip[1][k]);
    return -1;
  };
  const float nan = std::nanf("");
  const float world[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, nan, 0, 0};
  const struct {
    const char* what;
    std::function<void()> change;
    const char* parameter;
    int skip;
  } table[] = {
      {"equal shininess", [&] { a->SetShininess(0.5f), b->SetShininess(0.5f); }, "mat_shininess", 1},
      {"changed shininess", [&] { b->SetShininess(0.25f); }, "mat_shininess", 0},
      {"0 and -0", [&] { a->SetShininess(0.0f), b->SetShininess(-0.0f); }, "mat_shininess", 1},
      {"NaN shininess", [&] { a->SetShininess(nan), b->SetShininess(nan); }, "mat_shininess", 0},
      {"world matrices with the same NaN bits", [&] { first->SetTransform(world), second->SetTransform(world); },
       "world_matrix", 1},
      {"different diffuse", [&] { const float d[3] = {1, 0, 0}; b->SetDiffuse(d); }, "mat_diffuse", 0},
      {"alpha test differs", [&] { a->SetAlphaTest(true); }, "", -1},
  };
  // Changes pile up from row to row. After two rows a has shininess 0.5 and b has 0.25, and the
  // last row leaves alpha test on for a for the checks below.
  for (const auto& row : table) {
    row.change();
    EXPECT_EQ(skipOf(row.parameter), row.skip) << row.what;
  }
  // Render states compare their current values too.
  EXPECT_EQ(s.Call(2, 1).setupSkip[0][2], 0);
  // The third render-state setup differs while only a has alpha test on; turning it on for b as
  // well makes the two equal.
  b->SetAlphaTest(true);
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  EXPECT_EQ(s.Call(2, 1).setupSkip[0][2], 1);
}

TEST_F(RenderPath, VisibilityPerInstanceSwitches) {
  LitScene s(renderer, hooks);
  IRenderer::IInstance* instance = s.Add(s.Mesh(2), s.Material(1));
  // Places the instance at (x, 0, z) with no rotation.
  const auto at = [&](float x, float z) {
    const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, z};
    instance->SetTransform(m);
  };
  const struct {
    const char* what;
    bool visible, culling;
    float x, z;
    bool drawn;
  } table[] = {
      {"inside, culled", true, true, 0, 0, true},
      {"hidden", false, false, 0, 0, false},
      {"outside, culling on", true, true, 40, 0, false},
      {"outside, culling off", true, false, 40, 0, true},
      {"straddling the near plane, culling on", true, true, 0, 4, true},
      {"behind the camera, culling on", true, true, 0, 10, false},
  };
  // The camera sits at z = 5 looking along -z, with the near plane at 1. At z = 4 the cube lies
  // 0.5 to 1.5 from the camera and crosses the near plane. At z = 10 it is behind the camera, and
  // at x = 40 it is far outside the view.
  for (const auto& row : table) {
    instance->SetVisible(row.visible);
    instance->SetCulling(row.culling);
    at(row.x, row.z);
    ClearTrace();
    ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
    EXPECT_EQ(Trace("DrawPrimitive(").size(), row.drawn ? 1u : 0u) << row.what;
    // An undrawn call stays in the list with its skip flag set.
    EXPECT_EQ(s.Call(2, 0).skip, row.drawn ? 0 : 1) << row.what;
  }
}

TEST_F(RenderPath, RenderStatesFollowTheInstanceAndMaterialEveryFrame) {
  LitScene s(renderer, hooks);
  IRenderer::IStandardMaterial* m = s.Material(1);
  IRenderer::IInstance* instance = s.Add(s.Mesh(2), m);
  // This frame builds the lists; the changes below come after it.
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  instance->SetWireframe(true);
  instance->SetFaceCull(2);
  m->SetAlphaTest(true);
  ClearTrace();
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  const std::vector<std::string> states = Trace("SetRenderState(");
  auto has = [&](const std::string& line) { return std::find(states.begin(), states.end(), line) != states.end(); };
  EXPECT_TRUE(has("SetRenderState(15, 1)"));  // alpha test
  EXPECT_TRUE(has("SetRenderState(8, 2)"));   // wireframe
  EXPECT_TRUE(has("SetRenderState(22, 3)"));  // counter-clockwise culling
  // There is still one build: the new states reach the device without a rebuild.
  EXPECT_EQ(s.Builds(), 1u);
}

TEST_F(RenderPath, RebuildsOnlyWhenMembershipChanges) {
  LitScene s(renderer, hooks);
  IRenderer::IMesh* mesh = s.Mesh(2);
  IRenderer::IStandardMaterial* m = s.Material(1);
  s.Add(mesh, m);
  // A second frame with no changes does not rebuild.
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  EXPECT_EQ(s.Builds(), 1u);
  s.Add(mesh, m);
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  EXPECT_EQ(s.Builds(), 2u);
  EXPECT_EQ(s.Count(2), 2u);
  // The last handle belongs to the second instance. Releasing it removes that instance, so the
  // next frame rebuilds with one entry.
  s.handles.back()->Release();
  s.handles.back() = nullptr;
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  EXPECT_EQ(s.Builds(), 3u);
  EXPECT_EQ(s.Count(2), 1u);
  // A lighting model change keeps the old variant until the next rebuild.
  ID3DXEffect* lambert = s.Call(2, 0).effect;
  m->SetLightingModel(2);
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  EXPECT_EQ(s.Call(2, 0).effect, lambert);
  // Adding a light changes membership, and the rebuild it causes picks up lighting model 2.
  s.Light(LIGHT_TYPE_POINT);
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  EXPECT_NE(s.Call(2, 0).effect, lambert);
}

TEST_F(RenderPath, LightsOnePerPassInListOrder) {
  LitScene s(renderer, hooks);
  s.Add(s.Mesh(2), s.Material(1));
  // Three of the four lights are enabled. The first enabled light is drawn in pass 2 and the other
  // two in pass 3, and each sets its light type once.
  IRenderer::ILightSource* disabled = s.Light(LIGHT_TYPE_POINT, false);
  s.Light(LIGHT_TYPE_DIRECTIONAL);
  IRenderer::ILightSource* caster = s.Light(LIGHT_TYPE_POINT);
  caster->SetCastShadow(true);  // shadow maps are off: a plain light
  IRenderer::ILightSource* last = s.Light(LIGHT_TYPE_DIRECTIONAL);
  const float dir[3] = {1, 0, 0}, green[3] = {0, 1, 0};
  last->SetDirection(dir);
  last->SetDiffuse(green);
  (void)disabled;
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  const std::vector<std::string> calls = EffectCalls(Trace(""));
  EXPECT_EQ(CountLines(calls, "ID3DXEffect::BeginPass(2)"), 1);
  EXPECT_EQ(CountLines(calls, "ID3DXEffect::BeginPass(3)"), 2);
  EXPECT_EQ(Trace("ID3DXEffect::SetInt(light_type[0])").size(), 3u);
  // Every pass sets the position and the direction, whatever the light's type.
  EXPECT_EQ(Trace("ID3DXEffect::SetFloatArray(light_pos[0])").size(), 3u);
  EXPECT_EQ(Trace("ID3DXEffect::SetFloatArray(light_dir[0])").size(), 3u);
  // The slot holds the last light, its direction in view space (the camera turns nothing here).
  ID3DXEffect* sky = hooks->GetFixedEffect(3);
  float values[3] = {};
  // After the frame, the effect keeps the values of the last pass: the green light along +x.
  ASSERT_EQ(sky->GetFloatArray("light_dir[0]", values, 3), S_OK);
  EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{1, 0, 0}));
  ASSERT_EQ(sky->GetFloatArray("light_diffuse[0]", values, 3), S_OK);
  EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{0, 1, 0}));

  // Without an enabled light the first-light list draws once under a dark light.
  LitScene dark(renderer, hooks);
  dark.Add(dark.Mesh(2), dark.Material(1));
  dark.Light(LIGHT_TYPE_POINT, false);
  ClearTrace();
  ASSERT_EQ(renderer->RenderScene(dark.scene), S_OK);
  // The disabled light adds no pass, so only the single first-light pass begins.
  EXPECT_EQ(Trace("ID3DXEffect::BeginPass(").size(), 1u);
  ASSERT_EQ(sky->GetFloatArray("light_diffuse[0]", values, 3), S_OK);
  EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{0, 0, 0}));
}

TEST_F(RenderPath, FailuresAreReportedAndTheNextFrameDraws) {
  LitScene s(renderer, hooks);
  IRenderer::IMesh* mesh = s.Mesh(2);
  s.Add(mesh, s.Material(1));
  s.Light(LIGHT_TYPE_DIRECTIONAL);
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  const struct {
    const char* method;
    const char* message;
    const char* file;
  } table[] = {
      {"DrawPrimitive", "DrawPrimitive() failed", "DrawSetup"},
      {"ID3DXEffect::BeginPass", "failure to begin pass", "CRenderPath"},
      {"ID3DXEffect::CommitChanges", "failure to commit changes in effect", "CRenderPath"},
      {"ID3DXEffect::SetInt", "failure to set light type", "CRenderPath"},
      {"ID3DXEffect::SetVector", "failure to set vector", "DrawSetup"},
  };
  // Each row makes one named call fail with E_OUTOFMEMORY. It then checks the four lines of the
  // entry: begin, file, line and description, where the file names the code that reported it.
  for (const auto& row : table) {
    log.lines.clear();
    KvrD3D9InjectResult(row.method, E_OUTOFMEMORY);
    const HRESULT hr = renderer->RenderScene(s.scene);
    EXPECT_EQ(Entries(row.message), 1) << row.method;
    const int at = log.Find("begin 3 " + std::string(row.message));
    ASSERT_GE(at, 0);
    EXPECT_EQ(log.lines[at + 1].rfind("line file: ", 0), 0u) << log.lines[at + 1];
    EXPECT_NE(log.lines[at + 1].find(row.file), std::string::npos) << log.lines[at + 1];
    EXPECT_EQ(log.lines[at + 2].rfind("line line: ", 0), 0u) << log.lines[at + 2];
    EXPECT_EQ(log.lines[at + 3].rfind("line description: ", 0), 0u) << log.lines[at + 3];
    // A lit draw that failed does not make the frame a success; a light parameter does not fail it.
    EXPECT_EQ(hr, std::string(row.method) == "ID3DXEffect::SetInt" ? S_OK : E_OUTOFMEMORY) << row.method;
    ClearTrace();
    log.lines.clear();
    // The following frame must succeed, draw once and log nothing.
    EXPECT_EQ(renderer->RenderScene(s.scene), S_OK) << row.method;
    EXPECT_EQ(Trace("DrawPrimitive(").size(), 1u) << row.method;
    EXPECT_TRUE(log.lines.empty()) << row.method << ": " << log.lines.front();
  }
  // A variant that cannot be made: one entry, the other instances draw, no rebuild every frame.
  IRenderer::IStandardMaterial* broken = s.Material(7);
  s.Add(mesh, broken);
  s.Add(mesh, s.Material(2));
  log.lines.clear();
  ClearTrace();
  // Over three frames the failure is logged only once, at the rebuild that adds both new
  // instances.
  for (int frame = 0; frame < 3; ++frame) ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  EXPECT_EQ(Entries("failure to create effect for instance with texnormal mesh"), 1);
  EXPECT_EQ(int(std::count_if(log.lines.begin(), log.lines.end(),
                              [](const std::string& l) { return l.rfind("begin", 0) == 0; })),
            1);
  // The broken instance stays out of the list. The two remaining entries draw twice a frame for 6
  // draws, and the one rebuild after the additions makes 2 builds.
  EXPECT_EQ(s.Count(2), 2u);
  EXPECT_EQ(Trace("DrawPrimitive(").size(), 6u);
  EXPECT_EQ(s.Builds(), 2u);
}

TEST_F(RenderPath, SingularWorldViewWarnsOnceUntilInvertibleAgain) {
  LitScene s(renderer, hooks);
  IRenderer::IInstance* instance = s.Add(s.Mesh(2), s.Material(1));
  const float zeros[12] = {};
  const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  const std::string warning =
      "warning Failure to invert WorldView matrix. Using WorldView matrix for normal transform instead of inverted "
      "transposed matrix.";
  // A zero transform makes the world-view matrix singular on every frame, yet the warning is
  // logged once.
  instance->SetTransform(zeros);
  for (int frame = 0; frame < 10; ++frame) ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  EXPECT_EQ(log.Count(warning), 1);
  // One invertible frame re-arms the warning, so the next singular frame logs it again.
  instance->SetTransform(identity);
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  instance->SetTransform(zeros);
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  EXPECT_EQ(log.Count(warning), 2);
}

TEST_F(RenderPath, ListsHoldWhatTheirCommandsRead) {
  // No LitScene here: every reference is released by hand so that the counts can be checked.
  IRenderer::IMesh* mesh = MakeMesh(3, Cube());
  IRenderer::IStandardMaterial* old = nullptr;
  IRenderer::IStandardMaterial* other = nullptr;
  ASSERT_EQ(renderer->CreateStandardMaterial(&old), S_OK);
  ASSERT_EQ(renderer->CreateStandardMaterial(&other), S_OK);
  old->SetLightingModel(1);
  IRenderer::IScene* scene = nullptr;
  ASSERT_EQ(renderer->CreateScene(&scene), S_OK);
  IRenderer::IInstance* instance = nullptr;
  ASSERT_EQ(renderer->CreateInstance(mesh, &instance), S_OK);
  instance->SetMaterial(old);
  IUnknown* handle = nullptr;
  ASSERT_EQ(scene->AddInstance(instance, &handle), S_OK);
  // This frame builds the lists, which take references to what their calls read.
  ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  // The old material goes from the instance and from its client; the lists still read it.
  instance->SetMaterial(other);
  EXPECT_EQ(old->Release(), 2u);  // the first-light and the additional-light draw call
  // These frames run while the lists are the only holders of old besides the instance's former
  // place.
  for (int frame = 0; frame < 10; ++frame) ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  // The instance released by its client and its handle between frames.
  EXPECT_EQ(instance->Release(), 3u);  // the scene's list and the two draw calls
  // With the instance removed from the scene and its lists rebuilt, only the client still holds
  // other.
  handle->Release();
  ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  EXPECT_EQ(RefCount(other), 1u);
  // A scene released with built lists.
  IRenderer::IInstance* second = nullptr;
  ASSERT_EQ(renderer->CreateInstance(mesh, &second), S_OK);
  second->SetMaterial(other);
  ASSERT_EQ(scene->AddInstance(second, &handle), S_OK);
  ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  handle->Release();
  // The scene goes first, with its lists built. It must drop its references to second, other and
  // mesh, so each later Release returns 0.
  EXPECT_EQ(scene->Release(), 0u);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(other->Release(), 0u);
  EXPECT_EQ(mesh->Release(), 0u);
}

}  // namespace

namespace {

TEST_F(RenderPath, OutOfRangeDescriptionsAreRefusedWithoutCompiling) {
  // The cache size beforehand shows that no refused description adds an entry.
  const uint32_t before = hooks->GetEffect3DCacheSize();
  CEffect3DDesc base;
  base.lighting_model = 1;
  base.active_light_count = 1;
  const struct {
    const char* field;
    std::function<void(CEffect3DDesc&)> set;
  } table[] = {
      {"lighting model 3", [](CEffect3DDesc& d) { d.lighting_model = 3; }},
      {"lighting model -1", [](CEffect3DDesc& d) { d.lighting_model = -1; }},
      {"normal technique 3", [](CEffect3DDesc& d) { d.normal_technique = 3; }},
      {"parallax technique 3", [](CEffect3DDesc& d) { d.parallax_technique = 3; }},
      {"ambient-diffuse texture type 2", [](CEffect3DDesc& d) { d.ambient_diffuse_texture_type = 2; }},
      {"specular texture type 2", [](CEffect3DDesc& d) { d.specular_texture_type = 2; }},
      {"normal texture type 2", [](CEffect3DDesc& d) { d.normal_tex_type = 2; }},
      {"height texture type 2", [](CEffect3DDesc& d) { d.height_texture_type = 2; }},
  };
  for (const auto& row : table) {
    // Each row changes one field of the same base, lighting model 1 with one active light.
    CEffect3DDesc d = base;
    row.set(d);
    HRESULT hr = S_OK;
    EXPECT_EQ(hooks->GetEffect3D(d, &hr), nullptr) << row.field;
    EXPECT_EQ(hr, E_INVALIDARG) << row.field;
  }
  EXPECT_EQ(hooks->GetEffect3DCacheSize(), before);
  EXPECT_TRUE(log.lines.empty());
}

// Lists hold the effects and declarations of the device they were built on: a new device
// rebuilds them, and one without shader model 3.0 gets no lit draw calls.
TEST_F(RenderPath, ListsAreRebuiltForANewDevice) {
  LitScene s(renderer, hooks);
  s.Add(s.Mesh(2), s.Material(1));
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  ASSERT_EQ(s.Count(2), 1u);
  const DisplayMode mode = {800, 600, 0, DisplayFormat(2)};
  auto recreate = [&](KvrD3D9CapsEdit edit) {
    // The device is made again while the caps edit is in force. Clearing the edit afterwards keeps
    // it away from later devices.
    ASSERT_EQ(renderer->DestroyDevice(), S_OK);
    KvrD3D9SetCapsEdit(edit);
    ASSERT_EQ(renderer->CreateDevice(hooks->GetWindow(), 0, &mode, false, 2, 1, 0, true), S_OK);
    KvrD3D9SetCapsEdit(nullptr);
  };
  // With shader model 2.0 caps, the next frame rebuilds for the new device and the lit list comes
  // out empty. The frame after that does not rebuild.
  recreate([](D3DCAPS9* caps) { caps->VertexShaderVersion = caps->PixelShaderVersion = D3DVS_VERSION(2, 0); });
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  EXPECT_EQ(s.Builds(), 2u);
  EXPECT_EQ(s.Count(2), 0u);
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  EXPECT_EQ(s.Builds(), 2u);
  // Meshes belong to the device that made them: the client makes its instance again.
  recreate(nullptr);
  // With default caps back, the first instance's mesh belongs to the previous device. Its handle
  // is released and a new instance with a new mesh is added.
  s.handles[0]->Release();
  s.handles[0] = nullptr;
  s.Add(s.Mesh(2), s.Material(1));
  ClearTrace();
  ASSERT_EQ(renderer->RenderScene(s.scene), S_OK);
  // This is the third build, and the one new instance is drawn once.
  EXPECT_EQ(s.Builds(), 3u);
  EXPECT_EQ(s.Count(2), 1u);
  EXPECT_EQ(Trace("DrawPrimitive(").size(), 1u);
}

}  // namespace
