// The sky box pass on the real device through the real core: the switches of a sky instance as
// the frame shows them, the alpha test left on by others, failing device calls with their
// entries (the effect closed again, so the next frame draws), and the lost device.
#include <dxerr.h>
#include <kvr_d3d9_host.h>

#include <functional>

#include <CEvent.h>
#include <IEventSystem.h>

#include "render2d_fixture.h"
#include "sky_cube.h"

namespace {

constexpr uint32_t kClear = 0xFF333333;

ULONG RefCount(IUnknown* object) {
  object->AddRef();
  return object->Release();
}
constexpr int kFront = 5;  // -Z, the face the camera looks at
constexpr uint32_t kFrontColour = SkyCube::kColours[kFront];

class SkyPass : public Render2D {
 protected:
  void SetUp() override {
    Render2D::SetUp();
    ASSERT_TRUE(cube.Build(renderer));
    ASSERT_EQ(renderer->CreateScene(&scene), S_OK);
    ASSERT_EQ(scene->SetSkyBox(cube.box), S_OK);
    ASSERT_EQ(SetSkyCamera(scene, kFront), S_OK);
    ASSERT_EQ(renderer->SetClearColor(0.2f, 0.2f, 0.2f), S_OK);
    log.lines.clear();
  }
  void TearDown() override {
    if (scene) scene->Release();
    cube.Release();
    Render2D::TearDown();
  }
  // A new frame with the scene rendered into it; the frame read back.
  HRESULT Render(IRenderer::IScene* which = nullptr) {
    NewFrame();
    const HRESULT hr = renderer->RenderScene(which ? which : scene);
    frame = ReadBack();
    return hr;
  }
  int Count(const std::string& line) const {
    const std::string trace = KvrD3D9GetCallLog();
    int n = 0;
    for (size_t at = 0; (at = trace.find(line + "\n", at)) != std::string::npos; at += line.size())
      n += at == 0 || trace[at - 1] == '\n';
    return n;
  }
  int SkyDraws() const { return Count("DrawPrimitive(4, 0, 2)"); }
  uint32_t Centre() const { return At(frame, 400, 300); }

  SkyCube cube;
  IRenderer::IScene* scene = nullptr;
  std::vector<uint32_t> frame;
};

TEST_F(SkyPass, SwitchesOfASkyInstance) {
  IRenderer::ISimpleSkyInstance* front = cube.faces[kFront];
  // Two further sky instances over the front face: one on a positions-only mesh, one on a mesh
  // with normals, both textured; neither is drawn.
  D3DXVECTOR3 corners[6];
  SkyFaceCorners(kFront, corners);
  const uint32_t indices[6] = {0, 1, 2, 3, 4, 5};
  const uint32_t* streams[3] = {indices, indices, indices};
  const uint32_t counts[3] = {6, 6, 6};
  const float zeros[18] = {};
  IRenderer::IMesh* pure = nullptr;
  IRenderer::IMesh* normal = nullptr;
  ASSERT_EQ(renderer->CreateMeshPure(streams, counts, 6, &corners[0].x, 0, &pure), S_OK);
  ASSERT_EQ(renderer->CreateMeshTexNormal(streams, counts, 6, &corners[0].x, 0, zeros, 1, zeros, 2, &normal), S_OK);
  IRenderer::ISimpleSkyInstance* others[2] = {};
  IUnknown* otherHandles[2] = {};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(renderer->CreateSimpleSkyInstance(i ? normal : pure, &others[i]), S_OK);
    ASSERT_EQ(others[i]->SetTexture(cube.textures[0]), S_OK);
    ASSERT_EQ(cube.box->AddInstance(others[i], &otherHandles[i]), S_OK);
  }
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Centre(), kFrontColour);
  EXPECT_EQ(SkyDraws(), 5) << "the other meshes are passed over";

  struct Case {
    const char* name;
    std::function<void()> change, undo;
    int draws;
    int statesSet;  // faces in view that are not hidden get their fill and cull modes
    uint32_t centre;
  };
  const Case cases[] = {
      {"hidden", [&] { front->SetVisible(false); }, [&] { front->SetVisible(true); }, 4, 4, kClear},
      {"culled by its clockwise winding", [&] { front->SetFaceCull(1); }, [&] { front->SetFaceCull(0); }, 5, 5, kClear},
      {"counter-clockwise culling keeps it", [&] { front->SetFaceCull(2); }, [&] { front->SetFaceCull(0); }, 5, 5,
       kFrontColour},
      {"culling switch on", [&] { front->SetCulling(true); }, [&] { front->SetCulling(false); }, 5, 5,
       kFrontColour},
      {"without texture", [&] { front->SetTexture(nullptr); }, [&] { front->SetTexture(cube.textures[kFront]); }, 4,
       5, kClear},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(Render(), S_OK) << c.name;
    EXPECT_EQ(SkyDraws(), c.draws) << c.name;
    EXPECT_EQ(Centre(), c.centre) << c.name;
    // Fill and cull modes are set for every shown face in view, drawn or not.
    EXPECT_EQ(Count("SetRenderState(8, 3)"), c.statesSet) << c.name;
    c.undo();
  }
  EXPECT_TRUE(log.lines.empty());
  for (int i = 0; i < 2; ++i) {
    otherHandles[i]->Release();
    others[i]->Release();
  }
  pure->Release();
  normal->Release();
}

// Wireframe: the face's outline and diagonal in its colour, its inside the clear colour.
TEST_F(SkyPass, WireframeFace) {
  ASSERT_EQ(cube.faces[kFront]->SetWireframe(true), S_OK);
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Count("SetRenderState(8, 2)"), 1);
  // The front face spans x 100..700 over the whole height; its diagonal runs from the bottom
  // left to the top right corner, through the centre.
  auto lineNear = [&](int x, int y) {
    for (int dx = -1; dx <= 1; ++dx)
      if (At(frame, x + dx, y) == kFrontColour) return true;
    return false;
  };
  EXPECT_TRUE(lineNear(400, 300)) << Hex(Centre());
  EXPECT_TRUE(lineNear(100, 450));
  EXPECT_TRUE(lineNear(699, 150));
  EXPECT_TRUE(lineNear(550, 150));
  EXPECT_EQ(At(frame, 250, 150), kClear);
  EXPECT_EQ(At(frame, 550, 450), kClear);
  // The side faces next to it stay solid.
  EXPECT_EQ(At(frame, 50, 300), SkyCube::kColours[1]);
}

// A released handle takes its face out of the next frame while the instance lives on; one sky
// box serves two scenes.
TEST_F(SkyPass, ReleasedHandleAndSharedSkyBox) {
  IRenderer::IScene* second = nullptr;
  ASSERT_EQ(renderer->CreateScene(&second), S_OK);
  ASSERT_EQ(second->SetSkyBox(cube.box), S_OK);
  ASSERT_EQ(SetSkyCamera(second, 0), S_OK);
  ASSERT_EQ(Render(second), S_OK);
  EXPECT_EQ(Centre(), SkyCube::kColours[0]);
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Centre(), kFrontColour);

  EXPECT_EQ(cube.handles[kFront]->Release(), 0u);
  cube.handles[kFront] = nullptr;
  EXPECT_EQ(RefCount(cube.faces[kFront]), 1u);
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Centre(), kClear);
  EXPECT_EQ(SkyDraws(), 4);
  ASSERT_EQ(Render(second), S_OK);
  EXPECT_EQ(Centre(), SkyCube::kColours[0]);
  second->Release();
}

// The alpha test a lit draw or a client leaves on does not remove sky texels of alpha 0.
TEST_F(SkyPass, AlphaTestLeftOnDoesNotRemoveTheSky) {
  SkyCube clear;
  ASSERT_TRUE(clear.Build(renderer, 0));
  ASSERT_EQ(scene->SetSkyBox(clear.box), S_OK);
  NewFrame();
  IDirect3DDevice9* device = hooks->GetDevice();
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device->SetRenderState(D3DRS_ALPHAREF, 127);
  ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  frame = ReadBack();
  EXPECT_EQ(Centre() & 0xFFFFFF, kFrontColour & 0xFFFFFF) << Hex(Centre());
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

// A failing device call in the pass: one entry with its lines, the call's result, and the next
// frame draws the sky again (the effect was ended).
TEST_F(SkyPass, FailingDeviceCalls) {
  const struct {
    const char* method;
    const char* message;
  } cases[] = {{"DrawPrimitive", "failure to draw skybox"},
               {"SetVertexDeclaration", "failure to set vertex declaration for skybox mesh"},
               {"SetStreamSource", "failure to set stream source for skybox mesh"}};
  for (const auto& c : cases) {
    log.lines.clear();
    KvrD3D9InjectResult(c.method, D3DERR_INVALIDCALL);
    EXPECT_EQ(Render(), D3DERR_INVALIDCALL) << c.method;
    ASSERT_EQ(log.lines.size(), 5u) << c.method;
    EXPECT_EQ(log.lines[0], std::string("begin 3 ") + c.message);
    EXPECT_EQ(log.lines[1], "line file: src/RenderSystemPlugin/scene/scene.cpp");
    EXPECT_EQ(log.lines[2].compare(0, 11, "line line: "), 0);
    EXPECT_EQ(log.lines[3], std::string("line description: ") + DXGetErrorDescriptionA(D3DERR_INVALIDCALL));
    EXPECT_EQ(log.lines[4], "end");
    EXPECT_EQ(Render(), S_OK) << c.method;
    EXPECT_EQ(Centre(), kFrontColour) << c.method;
    EXPECT_EQ(SkyDraws(), 5) << c.method;
  }
}

// While the device is lost RenderScene answers D3DERR_DEVICELOST without an entry; after
// "Fps Timer" resets the device the sky draws again.
TEST_F(SkyPass, LostDevice) {
  IDirect3DDevice9* device = hooks->GetDevice();
  KvrD3D9SetDeviceLost(device, TRUE);
  EXPECT_EQ(renderer->Present(), D3DERR_DEVICELOST);
  IEventSystem* events = nullptr;
  ASSERT_EQ(renderer->GetEventSystem(&events), S_OK);
  auto fpsTimer = [&] {
    CEvent* timer = new CEvent("Fps Timer");
    events->Dispatch(timer);
    timer->Release();
  };
  fpsTimer();  // still lost: the back-buffer surfaces are gone
  log.lines.clear();
  EXPECT_EQ(renderer->RenderScene(scene), D3DERR_DEVICELOST);
  EXPECT_TRUE(log.lines.empty());
  KvrD3D9SetDeviceLost(device, FALSE);
  fpsTimer();
  ASSERT_EQ(Render(), S_OK);
  EXPECT_EQ(Centre(), kFrontColour);
  EXPECT_EQ(SkyDraws(), 5);
  events->Release();
}

}  // namespace
