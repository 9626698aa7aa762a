// The spline mode: a box that a position animator moves along a closed spline.
#include "spline_mode.h"

#include <IPositionAnimator.h>
#include <ISplineTracker.h>

#include "demo_mode.h"

namespace {

using namespace spline_demo;

ICameraSceneNode* g_camera = nullptr;
IMeshSceneNode* g_box = nullptr;
ILightSceneNode* g_light = nullptr;
ISplineTracker* g_spline = nullptr;
IPositionAnimator* g_move = nullptr;

bool Create(DemoScene& demo) {
  // Stops at the first failed creation; the nodes not made stay null, which Update's check and
  // Destroy's SafeRelease both allow.
  if (!DemoCheck(demo, demo.scene->CreateCube("box", &g_box), "CreateCube") ||
      !DemoCheck(demo, demo.scene->CreateLight("lamp", &g_light), "CreateLight") ||
      !DemoCheck(demo, demo.scene->CreateCamera("camera", &g_camera), "CreateCamera"))
    return false;
  const KVR_Scenes::Vector4 lamp(kLight[0], kLight[1], kLight[2], 1.0f);
  g_light->SetPosition(&lamp);
  // The lamp at z = 20 is about 20.5 units from the farthest control points (±4, ±2, 0), well
  // inside this range.
  g_light->SetRange(100.0f);
  const KVR_Scenes::Vector4 eye(kEye[0], kEye[1], kEye[2], 1.0f), origin(0.0f, 0.0f, 0.0f, 1.0f);
  g_camera->SetPosition(&eye);
  g_camera->LookAt(&origin);
  demo.scene->SetActiveCamera(g_camera);
  if (!DemoCheck(demo, demo.factory->CreateSplineTracker("path", &g_spline), "CreateSplineTracker") ||
      !DemoCheck(demo, demo.factory->CreatePositionAnimator("move", &g_move), "CreatePositionAnimator"))
    return false;
  // Points go in kPoints order, so the box runs (-4,-2), (4,-2), (4,2), (-4,2) and back to the
  // start; at kSpeed 1 one lap takes four seconds.
  for (const auto& p : kPoints) {
    const KVR_Scenes::Vector4 point(p[0], p[1], p[2], 1.0f);
    g_spline->AddPoint(&point);
  }
  g_spline->SetSpeed(kSpeed);
  g_move->SetTracker(g_spline);
  return true;
}

void Update(DemoScene&, float dt) {
  if (g_move != nullptr && g_box != nullptr) g_move->Animate(g_box, dt);
}

// Releases in reverse order of creation, leaving each pointer null.
void Destroy() {
  SafeRelease(g_move);
  SafeRelease(g_spline);
  SafeRelease(g_camera);
  SafeRelease(g_light);
  SafeRelease(g_box);
}

}  // namespace

const DemoMode kSplineMode = {"spline", Create, Update, Destroy};
