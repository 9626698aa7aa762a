// Loads one file of every kind through the real core and plugins (images, a font, a mesh with
// its material and textures, vector images from a file and from primitives, a volume effect) and
// a scene from a KSC file with a subtree detached from it, a sky box, an emitter node with live
// particles, a vector node and animators holding cameras (the look animator's camera outlives
// the scene, which is destroyed first), then closes: run under
// valgrind by ctest, so that the plugins' close leaves no leak and no memory error. The
// Direct3D layer's recording backend stands in for GL (the driver's own allocations are not
// ours to check). Usage: close_probe <game data.zip>. Exit 0 when every load succeeded.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include <IEngine.h>
#include <ISceneManagerFactory.h>
#include <kvr_d3d9_host.h>

#include <ICircleTracker.h>
#include <ILookAnimator.h>
#include <IPositionAnimator.h>
#include <ISplineTracker.h>

#include "ff_fixtures.h"
#include "kscgen.h"
#include "volume_effect.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

// A sky box shown, an emitter node with live particles, a vector node, and two animators that
// move and aim cameras; the look animator is handed out still holding its camera.
bool Decorate(ISceneManagerFactory* factory, ISceneManager* level, ILookAnimator** look) {
  bool ok = true;
  ISkyBoxSceneNode* sky = nullptr;
  ok &= SUCCEEDED(level->CreateSkyBox(&sky)) && SUCCEEDED(level->SetSkyBox(&sky)) &&
        SUCCEEDED(sky->SetSideTexture(2, "tex_bg"));
  if (sky != nullptr) sky->Release();
  IEmitter3DSceneNode* emitter = nullptr;
  ok &= SUCCEEDED(level->CreateEmitter3DNode("burst", "fx_volume", &emitter));
  if (emitter != nullptr) {
    emitter->SetVisible(true);
    emitter->Release();
  }
  IVectorSceneNode* sign = nullptr;
  ok &= SUCCEEDED(level->CreateVectorNode("sign", "v", &sign));
  if (sign != nullptr) sign->Release();
  ICameraSceneNode* eye = nullptr;
  IModelViewCameraSceneNode* orbit = nullptr;
  ICircleTracker* circle = nullptr;
  ISplineTracker* spline = nullptr;
  IPositionAnimator* move = nullptr;
  ok &= SUCCEEDED(level->CreateCamera("eye", &eye)) && SUCCEEDED(level->CreateModelViewCamera("orbit", &orbit)) &&
        SUCCEEDED(factory->CreateCircleTracker("circle", &circle)) &&
        SUCCEEDED(factory->CreateSplineTracker("spline", &spline)) &&
        SUCCEEDED(factory->CreateLookAnimator("look", look)) && SUCCEEDED(factory->CreatePositionAnimator("move", &move));
  if (ok) {
    const KVR_Scenes::Vector4 a(0, 0, 0, 1), b(4, 0, 0, 1);
    spline->AddPoint(&a);
    spline->AddPoint(&b);
    (*look)->SetTracker(circle);
    move->SetTracker(spline);
    level->SetActiveCamera(eye);
    for (int frame = 0; frame < 3; ++frame) {
      ok &= SUCCEEDED((*look)->Animate(eye, 0.02f)) && SUCCEEDED(move->Animate(orbit, 0.02f)) &&
            SUCCEEDED(level->Update(0.02f)) && SUCCEEDED(level->Render());
    }
  }
  for (IUnknown* held : std::initializer_list<IUnknown*>{eye, orbit, circle, spline, move})
    if (held != nullptr) held->Release();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_probe <data.zip>\n");
    return 2;
  }
  const std::string data = std::string(argv[1]) + ";";
  const std::string own = "close_probe.zip";
  ff_fixtures::KmdOptions options;
  options.material = true;
  ff_fixtures::KvgBuilder kvg;
  kvg.Header(3).Point(0xFF0000, 1.0f, 1, 2).Polyline(0x00FF00, 3.0f, {0, 0, 10, 0, 10, 10}).Polygon(0xFF, {0, 0, 1, 0, 1, 1});
  const std::vector<uint8_t> volume = GlowTools::WriteGlowFile(GlowTools::VolumeTestEffect());
  if (!ff_fixtures::WriteZip(own, {{"box.kmd", ff_fixtures::CubeKmd(options), true},
                                   {"v.kvg", kvg.Bytes(), true},
                                   {"volume.glow", std::string(volume.begin(), volume.end()), true}}))
    return 2;
  const std::string scene = "close_probe_scene.zip";
  if (!kscgen::WriteZip(scene, kscgen::SceneFiles(kscgen::TwoBoxesAndALight()))) return 2;

  KvrD3D9SetBackend(KVR_D3D9_BACKEND_RECORDING);
  IEngine* engine = nullptr;
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  if (FAILED(GetEngine(&engine)) || engine->Initialize(0, "close probe", settings, 33, KVR_TEST_LOG_DIR "/close_probe.log", 0) < 0)
    return 3;
  void* plugin = nullptr;
  IResourceManager* resources = nullptr;
  int failures = 0;
  if (SUCCEEDED(engine->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0))) {
    ISceneManagerFactory* factory = static_cast<ISceneManagerFactory*>(plugin);
    if (SUCCEEDED(factory->GetResourceManager(&resources))) {
      const std::pair<std::string, const char*> loads[] = {
          {data + "cursor.png", "tex_cursor"}, {data + "bg.jpg", "tex_bg"}, {data + "DrunkC_18.kft", "fnt_main"},
          {data + "sun.glow", "fx_sun"},       {own + ";box.kmd", "box"},        {own + ";v.kvg", "v"},
          {own + ";volume.glow", "fx_volume"}};
      for (const auto& load : loads)
        if (FAILED(resources->Load(load.first.c_str(), load.second, nullptr))) {
          std::fprintf(stderr, "load of %s failed\n", load.first.c_str());
          ++failures;
        }
      const VectorPoint2D line[] = {{0, 0}, {5, 5}};
      VectorPrimitive primitive = {};
      primitive.kind = VECTOR_PRIMITIVE_POLYLINE;
      primitive.polyline = {2, line, 1, 1, 1, 0, 0.0f};
      if (FAILED(resources->CreateVectorData("line", 1, &primitive))) ++failures;
      resources->Release();
      ISceneManager* level = nullptr;
      if (FAILED(factory->CreateScene("level", &level)) ||
          FAILED(level->LoadScene((scene + ";scene.ksc").c_str(), (scene + ";meshes").c_str(),
                                  (scene + ";textures").c_str()))) {
        std::fprintf(stderr, "the KSC scene did not load\n");
        ++failures;
      }
      IMeshSceneNode *left = nullptr, *right = nullptr;
      if (level != nullptr && SUCCEEDED(level->FindMeshNode("box_left", &left)) &&
          SUCCEEDED(level->FindMeshNode("box_right", &right))) {
        right->DetachFromParent();
        left->AttachChild(right);
        left->DetachFromParent();  // the subtree goes when the probe lets go
      } else {
        ++failures;
      }
      if (right != nullptr) right->Release();
      if (left != nullptr) left->Release();
      ILookAnimator* look = nullptr;
      if (level != nullptr && !Decorate(factory, level, &look)) ++failures;
      // The scene goes before the look animator lets go of its camera.
      if (level != nullptr) {
        factory->UnloadScene("level", false, true);
        level->Release();
      }
      if (look != nullptr) look->Release();
    } else {
      ++failures;
    }
    factory->Release();
  } else {
    ++failures;
  }
  engine->Release();
  std::remove(own.c_str());
  std::remove(scene.c_str());
  return failures ? 1 : 0;
}
