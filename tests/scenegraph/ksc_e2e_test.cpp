// A generated KSC archive through the real core, file formats plugin and renderer (offscreen):
// the load's result and its status and progress lines in the core's log, both boxes found with
// the mesh and material of their names, and the drawn frame read back against the CPU
// projection of the boxes and the lighting of their faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <IEngine.h>
#include <ISceneManagerFactory.h>

#include "kscgen.h"

extern "C" HRESULT GetEngine(IEngine** out);

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The drawn run's camera and clear colour; the camera's projection is the default one (vertical
// field of view 0.785, aspect 4/3, near 0.01, far 1500). From below and in front it sees both
// boxes' front faces, which face the light, and their bottoms, which face away from it.
constexpr float kEye[3] = {0.0f, -4.0f, 0.0f}, kTarget[3] = {0.0f, -1.0f, -10.0f};
constexpr float kClear[3] = {0.1f, 0.1f, 0.2f};
constexpr int kWidth = 800, kHeight = 600;

struct Point2 {
  float x, y;
};

// The pixel position of a world point through a right-handed look-at view from kEye to kTarget
// (up +y) and the camera's perspective projection, as the screen maps it.
Point2 Project(const float p[3]) {
  float z[3], x[3], y[3];
  for (int i = 0; i < 3; ++i) z[i] = kEye[i] - kTarget[i];
  const auto normalise = [](float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] /= length;
  };
  normalise(z);
  x[0] = z[2], x[1] = 0.0f, x[2] = -z[0];  // (0, 1, 0) x z
  normalise(x);
  y[0] = z[1] * x[2] - z[2] * x[1], y[1] = z[2] * x[0] - z[0] * x[2], y[2] = z[0] * x[1] - z[1] * x[0];
  float d[3];
  for (int i = 0; i < 3; ++i) d[i] = p[i] - kEye[i];
  const float vx = d[0] * x[0] + d[1] * x[1] + d[2] * x[2];
  const float vy = d[0] * y[0] + d[1] * y[1] + d[2] * y[2];
  const float vz = d[0] * z[0] + d[1] * z[1] + d[2] * z[2];
  const float ys = static_cast<float>(1.0 / std::tan(0.785 / 2.0)), xs = ys / 1.3333334f;
  return {(1.0f + xs * vx / -vz) * kWidth / 2.0f, (1.0f - ys * vy / -vz) * kHeight / 2.0f};
}

// The convex outline of a box's eight projected corners, counter-clockwise on screen.
std::vector<Point2> Silhouette(const float centre[3], float half) {
  std::vector<Point2> corners;
  for (int i = 0; i < 8; ++i) {
    const float p[3] = {centre[0] + (i & 1 ? half : -half), centre[1] + (i & 2 ? half : -half),
                        centre[2] + (i & 4 ? half : -half)};
    corners.push_back(Project(p));
  }
  std::sort(corners.begin(), corners.end(), [](Point2 a, Point2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  const auto turn = [](Point2 o, Point2 a, Point2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<Point2> hull;
  for (int pass = 0; pass < 2; ++pass) {
    const size_t start = hull.size();
    for (const Point2& p : corners) {
      while (hull.size() >= start + 2 && turn(hull[hull.size() - 2], hull.back(), p) <= 0) hull.pop_back();
      hull.push_back(p);
    }
    hull.pop_back();
    std::reverse(corners.begin(), corners.end());
  }
  return hull;
}

bool Inside(const std::vector<Point2>& hull, Point2 p) {
  for (size_t i = 0; i < hull.size(); ++i) {
    const Point2 a = hull[i], b = hull[(i + 1) % hull.size()];
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0) return false;
  }
  return true;
}

ISceneManager* g_scene = nullptr;
ICameraSceneNode* g_camera = nullptr;

void UpdateScene() { g_scene->Update(0.0f); }
void RenderScene() { g_scene->Render(); }
void ReleaseScene() {
  g_camera->Release();
  g_scene->Release();
  g_camera = nullptr, g_scene = nullptr;
}

// The second frame of the loaded scene seen from kEye, as RGB.
struct Shot {
  int width = 0, height = 0;
  unsigned char* pixels = nullptr;
  ~Shot() { stbi_image_free(pixels); }
  const unsigned char* At(Point2 p) const {
    const int x = std::clamp(static_cast<int>(std::floor(p.x)), 0, width - 1);
    const int y = std::clamp(static_cast<int>(std::floor(p.y)), 0, height - 1);
    return pixels + (y * width + x) * 3;
  }
};

bool Near(const unsigned char* pixel, const int expected[3], int tolerance) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(pixel[c] - expected[c]) > tolerance) return false;
  return true;
}

std::string Rgb(const unsigned char* p) {
  return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}


// An engine set to run two unpaced frames and save the second as `shotPath`, and its scenes
// plugin; null when it cannot start.
ISceneManagerFactory* StartForTwoFrames(IEngine*& engine, const char* title, const std::string& log,
                                        const std::string& shotPath) {
  std::remove(shotPath.c_str());
  setenv("KVR_FRAMES", "2", 1);
  setenv("KVR_FRAME_MS", "0", 1);
  setenv("KVR_SCREENSHOT", ("2:" + shotPath).c_str(), 1);
  const RenderSettings settings = {kWidth, kHeight, 32, 0, 0, 1};
  void* plugin = nullptr;
  if (GetEngine(&engine) != S_OK || engine->Initialize(0, title, settings, 33, log.c_str(), 0) < 0 ||
      engine->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0) != S_OK)
    return nullptr;
  return static_cast<ISceneManagerFactory*>(plugin);
}

// Shows g_scene from kEye on the clear colour, runs the engine (its two frames, set up by the
// caller's switches), and reads the second frame back into `shot`; false when any step fails.
bool ShowAndShoot(IEngine* engine, ISceneManagerFactory* factory, const std::string& shotPath, Shot& shot) {
  g_scene->SetClearColor(kClear[0], kClear[1], kClear[2]);
  if (g_scene->CreateCamera("eye", &g_camera) != S_OK) return false;
  const KVR_Scenes::Vector4 eye(kEye[0], kEye[1], kEye[2], 1.0f), target(kTarget[0], kTarget[1], kTarget[2], 1.0f);
  g_camera->SetPosition(&eye);
  g_camera->LookAt(&target);
  if (g_scene->SetActiveCamera(g_camera) != S_OK) return false;
  engine->SetCallback(ENGINE_CALLBACK_UPDATE, UpdateScene);
  engine->SetCallback(ENGINE_CALLBACK_DRAW, RenderScene);
  engine->SetCallback(ENGINE_CALLBACK_DESTROY, ReleaseScene);
  factory->Release();  // uncounted, and gone with the plugins when the loop ends
  const bool ran = engine->Run() >= 0;
  engine->Release();
  unsetenv("KVR_FRAMES");
  unsetenv("KVR_FRAME_MS");
  unsetenv("KVR_SCREENSHOT");
  int channels = 0;
  shot.pixels = stbi_load(shotPath.c_str(), &shot.width, &shot.height, &channels, 3);
  return ran && shot.pixels != nullptr && shot.width == kWidth;
}
}  // namespace

TEST(KscThroughTheCore, GeneratedArchiveLoads) {
  const std::string log = "ksc_e2e.log";
  std::remove(log.c_str());
  ASSERT_TRUE(kscgen::WriteZip("scene.zip", kscgen::SceneFiles(kscgen::TwoBoxesAndALight())));
  IEngine* engine = nullptr;
  ASSERT_EQ(GetEngine(&engine), S_OK);
  const RenderSettings settings = {800, 600, 32, 0, 0, 1};
  ASSERT_GE(engine->Initialize(0, "ksc e2e", settings, 33, log.c_str(), 0), 0);
  void* plugin = nullptr;
  ASSERT_EQ(engine->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0), S_OK);
  ISceneManagerFactory* factory = static_cast<ISceneManagerFactory*>(plugin);
  ISceneManager* scene = nullptr;
  ASSERT_EQ(factory->CreateScene("level", &scene), S_OK);
  EXPECT_EQ(scene->LoadScene("scene.zip;scene.ksc", "scene.zip;meshes", "scene.zip;textures"), S_OK);
  IResourceManager* resources = nullptr;
  ASSERT_EQ(factory->GetResourceManager(&resources), S_OK);
  for (const char* name : {"box_left", "box_right"}) {
    IMeshSceneNode* node = nullptr;
    ASSERT_EQ(scene->FindMeshNode(name, &node), S_OK) << name;
    IMaterial* material = nullptr;
    ASSERT_EQ(node->GetMaterial(&material), S_OK);
    char text[64] = {};
    material->GetName(text);
    EXPECT_STREQ(text, name);
    material->Release();
    IMesh* mesh = nullptr;
    EXPECT_EQ(resources->GetMesh(name, &mesh), S_OK);
    if (mesh != nullptr) mesh->Release();
    node->Release();
  }
  IRenderer::IScene* rendererScene = nullptr;
  const bool drawn = scene->GetRendererScene(&rendererScene) == S_OK;
  if (rendererScene != nullptr) rendererScene->Release();
  resources->Release();
  scene->Release();
  factory->Release();
  engine->Release();
  const std::string text = ReadText(log);
  size_t at = 0;
  for (const char* line : {"status: Loading scene from scene.zip;scene.ksc file.", "status: ***",
                           "progress: Loading scene...33%", "progress: Loading scene...66%",
                           "progress: Loading scene...100%"}) {
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << line;
  }
  std::remove("scene.zip");
  // The renderer makes the manager's scene.
  EXPECT_TRUE(drawn);
  EXPECT_EQ(text.find("Failed to create SceneManager."), std::string::npos);
}

TEST(KscThroughTheCore, DrawnBoxesShowTheirTexturesAndTheLight) {
  const std::string archive = "ksc_drawn.zip", shotPath = "ksc_drawn.png";
  const kscgen::Options options = kscgen::TwoBoxesAndALight();
  ASSERT_TRUE(kscgen::WriteZip(archive, kscgen::SceneFiles(options)));
  IEngine* engine = nullptr;
  ISceneManagerFactory* factory = StartForTwoFrames(engine, "ksc drawn", KVR_TEST_LOG_DIR "/ksc_drawn.log", shotPath);
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(factory->CreateScene("drawn", &g_scene), S_OK);
  ASSERT_EQ(g_scene->LoadScene((archive + ";scene.ksc").c_str(), (archive + ";meshes").c_str(),
                               (archive + ";textures").c_str()),
            S_OK);
  Shot shot;
  const bool shown = ShowAndShoot(engine, factory, shotPath, shot);
  std::remove(archive.c_str());
  ASSERT_TRUE(shown);

  // The boxes are 2-unit cubes; the light's cube is the built-in unit cube scaled 5.
  const kscgen::Entity& left = options.entities[0];
  const kscgen::Entity& right = options.entities[1];
  const kscgen::Entity& light = options.entities[2];
  const float leftCentre[3] = {left.x, left.y, left.z}, rightCentre[3] = {right.x, right.y, right.z};
  const float lightCentre[3] = {light.x, light.y, light.z};
  const std::vector<Point2> outlines[2] = {Silhouette(leftCentre, 1.0f), Silhouette(rightCentre, 1.0f)};
  const std::vector<Point2> lightOutline = Silhouette(lightCentre, 2.5f);
  const int clear[3] = {static_cast<int>(kClear[0] * 255.0f + 0.5f), static_cast<int>(kClear[1] * 255.0f + 0.5f),
                        static_cast<int>(kClear[2] * 255.0f + 0.5f)};

  // 2 px outside each outline the clear colour (where no other object stands), 2 px inside not.
  for (const std::vector<Point2>& outline : outlines) {
    for (size_t i = 0; i < outline.size(); ++i) {
      const Point2 a = outline[i], b = outline[(i + 1) % outline.size()];
      const float length = std::hypot(b.x - a.x, b.y - a.y);
      if (length < 8.0f) continue;
      const Point2 outward = {(b.y - a.y) / length, -(b.x - a.x) / length};
      for (float f : {0.25f, 0.5f, 0.75f}) {
        const Point2 on = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
        const Point2 out = {on.x + 2.0f * outward.x, on.y + 2.0f * outward.y};
        const Point2 in = {on.x - 2.0f * outward.x, on.y - 2.0f * outward.y};
        if (!Inside(outlines[0], out) && !Inside(outlines[1], out) && !Inside(lightOutline, out)) {
          EXPECT_TRUE(Near(shot.At(out), clear, 3)) << "outside at " << out.x << "," << out.y << ": " << Rgb(shot.At(out));
        }
        EXPECT_FALSE(Near(shot.At(in), clear, 3)) << "inside at " << in.x << "," << in.y;
      }
    }
  }

  // A face turned from the light shows its texture under the ambient term alone (the kmd's
  // ambient is white); the front faces turn towards the light (255, 128, 0), so red gains most,
  // green half as much and blue nothing.
  for (const kscgen::Entity* box : {&left, &right}) {
    SCOPED_TRACE(box->name);
    const int texel[3] = {static_cast<int>((box->texture >> 16) & 0xFF), static_cast<int>((box->texture >> 8) & 0xFF),
                          static_cast<int>(box->texture & 0xFF)};
    const float bottom[3] = {box->x, box->y - 1.0f, box->z}, front[3] = {box->x, box->y, box->z + 1.0f};
    const unsigned char* unlit = shot.At(Project(bottom));
    EXPECT_TRUE(Near(unlit, texel, 3)) << Rgb(unlit);
    // The light's share on the front face's centre: its direction's part along the normal.
    const float toLight[3] = {light.x - front[0], light.y - front[1], light.z - front[2]};
    const float facing = toLight[2] / std::sqrt(toLight[0] * toLight[0] + toLight[1] * toLight[1] + toLight[2] * toLight[2]);
    const float lightColour[3] = {light.r / 255.0f, light.g / 255.0f, light.b / 255.0f};
    int expected[3];
    for (int c = 0; c < 3; ++c)
      expected[c] = static_cast<int>(std::lround(std::min(1.0f, texel[c] / 255.0f * (1.0f + facing * lightColour[c])) * 255.0f));
    const unsigned char* lit = shot.At(Project(front));
    EXPECT_TRUE(Near(lit, expected, 3)) << Rgb(lit) << " against " << expected[0] << "," << expected[1] << "," << expected[2];
    // Gains relative to the unlit face: red above green above blue, which gains nothing.
    const auto gain = [&](int c) { return static_cast<float>(lit[c] - unlit[c]) / static_cast<float>(unlit[c]); };
    EXPECT_GT(gain(0), gain(1));
    EXPECT_GT(gain(1), 0.1f);
    EXPECT_LE(std::abs(lit[2] - unlit[2]), 3);
  }
}

namespace {

// A box's bottom face at (u, v) in 0..1, projected: the face turned from the light above, so it
// shows its texture under the ambient term alone.
Point2 BottomAt(float x, float y, float z, float half, float u, float v) {
  const float p[3] = {x - half + 2.0f * half * u, y - half, z - half + 2.0f * half * v};
  return Project(p);
}

bool Reddish(const unsigned char* p) { return p[0] > 200 && p[1] < 100 && p[2] < 100; }
bool Whitish(const unsigned char* p) { return p[0] > 200 && p[1] > 150 && p[2] > 150; }
bool Bluish(const unsigned char* p) { return p[2] > 200 && p[0] < 100; }

// The texel centres of a 2x2 texture on a bottom face: the default checker shows red and white
// there, and no blue.
void ExpectDefaultChecker(const Shot& shot, float x, float y, float z, float half) {
  int red = 0, white = 0, blue = 0;
  std::string seen;
  for (float u : {0.25f, 0.75f})
    for (float v : {0.25f, 0.75f}) {
      const unsigned char* p = shot.At(BottomAt(x, y, z, half, u, v));
      red += Reddish(p), white += Whitish(p), blue += Bluish(p);
      seen += Rgb(p) + " ";
    }
  EXPECT_GE(red, 1) << seen;
  EXPECT_GE(white, 1) << seen;
  EXPECT_EQ(blue, 0) << seen;
}

}  // namespace

// Textures at the archive's root, under "textures\" and under "textures/" draw their red boxes
// red; a texture the archive lacks leaves its box with the default red and white checker and one
// warning. The scene is loaded after another was unloaded with its unused resources freed, so
// the light's cube and a CreateCube node must still find the built-in cube, material and texture.
TEST(KscThroughTheCore, ZipLayoutsAndTheBuiltInsAfterAnUnload) {
  const std::string log = "ksc_layouts.log", shotPath = "ksc_layouts.png";
  constexpr float kZ = -12.0f;
  struct Layout {
    const char* archive;
    const char* box;
    float x;
    const char* textureFolder;  // where the archive stores the texture; null: nowhere
  } layouts[] = {
      {"layout_root.zip", "root_red", -5.0f, ""},
      {"layout_back.zip", "back_red", -2.5f, "textures\\"},
      {"layout_slash.zip", "slash_red", 0.0f, "textures/"},
      {"layout_missing.zip", "missing_tex", 2.5f, nullptr},
  };
  kscgen::Entity light;
  light.light = true;
  light.name = "lamp";
  light.x = 0.0f, light.y = 6.0f, light.z = -16.0f;
  light.range = 100.0f;
  for (const Layout& layout : layouts) {
    kscgen::Options options;
    kscgen::Entity box;
    box.name = layout.box;
    box.x = layout.x, box.z = kZ;
    box.texture = 0xFFFF0000u;
    options.entities = {box};
    if (layout.textureFolder == nullptr) options.entities.push_back(light);
    std::vector<std::pair<std::string, std::string>> files;
    for (auto& [name, bytes] : kscgen::SceneFiles(options)) {
      const size_t folder = name.find(kscgen::kTextureFolder);
      if (folder == 0 && layout.textureFolder == nullptr) continue;
      if (folder == 0) name = layout.textureFolder + name.substr(std::strlen(kscgen::kTextureFolder));
      files.emplace_back(name, bytes);
    }
    ASSERT_TRUE(kscgen::WriteZip(layout.archive, files));
  }
  std::remove(log.c_str());
  IEngine* engine = nullptr;
  ISceneManagerFactory* factory = StartForTwoFrames(engine, "ksc layouts", log, shotPath);
  ASSERT_NE(factory, nullptr);
  const auto load = [](ISceneManager* scene, const std::string& archive) {
    return scene->LoadScene((archive + ";scene.ksc").c_str(), (archive + ";meshes").c_str(),
                            (archive + ";textures").c_str());
  };
  // Level 1 comes and goes, freeing what nothing holds any more.
  ISceneManager* first = nullptr;
  ASSERT_EQ(factory->CreateScene("level1", &first), S_OK);
  ASSERT_EQ(load(first, "layout_root.zip"), S_OK);
  ASSERT_EQ(factory->UnloadScene("level1", true, true), S_OK);
  first->Release();
  ASSERT_EQ(factory->CreateScene("level2", &g_scene), S_OK);
  for (const Layout& layout : layouts) ASSERT_EQ(load(g_scene, layout.archive), S_OK) << layout.archive;
  IMeshSceneNode* made = nullptr;
  ASSERT_EQ(g_scene->CreateCube("made", &made), S_OK);
  const KVR_Scenes::Vector4 madeAt(5.0f, 0.0f, kZ, 1.0f);
  made->SetPosition(&madeAt);
  made->SetUniformScale(2.0f);
  made->Release();
  Shot shot;
  const bool shown = ShowAndShoot(engine, factory, shotPath, shot);
  for (const Layout& layout : layouts) std::remove(layout.archive);
  ASSERT_TRUE(shown);

  const int red[3] = {255, 0, 0};
  for (const Layout& layout : layouts) {
    if (layout.textureFolder == nullptr) continue;
    const unsigned char* p = shot.At(BottomAt(layout.x, 0.0f, kZ, 1.0f, 0.5f, 0.5f));
    EXPECT_TRUE(Near(p, red, 3)) << layout.box << ": " << Rgb(p);
  }
  {
    SCOPED_TRACE("the box whose texture is missing");
    ExpectDefaultChecker(shot, 2.5f, 0.0f, kZ, 1.0f);
  }
  {
    SCOPED_TRACE("the CreateCube node");
    ExpectDefaultChecker(shot, 5.0f, 0.0f, kZ, 1.0f);
  }
  {
    SCOPED_TRACE("the light's cube");
    ExpectDefaultChecker(shot, light.x, light.y, light.z, 2.5f);
  }

  // One warning for the missing texture, naming it and the scene's archive; no other.
  const std::string text = ReadText(log);
  std::vector<std::string> mentions, notFound;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("missing_tex.png") != std::string::npos) mentions.push_back(line);
    if (line.find("not found") != std::string::npos) notFound.push_back(line);
  }
  ASSERT_EQ(mentions.size(), 1u) << text;
  EXPECT_NE(mentions[0].find("layout_missing.zip"), std::string::npos) << mentions[0];
  EXPECT_EQ(notFound, mentions) << text;
  EXPECT_EQ(text.find("Failed to create MeshSceneNode"), std::string::npos) << text;
}
