// The vector image passes of scenes on the real device: every primitive kind of one image where
// the CPU mapping puts it (3D through world, view and projection; 2D at a pixel position and
// size over everything), instances drawn once each, hidden and empty ones drawing nothing, the
// depth interplay with particles, kvg images, and failures closing what they opened.
#include <d3d9.h>
#include <d3dx9.h>
#include <kvr_d3d9_host.h>

#include <IFileTransfer.h>

#include "ff_fixtures.h"
#include "scene_passes_fixture.h"

namespace {

// The colours TestImage gives its primitives: red triangle, green wide polyline, yellow square,
// magenta and cyan Beziers, white points.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kYellow = 0xFFFFFF00, kMagenta = 0xFFFF00FF,
                   kCyan = 0xFF00FFFF, kWhite = 0xFFFFFFFF;

// Counts the lines of the trace that begin with start; a match counts only at the trace's start or
// right after a newline.
int CountLines(const std::string& trace, const std::string& start) {
  int n = 0;
  for (size_t at = 0; (at = trace.find(start, at)) != std::string::npos; ++at) n += at == 0 || trace[at - 1] == '\n';
  return n;
}

// One of each kind, all in image units from (1, 1) to (7, 6.5), scaled by k (widths too; the
// Bezier z stays 1, the homogeneous weight of its samples).
struct TestImage {
  explicit TestImage(float k) : k(k) {
    auto at = [&](std::initializer_list<float> xy, std::vector<VectorPoint2D>& out) {
      for (auto p = xy.begin(); p != xy.end(); p += 2) out.push_back({p[0] * k, p[1] * k});
    };
    // Triangle (1,5), (3,5), (2,6.5), with centroid (2, 5.5), which ExpectImage probes.
    at({1, 5, 3, 5, 2, 6.5f}, triangle);
    at({5, 5.5f, 7, 5.5f}, wide);
    // Square corners (1,3), (3,3), (3,2), (1,2); ExpectImage also expects yellow on the edge from
    // (1,2) back to (1,3).
    at({1, 3, 3, 3, 3, 2, 1, 2}, square);
    VectorPrimitive p = {};
    p.kind = 3, p.polygon = {3, triangle.data(), 1, 0, 0};
    primitives.push_back(p);
    p = {}, p.kind = 1, p.polyline = {2, wide.data(), 0, 1, 0, 0, 0.25f * k};
    primitives.push_back(p);
    p = {}, p.kind = 1, p.polyline = {4, square.data(), 1, 1, 0, 1, 0};
    primitives.push_back(p);
    for (int i = 0; i < 2; ++i) {
      p = {}, p.kind = 2;
      const float y = (i == 0 ? 3 : 2) * k;
      // The control points sit a third apart on one horizontal line, so the curve is the straight
      // segment from x 5 to 7, at y 3 (magenta, wide) or y 2 (cyan, narrow).
      const float xs[4] = {5, 5.6667f, 6.3333f, 7};
      for (int c = 0; c < 4; ++c) p.bezier.controls[c][0] = xs[c] * k, p.bezier.controls[c][1] = y, p.bezier.controls[c][2] = 1;
      p.bezier.r = i == 0 ? 1 : 0, p.bezier.g = i == 0 ? 0 : 1, p.bezier.b = 1;
      p.bezier.width = i == 0 ? 0.25f * k : 0;
      primitives.push_back(p);
    }
    for (float x : {3.0f, 4.0f, 5.0f}) {
      p = {}, p.kind = 0, p.point = {x * k, 1 * k, 1, 1, 1, 0};
      primitives.push_back(p);
    }
  }
  float k;
  std::vector<VectorPoint2D> triangle, wide, square;
  std::vector<VectorPrimitive> primitives;
};

// Image units to pixels.
using Map = std::function<void(float x, float y, float z, float& px, float& py)>;

}  // namespace

class VectorImages : public ScenePasses {
 protected:
  IRenderer::IVectorImage* MakeImage(const std::vector<VectorPrimitive>& primitives) {
    IRenderer::IVectorImage* image = nullptr;
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void.
    EXPECT_EQ(renderer->CreateVectorImage(uint32_t(primitives.size()), primitives.data(), &image), S_OK);
    return image;
  }
  // A 3D instance of the image translated by (tx, ty, tz), in the scene until the scene goes.
  IRenderer::IVectorImageInstance3D* Add3D(IRenderer::IVectorImage* image, float tx, float ty, float tz) {
    IRenderer::IVectorImageInstance3D* instance = nullptr;
    EXPECT_EQ(renderer->CreateVectorImageInstance3D(image, &instance), S_OK);
    // An identity 3x3 followed by the translation, so image units become world units shifted by
    // (tx, ty, tz).
    const float world[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, tx, ty, tz};
    EXPECT_EQ(instance->SetTransform(world), S_OK);
    IUnknown* handle = nullptr;
    EXPECT_EQ(scene->AddVectorImageInstance3D(instance, &handle), S_OK);
    handles.push_back(handle);
    instance->Release();
    return instance;
  }
  IRenderer::IVectorImageInstance2D* Add2D(IRenderer::IVectorImage* image, float x, float y, float size) {
    IRenderer::IVectorImageInstance2D* instance = nullptr;
    EXPECT_EQ(renderer->CreateVectorImageInstance2D(image, &instance), S_OK);
    EXPECT_EQ(instance->SetPosition(x, y), S_OK);
    EXPECT_EQ(instance->SetSize(size), S_OK);
    IUnknown* handle = nullptr;
    EXPECT_EQ(scene->AddVectorImageInstance2D(instance, &handle), S_OK);
    handles.push_back(handle);
    instance->Release();
    return instance;
  }
  void TearDown() override {
    // The handles are released before ScenePasses::TearDown releases the scene.
    for (IUnknown* handle : handles) handle->Release();
    ScenePasses::TearDown();
  }

  // The colour at the mapped point, or within one pixel of it for narrow lines and points.
  static bool Hits(const std::vector<uint32_t>& frame, float px, float py, uint32_t colour, int reach) {
    // Scans the (2*reach+1)-pixel square around the floored point; reach 1 covers 3x3 pixels,
    // enough for a one-pixel line that rounding moves by one.
    for (int dy = -reach; dy <= reach; ++dy)
      for (int dx = -reach; dx <= reach; ++dx)
        if (Near(At(frame, int(std::floor(px)) + dx, int(std::floor(py)) + dy), colour, 2)) return true;
    return false;
  }
  // A horizontal band of half width h around y: its colour at the centre, the clear colour two
  // pixels beyond either edge.
  static void ExpectBand(const std::vector<uint32_t>& frame, const Map& map, float x, float y, float z, float h,
                         uint32_t colour, const char* what) {
    float px, py, ex, top, bottom;
    map(x, y, z, px, py);
    map(x, y + h, z, ex, top);
    map(x, y - h, z, ex, bottom);
    // The 3D projection makes py fall as y rises while the 2D map does not, so the swap keeps top
    // above bottom. Under the (-4,-4,-5) shift, the wide polyline at y 5.5 maps to py 210 and its
    // edges to 202.5 and 217.5, so rows 200 and 219 must be clear.
    if (top > bottom) std::swap(top, bottom);
    EXPECT_TRUE(Near(At(frame, int(px), int(py)), colour, 2)) << what << " " << Hex(At(frame, int(px), int(py)));
    EXPECT_TRUE(Near(At(frame, int(px), int(std::floor(top)) - 2), kBlue, 2)) << what << " above";
    EXPECT_TRUE(Near(At(frame, int(px), int(std::ceil(bottom)) + 1), kBlue, 2)) << what << " below";
  }
  // Every primitive of TestImage(k) under `map`.
  void ExpectImage(const std::vector<uint32_t>& frame, const TestImage& image, const Map& map) {
    const float k = image.k;
    float px, py, qx, qy;
    // The triangle: its centroid, and two pixels below its lower edge (y = 5).
    map(2 * k, 5.5f * k, 0, px, py);
    EXPECT_TRUE(Near(At(frame, int(px), int(py)), kRed, 2)) << "polygon " << Hex(At(frame, int(px), int(py)));
    map(2 * k, 5 * k, 0, qx, qy);
    // The edge probe is taken on the side away from the triangle. In 3D the edge (py 240) lies
    // below the centroid (210), giving row 241; with k 25 in the 2D map it lies above (300 against
    // 325), giving row 298.
    EXPECT_TRUE(Near(At(frame, int(qx), int(qy > py ? std::ceil(qy) + 1 : std::floor(qy) - 2)), kBlue, 2))
        << "polygon edge";
    ExpectBand(frame, map, 6 * k, 5.5f * k, 0, 0.125f * k, kGreen, "wide polyline");
    // The Bezier is mapped with z 1, its control weight, so under the 3D shift it sits at view z
    // -4 rather than -5.
    ExpectBand(frame, map, 6 * k, 3 * k, 1, 0.125f * k, kMagenta, "wide Bezier");
    // The narrow square: its four edges, the closing one included, and its clear inside.
    const float edges[4][2] = {{2, 3}, {3, 2.5f}, {2, 2}, {1, 2.5f}};
    for (const float* xy : edges) {
      map(xy[0] * k, xy[1] * k, 0, px, py);
      EXPECT_TRUE(Hits(frame, px, py, kYellow, 1)) << "narrow polyline at " << xy[0] << "," << xy[1];
    }
    map(2 * k, 2.5f * k, 0, px, py);
    EXPECT_TRUE(Near(At(frame, int(px), int(py)), kBlue, 2)) << "inside the narrow polyline";
    map(6 * k, 2 * k, 1, px, py);
    EXPECT_TRUE(Hits(frame, px, py, kCyan, 1)) << "narrow Bezier";
    for (float x : {3.0f, 4.0f, 5.0f}) {
      map(x * k, 1 * k, 0, px, py);
      EXPECT_TRUE(Hits(frame, px, py, kWhite, 1)) << "point " << x;
      // The pixel three to the right of each point must be clear, so the points stay small.
      EXPECT_TRUE(Near(At(frame, int(px) + 3, int(py)), kBlue, 2)) << "beside point " << x;
    }
  }

  std::vector<IUnknown*> handles;
};

TEST_F(VectorImages, EveryPrimitiveLandsWhereTheCameraPutsIt) {
  const TestImage test(1);
  IRenderer::IVectorImage* image = MakeImage(test.primitives);
  // Moves the image's extent (x 1..7, y 1..6.5) to -3..3 and -3..2.5, centred five units in front
  // of the camera; the lambda applies the same shift.
  Add3D(image, -4, -4, -5);
  ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  ExpectImage(ReadBack(), test, [](float x, float y, float z, float& px, float& py) { ToPixel(x - 4, y - 4, z - 5, px, py); });
  image->Release();
}

TEST_F(VectorImages, InstancesDrawOnceEachAndHiddenOrEmptyOnesNotAtAll) {
  const TestImage test(1);
  IRenderer::IVectorImage* image = MakeImage(test.primitives);
  IRenderer::IVectorImage* empty = MakeImage({});
  Add3D(image, -4, -4, -5);
  ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  const std::string once = KvrD3D9GetCallLog();
  const int indexed = CountLines(once, "DrawIndexedPrimitive("), points = CountLines(once, "DrawPrimitive(");
  EXPECT_GT(indexed, 0);
  EXPECT_EQ(points, 1);

  NewFrame();
  Add3D(image, -4, -4, -8);
  ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  // The first instance is still in the scene, so two instances must double the indexed draws.
  EXPECT_EQ(CountLines(KvrD3D9GetCallLog(), "DrawIndexedPrimitive("), 2 * indexed);

  // Hidden instances and instances of an empty image: no call and no parameter set.
  NewFrame();
  // Empties the scene, so only the hidden and empty instances added below remain.
  for (IUnknown* handle : handles) handle->Release();
  handles.clear();
  Add3D(image, 0, 0, -5)->SetVisible(false);
  Add2D(image, 0, 0, 1)->SetVisible(false);
  Add3D(empty, 0, 0, -5);
  Add2D(empty, 10, 10, 3);
  ID3DXEffect* sky = hooks->GetFixedEffect(3);
  ID3DXEffect* vector = hooks->GetFixedEffect(2);
  // Known values are put into effect 3's world_matrix and effect 2's _2D_position; finding them
  // unchanged after the render shows that no parameter was written for these instances.
  D3DXMATRIX sentinel;
  D3DXMatrixScaling(&sentinel, 7, 7, 7);
  ASSERT_EQ(sky->SetMatrix(sky->GetParameterByName(nullptr, "world_matrix"), &sentinel), S_OK);
  const float position[2] = {-1, -2};
  ASSERT_EQ(vector->SetFloatArray(vector->GetParameterByName(nullptr, "_2D_position"), position, 2), S_OK);
  ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  const std::string none = KvrD3D9GetCallLog();
  EXPECT_EQ(CountLines(none, "DrawIndexedPrimitive(") + CountLines(none, "DrawPrimitive(") +
                CountLines(none, "SetIndices("),
            0)
      << none;
  D3DXMATRIX world;
  ASSERT_EQ(sky->GetMatrix(sky->GetParameterByName(nullptr, "world_matrix"), &world), S_OK);
  EXPECT_EQ(world._11, 7.0f);
  float now[2] = {};
  ASSERT_EQ(vector->GetFloatArray(vector->GetParameterByName(nullptr, "_2D_position"), now, 2), S_OK);
  EXPECT_EQ(now[0], -1.0f);
  EXPECT_TRUE(Near(At(ReadBack(), 400, 300), kBlue, 2));
  empty->Release();
  image->Release();
}

TEST_F(VectorImages, TwoDimensionalInstancesIgnoreTheCameraAndCoverTheScene) {
  // Behind the 2D image: a 3D square covering the whole view.
  const VectorPoint2D big[] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
  VectorPrimitive square = {};
  // A grey 100 x 100 square at z -10, where the view spans about ±13.3 by ±10, so it fills the
  // frame; 0.5 is compared as 0x80 within the tolerance.
  square.kind = 3, square.polygon = {4, big, 0.5f, 0.5f, 0.5f};
  IRenderer::IVectorImage* backdrop = MakeImage({square});
  Add3D(backdrop, 0, 0, -10);
  const TestImage test(25);
  IRenderer::IVectorImage* image = MakeImage(test.primitives);
  // TestImage(25) at (100, 50) with size 2: image x 25..175 lands on px 150..450 and y 25..162.5
  // on py 100..375, with y growing downward.
  Add2D(image, 100, 50, 2);
  auto map = [](float x, float y, float, float& px, float& py) { px = 100 + 2 * x, py = 50 + 2 * y; };
  ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  std::vector<uint32_t> frame = ReadBack();
  // The pixel (700, 500) lies outside the 2D image, so the backdrop shows there.
  EXPECT_TRUE(Near(At(frame, 700, 500), 0xFF808080, 2)) << Hex(At(frame, 700, 500));
  // Where the 2D image leaves the clear colour the backdrop shows; compare the image's own pixels.
  for (uint32_t& pixel : frame)
    if (Near(pixel, 0xFF808080, 2)) pixel = kBlue;
  ExpectImage(frame, test, map);

  // Another camera: the 2D image stays where it was.
  NewFrame();
  // A different view, under which the same 2D map must still hold.
  ASSERT_EQ(scene->SetViewLookAt(3, 2, 1, 0, 0, -10, 0, 1, 0), S_OK);
  ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  frame = ReadBack();
  for (uint32_t& pixel : frame)
    if (Near(pixel, 0xFF808080, 2)) pixel = kBlue;
  ExpectImage(frame, test, map);
  backdrop->Release();
  image->Release();
}

TEST_F(VectorImages, ParticlesTestDepthAgainstNearerPolygons) {
  const VectorPoint2D quad[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  VectorPrimitive square = {};
  square.kind = 3, square.polygon = {4, quad, 1, 0, 0};
  IRenderer::IVectorImage* image = MakeImage({square});
  // A red square of ±1 at z -5 covers the centre pixel. A white 0.5 billboard at -6 lies behind it
  // and one at -4 lies in front, so the centre reads red, then white.
  Add3D(image, 0, 0, -5);
  IRenderer::ITexture2D* white = MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF));
  IRenderer::BillboardRecord record = {};
  record.texture = white, record.r = record.g = record.b = record.a = 1, record.width = record.height = 0.5f;
  for (float z : {-6.0f, -4.0f}) {
    NewFrame();
    record.z = z;
    ASSERT_EQ(scene->SetParticles(1, &record), S_OK);
    ASSERT_EQ(renderer->RenderScene(scene), S_OK);
    EXPECT_TRUE(Near(At(ReadBack(), 400, 300), z < -5 ? kRed : kWhite, 2)) << z;
  }
  // Clears the particle list before the texture it points to is released.
  scene->SetParticles(0, nullptr);
  white->Release();
  image->Release();
}

TEST_F(VectorImages, KvgImagesDrawTheirShapes) {
  // A green triangle (-1,-1), (1,-1), (0,1) with centroid (0, -1/3), and a red polyline of width
  // 0.2 along y -1.5; y 1.2 lies above the apex at y 1 and must stay clear.
  const std::string kvg = ff_fixtures::KvgBuilder()
                              .Header(2)
                              .Polygon(0x00FF00, {-1, -1, 1, -1, 0, 1})
                              .Polyline(0xFF0000, 0.2f, {-1, -1.5f, 1, -1.5f})
                              .Bytes();
  const std::string zip = WriteArchive("images.zip", {{"image.kvg", kvg}});
  IFileTransfer* transfer = nullptr;
  ASSERT_EQ(files->Load((zip + ";image.kvg").c_str(), &transfer), S_OK);
  IRenderer::IVectorImage* image = nullptr;
  ASSERT_EQ(renderer->CreateVectorImagesFromTransfer(transfer, nullptr, &image), S_OK);
  transfer->Release();
  Add3D(image, 0, 0, -5);
  ASSERT_EQ(renderer->RenderScene(scene), S_OK);
  const std::vector<uint32_t> frame = ReadBack();
  float px, py;
  ToPixel(0, -1.0f / 3, -5, px, py);  // the triangle's centroid
  EXPECT_TRUE(Near(At(frame, int(px), int(py)), kGreen, 2)) << Hex(At(frame, int(px), int(py)));
  ToPixel(0, -1.5f, -5, px, py);
  EXPECT_TRUE(Near(At(frame, int(px), int(py)), kRed, 2)) << Hex(At(frame, int(px), int(py)));
  ToPixel(0, 1.2f, -5, px, py);
  EXPECT_TRUE(Near(At(frame, int(px), int(py)), kBlue, 2));
  image->Release();
}

TEST_F(VectorImages, DrawFailureIsReportedAndTheNextFrameDrawsAgain) {
  const TestImage test(1);
  IRenderer::IVectorImage* image = MakeImage(test.primitives);
  Add3D(image, -4, -4, -5);
  KvrD3D9InjectResult("DrawIndexedPrimitive", D3DERR_INVALIDCALL);
  EXPECT_EQ(renderer->RenderScene(scene), D3DERR_INVALIDCALL);
  // The ASSERT_GE below stops the test before lines[at + 1] is read when the entry is missing.
  const int at = log.Find("begin 3 failure to draw 3D vector images");
  ASSERT_GE(at, 0);
  EXPECT_EQ(log.lines[at + 1], "line file: src/RenderSystemPlugin/scene/scene.cpp");
  NewFrame();
  // The injected result does not outlast the failing frame: the next frame must succeed and draw
  // the whole image again.
  EXPECT_EQ(renderer->RenderScene(scene), S_OK);
  ExpectImage(ReadBack(), test, [](float x, float y, float z, float& px, float& py) { ToPixel(x - 4, y - 4, z - 5, px, py); });
  image->Release();
}
