// The sky mode: a sky box around a camera that a look animator turns on a circle.
#include "sky_mode.h"

#include <string>

#include <ICircleTracker.h>
#include <ILookAnimator.h>

#include "demo_mode.h"

namespace {

using namespace sky_demo;

// Face names in the side-index order 0 to 5 that SetSideTexture takes; each is also the resource
// name its texture is loaded under.
constexpr const char* kSides[6] = {"skybox_top", "skybox_bottom", "skybox_front",
                                   "skybox_back", "skybox_left", "skybox_right"};

ICameraSceneNode* g_camera = nullptr;
ISkyBoxSceneNode* g_sky = nullptr;
ICircleTracker* g_circle = nullptr;
ILookAnimator* g_look = nullptr;

bool Create(DemoScene& demo) {
  IResourceManager* resources = nullptr;
  demo.factory->GetResourceManager(&resources);
  if (!DemoCheck(demo, demo.scene->CreateSkyBox(&g_sky), "CreateSkyBox")) return false;
  for (int side = 0; side < 6; ++side) {
    const std::string path = std::string(kTextures) + ";" + kSides[side] + ".png";
    // A failed texture load is only logged, and the side still gets its name; for side 0 the path
    // is "sky.zip;skybox_top.png".
    DemoCheck(demo, resources->Load(path.c_str(), kSides[side], nullptr), "loading a sky texture");
    g_sky->SetSideTexture(side, kSides[side]);
  }
  if (!DemoCheck(demo, demo.scene->SetSkyBox(&g_sky), "SetSkyBox")) return false;
  if (!DemoCheck(demo, demo.scene->CreateCamera("camera", &g_camera), "CreateCamera")) return false;
  demo.scene->SetActiveCamera(g_camera);
  if (!DemoCheck(demo, demo.factory->CreateCircleTracker("circle", &g_circle), "CreateCircleTracker") ||
      !DemoCheck(demo, demo.factory->CreateLookAnimator("look", &g_look), "CreateLookAnimator"))
    return false;
  g_circle->SetRadius(kRadius);
  g_circle->SetSpeed(kTurnRate);
  // The animator aims the camera from the tracker's circle, and Update advances it by dt through
  // Animate.
  g_look->SetTracker(g_circle);
  return true;
}

void Update(DemoScene&, float dt) {
  if (g_look != nullptr && g_camera != nullptr) g_look->Animate(g_camera, dt);
}

// Releases in reverse order of creation; SafeRelease nulls each pointer, so a Create that failed
// partway is covered too.
void Destroy() {
  SafeRelease(g_look);
  SafeRelease(g_circle);
  SafeRelease(g_camera);
  SafeRelease(g_sky);
}

}  // namespace

const DemoMode kSkyMode = {"sky", Create, Update, Destroy};
