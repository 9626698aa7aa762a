// Cameras: default view and projection, aiming, the frustum tests, first-person and orbiting
// moves, the interface table, and the scene manager's render of the active camera.
#include "scene_fixture.h"

using KVR_Scenes::BoundingBox;
using KVR_Scenes::Matrix4;
using KVR_Scenes::Vector4;

namespace {
constexpr float kPi = 3.14159265f;

void ExpectRows(const Matrix4& m, const std::vector<float>& rows, float tolerance) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], rows[i], tolerance) << "element " << i;
}
}  // namespace

// A new camera's view is the identity with -10 in element 13, an eye at height 10 before any
// update, and its projection uses the defaults: vertical field of view 0.785 (half angle 0.3925),
// aspect 4/3, near 0.01, far 1500.
TEST_F(SceneTest, NewCameraViewAndProjection) {
  ICameraSceneNode* camera = nullptr;
  ASSERT_EQ(scene->CreateCamera("eye", &camera), S_OK);
  Matrix4 view, projection;
  camera->GetViewMatrix(&view);
  ExpectRows(view, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -10, 0, 1}, 0.0f);
  camera->GetProjectionMatrix(&projection);
  // tan(0.3925) is about 0.4141, so ys is about 2.415 and the x scale at (0,0) about 1.811.
  const float ys = static_cast<float>(1.0 / std::tan(0.3925));
  EXPECT_NEAR(projection.At(1, 1), ys, 1e-5f);
  EXPECT_NEAR(projection.At(0, 0), ys / 1.3333334f, 1e-5f);
  // Right-handed terms: far/(near - far) = 1500/-1499.99, about -1.0000067, and near*far/(near -
  // far) = 15/-1499.99, about -0.0100, while (2,3) = -1 carries -z into w.
  EXPECT_FLOAT_EQ(projection.At(2, 2), 1500.0f / (0.01f - 1500.0f));
  EXPECT_FLOAT_EQ(projection.At(3, 2), 15.0f / (0.01f - 1500.0f));
  EXPECT_EQ(projection.At(2, 3), -1.0f);
  // The first update takes the node's position, the origin, as the eye.
  camera->Update(0.0f);
  camera->GetViewMatrix(&view);
  ExpectRows(view, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0.0f);
  camera->Release();
}

// The eye starts at (0,10,0), so aiming at (0,10,-5) looks along -z and the stored z axis, from
// target to eye, is +z.
TEST_F(SceneTest, LookAtAimsAndDegenerateTargetsStayFinite) {
  ICameraSceneNode* camera = nullptr;
  ASSERT_EQ(scene->CreateCamera("eye", &camera), S_OK);
  const Vector4 ahead = V(0, 10, -5);
  ASSERT_EQ(camera->LookAt(&ahead), S_OK);
  Vector4 z;
  camera->GetZAxis(&z);
  EXPECT_VEC3_NEAR(z, 0.0f, 0.0f, 1.0f, 1e-6f);
  Matrix4 view;
  camera->GetViewMatrix(&view);
  // LookAt only sets the axes; the view matrix still holds the old -10 translation because it is
  // rebuilt in Update.
  EXPECT_EQ(view.At(3, 1), -10.0f);  // unchanged until the next update
  // Straight below the eye: the right axis is kept; at the eye: only the target is stored.
  const Vector4 below = V(0, 0, 0), atEye = V(0, 10, 0);
  // From the eye at height 10, the origin lies straight below, so z becomes (0,1,0) and the cross
  // product with the up direction has no length.
  ASSERT_EQ(camera->LookAt(&below), S_OK);
  camera->GetZAxis(&z);
  EXPECT_VEC3_NEAR(z, 0.0f, 1.0f, 0.0f, 1e-6f);
  Vector4 right, up;
  camera->GetRightVector(&right);
  camera->GetUpVector(&up);
  EXPECT_VEC3_NEAR(right, 1.0f, 0.0f, 0.0f, 1e-6f);
  EXPECT_TRUE(std::isfinite(up.x) && std::isfinite(up.y) && std::isfinite(up.z));
  // A target equal to the eye gives no direction, so the z axis stays at the previous (0,1,0).
  ASSERT_EQ(camera->LookAt(&atEye), S_OK);
  camera->GetZAxis(&z);
  EXPECT_VEC3_NEAR(z, 0.0f, 1.0f, 0.0f, 1e-6f);
  camera->Release();
}

TEST_F(SceneTest, FrustumPlanesAndTheBoxMargin) {
  ICameraSceneNode* camera = nullptr;
  ASSERT_EQ(scene->CreateCamera("eye", &camera), S_OK);
  camera->Update(0.0f);  // eye at the origin, looking along -z
  const Vector4 eye = V(0, 0, 0), ahead = V(0, 0, -10), behind = V(0, 0, 10), far = V(0, 0, -1600);
  // The eye itself lies in front of the near plane at depth 0.01, so it counts as outside; the
  // point at -1600 lies beyond the far plane at 1500.
  EXPECT_EQ(camera->IsPointInFrustum(&eye), E_FAIL);
  EXPECT_EQ(camera->IsPointInFrustum(&ahead), S_OK);
  EXPECT_EQ(camera->IsPointInFrustum(&behind), E_FAIL);
  EXPECT_EQ(camera->IsPointInFrustum(&far), E_FAIL);
  // A sphere at z = +10 with radius 11 reaches z = -1, past the near plane; with radius 9 it only
  // reaches z = +1.
  EXPECT_EQ(camera->IsSphereInFrustum(&behind, 11.0f), S_OK);
  EXPECT_EQ(camera->IsSphereInFrustum(&behind, 9.0f), E_FAIL);
  // A small box left of the left plane (through the eye, normal (xs, 0, -1)): 4 units out still
  // counts as inside, 6 do not.
  Matrix4 projection;
  camera->GetProjectionMatrix(&projection);
  // With xs about 1.811, the plane normal has length about 2.069; at depth 10 the left edge lies
  // at x = -10/xs, about -5.52.
  const float xs = projection.At(0, 0), length = std::sqrt(xs * xs + 1.0f);
  const Vector4 onPlane = V(-10.0f / xs, 0, -10), normal = V(xs / length, 0, -1.0f / length);
  // The box test therefore tolerates a margin above 4 and below 6 units, unlike the point test.
  for (const auto& [outside, expected] : {std::pair<float, HRESULT>{4.0f, S_OK}, {6.0f, E_FAIL}}) {
    // The extra 0.1 gives each box a thickness of 0.1 along the normal.
    const float reach = outside + 0.1f;  // the box's far side
    BoundingBox box;
    box.min = V(onPlane.x - reach * normal.x, -0.1f, onPlane.z - reach * normal.z);
    box.max = V(onPlane.x - outside * normal.x, 0.1f, onPlane.z - outside * normal.z);
    // normal.z is negative, so stepping outward raises z and the min corner's z ends up above the
    // max corner's.
    if (box.min.z > box.max.z) std::swap(box.min.z, box.max.z);
    // Every corner lies at least `outside` beyond the plane.
    EXPECT_EQ(camera->IsBoxInFrustum(&box), expected) << outside;
    // The same beyond the far plane, at depth 1500 (no nearer through rounding).
    BoundingBox beyond;
    beyond.min = V(-0.1f, -0.1f, -1500.0f - reach);
    beyond.max = V(0.1f, 0.1f, -1500.0f - outside);
    EXPECT_EQ(camera->IsBoxInFrustum(&beyond), expected) << "far, " << outside;
  }
  // The point test has no margin: 0.1 either side of the far plane decides.
  const Vector4 inside = V(0, 0, -1499.9f), outsideFar = V(0, 0, -1500.1f);
  EXPECT_EQ(camera->IsPointInFrustum(&inside), S_OK);
  EXPECT_EQ(camera->IsPointInFrustum(&outsideFar), E_FAIL);
  camera->Release();
}

// The first-person camera also starts at height 10; moving back by -1 steps forward along -z to z
// = -1.
TEST_F(SceneTest, FirstPersonMovesAndTurns) {
  IFPCameraSceneNode* camera = nullptr;
  ASSERT_EQ(scene->CreateFPCamera("fp", &camera), S_OK);
  ASSERT_EQ(camera->MoveBack(-1.0f), S_OK);
  Vector4 position;
  camera->GetPosition(&position);
  EXPECT_VEC3_NEAR(position, 0.0f, 10.0f, -1.0f, 1e-6f);
  camera->Update(0.0f);
  Matrix4 view;
  camera->GetViewMatrix(&view);
  EXPECT_NEAR(view.At(3, 2), 1.0f, 1e-6f);  // -zAxis . eye
  // A positive yaw turns the view right; turning back restores the axes.
  Vector4 z0, z1;
  camera->GetZAxis(&z0);
  camera->Yaw(0.5f);
  camera->GetZAxis(&z1);
  EXPECT_LT(-z1.x, 0.0f + 1.0f);
  EXPECT_GT(-z1.x, 0.0f);
  camera->Yaw(-0.5f);
  camera->GetZAxis(&z1);
  EXPECT_VEC3_NEAR(z1, z0.x, z0.y, z0.z, 1e-6f);
  // MoveUp adds straight to y: 10 + 2 = 12.
  camera->MoveUp(2.0f);
  camera->GetPosition(&position);
  EXPECT_VEC3_NEAR(position, 0.0f, 12.0f, -1.0f, 1e-5f);
  // Aimed straight down, the forward axis has no horizontal part: the move does nothing.
  const Vector4 below = V(position.x, position.y - 5.0f, position.z);
  camera->LookAt(&below);
  // With the forward axis pointing straight down, flattening it to the ground gives a zero vector,
  // and the position must not turn into NaN.
  camera->MoveBack(3.0f);
  Vector4 after;
  camera->GetPosition(&after);
  EXPECT_VEC3_NEAR(after, position.x, position.y, position.z, 1e-4f);
  EXPECT_TRUE(std::isfinite(after.x) && std::isfinite(after.z));
  camera->Release();
}

// The camera orbits its parent: at (0,0,10) relative to the pivot, a quarter-turn yaw carries it
// to (10,0,0) at the same distance.
TEST_F(SceneTest, ModelViewCameraOrbitsItsParent) {
  IModelViewCameraSceneNode* camera = nullptr;
  ASSERT_EQ(scene->CreateModelViewCamera("orbit", &camera), S_OK);
  IMeshSceneNode* pivot = Cube("pivot");
  ASSERT_EQ(pivot->AttachChild(camera), S_OK);
  const Vector4 back = V(0, 0, 10);
  static_cast<ISceneNode*>(camera)->SetPosition(&back);
  camera->Update(0.0f);  // aimed at the pivot: upright
  camera->Yaw(kPi / 2);
  Vector4 position;
  camera->GetPosition(&position);
  EXPECT_VEC3_NEAR(position, 10.0f, 0.0f, 0.0f, 1e-4f);
  camera->Update(0.0f);
  Vector4 z;
  camera->GetZAxis(&z);
  EXPECT_VEC3_NEAR(z, 1.0f, 0.0f, 0.0f, 1e-4f);  // from the pivot to the eye
  camera->Release();
  pivot->Release();
}

TEST_F(SceneTest, CameraInterfaceTable) {
  ICameraSceneNode* plain = nullptr;
  IFPCameraSceneNode* fp = nullptr;
  IModelViewCameraSceneNode* orbit = nullptr;
  ASSERT_EQ(scene->CreateCamera("plain", &plain), S_OK);
  ASSERT_EQ(scene->CreateFPCamera("fp", &fp), S_OK);
  ASSERT_EQ(scene->CreateModelViewCamera("orbit", &orbit), S_OK);
  const IID* ids[] = {&IID_IUnknown, &IID_IKVRObject, &IID_ISceneNode, &IID_ICameraSceneNode,
                      &IID_IFPCameraSceneNode, &IID_IModelViewCameraSceneNode, &IID_IMeshSceneNode};
  // Each row lists, in the order of ids, which interface queries must succeed.
  struct Row {
    IUnknown* camera;
    bool answers[7];
  } rows[] = {
      {static_cast<ISceneNode*>(plain), {true, true, true, true, false, false, false}},
      {static_cast<ISceneNode*>(fp), {true, true, true, true, true, false, false}},
      {static_cast<ISceneNode*>(orbit), {true, true, true, true, false, true, false}},
  };
  for (const Row& row : rows) {
    for (int i = 0; i < 7; ++i) {
      // The log is cleared so that each failed query can be checked for exactly one error entry.
      logger.Clear();
      void* out = nullptr;
      const HRESULT result = row.camera->QueryInterface(*ids[i], &out);
      EXPECT_EQ(result == S_OK, row.answers[i]) << i;
      if (result == S_OK) {
        static_cast<IUnknown*>(static_cast<ISceneNode*>(plain))->AddRef();  // balanced below
        static_cast<ISceneNode*>(plain)->Release();
        // Drops the reference that the successful query added.
        row.camera->Release();
      } else {
        // A failed query must leave the out pointer null.
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(logger.CountEntries("Failed to query interface.", LOG_ERROR), 1);
      }
    }
  }
  orbit->Release();
  fp->Release();
  plain->Release();
}

TEST_F(SceneTest, RenderHandsTheActiveCameraToTheScene) {
  // With no active camera, Render still returns S_OK but Update fails, and nothing reaches the
  // renderer.
  EXPECT_EQ(scene->Render(), S_OK);
  EXPECT_EQ(scene->Update(0.02f), E_FAIL);
  EXPECT_TRUE(renderer.CallNames3D().empty());
  ICameraSceneNode* camera = nullptr;
  ASSERT_EQ(scene->CreateCamera("eye", &camera), S_OK);
  // A null camera is rejected; setting the camera already held again still succeeds.
  EXPECT_EQ(scene->SetActiveCamera(nullptr), E_FAIL);
  ASSERT_EQ(scene->SetActiveCamera(camera), S_OK);
  ASSERT_EQ(scene->SetActiveCamera(camera), S_OK);  // the held one again
  // The four values are expected to reach SetPerspectiveFov in the same order.
  camera->SetProjection(1.0f, 2.0f, 0.5f, 100.0f);
  const Vector4 at = V(1, 2, 3);
  static_cast<ISceneNode*>(camera)->SetPosition(&at);
  ASSERT_EQ(scene->Update(0.02f), S_OK);
  // Clears the calls recorded so far, so only those made by this Render are checked.
  renderer.calls3D.clear();
  ASSERT_EQ(scene->Render(), S_OK);
  EXPECT_EQ(renderer.CallNames3D(), (std::vector<std::string>{"SetPerspectiveFov", "SetViewMatrix", "RenderScene"}));
  EXPECT_EQ(renderer.calls3D[0].values, (std::vector<float>{1.0f, 2.0f, 0.5f, 100.0f}));
  Matrix4 view;
  camera->GetViewMatrix(&view);
  float expected[12];
  // SetViewMatrix must receive the camera's view as the 12 floats that ToMatrix4x3 produces.
  view.ToMatrix4x3(expected);
  EXPECT_EQ(renderer.calls3D[1].values, std::vector<float>(expected, expected + 12));
  ICameraSceneNode* active = nullptr;
  // GetActiveCamera hands out a reference, which is released just below.
  ASSERT_EQ(scene->GetActiveCamera(&active), S_OK);
  EXPECT_EQ(active, camera);
  active->Release();
  // SetClearColor goes to the renderer at once rather than waiting for the next Render.
  EXPECT_EQ(scene->SetClearColor(0.1f, 0.2f, 0.3f), S_OK);
  EXPECT_EQ(renderer.calls3D.back().name, "SetClearColor");
  camera->Release();
}
