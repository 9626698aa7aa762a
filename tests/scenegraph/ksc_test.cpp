// KSC scene files through LoadScene: the generated scene's nodes, progress and status lines, the
// light's renderer calls in order, and the table of damaged files, each with exactly its warning
// and result, the nodes made before a failure kept.
#include "scene_fixture.h"

#include "kscgen.h"

namespace {

// The same path keys the KSC text in the fake file system, is passed to LoadScene, and appears as
// **scene.ksc** in the expected warnings and status line.
const char* kPath = "scene.ksc";

// Keeps only the loader's warnings: those that start with "SceneManager:" or "Failed to create
// light source", and those that contain "corruped", spelled as the loader writes it. rfind(prefix,
// 0) == 0 is a prefix test, so other logged warnings cannot break the comparisons.
std::vector<std::string> LoaderWarnings(const doubles::FakeLogger& logger) {
  std::vector<std::string> out;
  for (const std::string& w : logger.Warnings())
    if (w.rfind("SceneManager:", 0) == 0 || w.find("corruped") != std::string::npos ||
        w.rfind("Failed to create light source", 0) == 0)
      out.push_back(w);
  return out;
}

// Sets only the name and the x and z coordinates. The damaged-file cases use x = 0, 2 and 4, so
// each box gets its own place at z = -10.
kscgen::Entity Box(const char* name, float x) {
  kscgen::Entity e;
  e.name = name;
  e.x = x, e.z = -10.0f;
  return e;
}

}  // namespace

class KscTest : public SceneTest {
 protected:
  // The scene's files under "meshes\" and "textures\"; the KSC text as given.
  void Install(const kscgen::Options& options) {
    // Every generated file except the KSC text goes under a folder. Names ending in ".kmd" go to
    // "meshes\\" and all others go to "textures\\". The size > 4 check keeps compare in range and
    // sends a bare ".kmd" to textures.
    for (const auto& [name, bytes] : kscgen::SceneFiles(options)) {
      if (name == "scene.ksc") continue;
      const bool kmd = name.size() > 4 && name.compare(name.size() - 4, 4, ".kmd") == 0;
      fileSystem.files[(kmd ? "meshes\\" : "textures\\") + name] = bytes;
    }
    // The KSC text sits at the root under kPath. Options damaged by a case therefore reach the
    // loader exactly as WriteKsc wrote them.
    fileSystem.files[kPath] = kscgen::WriteKsc(options);
  }
  // The folder names have no trailing backslash. The loads expected below, such as
  // "meshes\\box_left.kmd", show that the loader adds it.
  HRESULT Load() { return scene->LoadScene(kPath, "meshes", "textures"); }
  // Releases the reference that FindMeshNode returns, so checking a name never keeps a node alive
  // past UnloadScene.
  bool Found(const char* name) {
    IMeshSceneNode* node = nullptr;
    if (scene->FindMeshNode(name, &node) != S_OK) return false;
    node->Release();
    return true;
  }
};

TEST_F(KscTest, GeneratedSceneLoads) {
  Install(kscgen::TwoBoxesAndALight());
  ASSERT_EQ(Load(), S_OK);
  EXPECT_TRUE(LoaderWarnings(logger).empty());
  // The heading and "***" carry 0, and the progress lines carry 1. With three entities (two boxes
  // and a light), 1·100/3 and 2·100/3 round down to 33 and 66.
  const std::vector<std::pair<std::string, int32_t>> statuses = {
      {"Loading scene from scene.ksc file.", 0}, {"***", 0}, {"Loading scene...33%", 1},
      {"Loading scene...66%", 1},              {"Loading scene...100%", 1}};
  EXPECT_EQ(core.statuses, statuses);
  // Only the two meshes are read through the file system; the light asks for no file.
  EXPECT_EQ(fileSystem.loads, (std::vector<std::string>{"meshes\\box_left.kmd", "meshes\\box_right.kmd"}));
  for (const char* name : {"box_left", "box_right"}) {
    IMeshSceneNode* node = nullptr;
    ASSERT_EQ(scene->FindMeshNode(name, &node), S_OK) << name;
    IMaterial* material = nullptr;
    ASSERT_EQ(node->GetMaterial(&material), S_OK);
    char text[32];
    material->GetName(text);
    EXPECT_STREQ(text, name);
    material->Release();
    // name[4] is 'l' in "box_left" and 'r' in "box_right", which picks x = -3 or x = 3.
    EXPECT_VEC3_NEAR(WorldPosition(node), name[4] == 'l' ? -3.0f : 3.0f, 0.0f, -10.0f, 0.0f);
    EXPECT_TRUE(InstanceOf(node)->castShadow);
    node->Release();
  }
  // The light keeps the CR of its line in its name; its calls come in the loader's order.
  ISceneNodeIterator* it = nullptr;
  ASSERT_EQ(scene->GetChildIterator(&it), S_OK);
  // Three steps reach the third child, after the two boxes: the light.
  it->Next(), it->Next(), it->Next();
  ILightSceneNode* light = nullptr;
  ASSERT_EQ(it->Get(21, reinterpret_cast<void**>(&light)), S_OK);
  it->Release();
  char name[16];
  light->GetName(name);
  EXPECT_STREQ(name, "light\r");
  const doubles::FakeLightSource* source = renderer.lights.at(0);
  std::vector<std::string> names;
  // Starts at 1 to skip calls[0]. LightFollowsItsNode shows that the light source receives
  // SetDirection when the node is created.
  for (size_t i = 1; i < source->calls.size(); ++i) names.push_back(source->calls[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"SetPosition", "SetPosition", "SetDiffuse", "SetSpecular", "SetRange",
                                             "SetEnabled", "SetPosition", "SetType", "SetConstantAttenuation"}));
  // calls[3] is SetDiffuse. Its channels are bytes divided by 255, so 128 becomes 128/255.
  EXPECT_EQ(source->calls[3].values, (std::vector<float>{1.0f, 128.0f / 255.0f, 0.0f}));
  // calls[2] is the second SetPosition, which carries the light's place from the file.
  EXPECT_EQ(source->calls[2].values, (std::vector<float>{0.0f, 4.0f, -6.0f}));
  KVR_Scenes::Vector4 scale;
  light->GetScale(&scale);
  EXPECT_EQ(scale.x, 5.0f);
  EXPECT_TRUE(InstanceOf(light)->visible);
  EXPECT_TRUE(InstanceOf(light)->culling);
  light->Release();
}

// Each case edits the default options, installs and loads them, then checks the result, the exact
// loader warnings and which of a, b and c survive.
TEST_F(KscTest, DamagedFiles) {
  const std::string corrupted = "File **scene.ksc** corruped.";
  struct Case {
    const char* what;
    std::function<void(kscgen::Options&)> damage;
    std::vector<std::string> warnings;
    HRESULT result;
    std::vector<const char*> kept;
  } cases[] = {
      {"old version", [](kscgen::Options& o) { o.header = "KSC 0.9"; },
       {"SceneManager: version of file :**KSC 0.9\r**, current: **KSC 1.0**."}, S_OK, {"a", "b", "c"}},
      {"bare LF", [](kscgen::Options& o) { o.crlf = false; }, {"Failed to load scene: file **scene.ksc** corruped."},
       E_FAIL, {}},
      {"count 5, no end line", [](kscgen::Options& o) { o.count = 5, o.endLine = false; }, {corrupted}, E_FAIL,
       {"a", "b", "c"}},
      {"count 5, end line", [](kscgen::Options& o) { o.count = 5; }, {}, S_OK, {"a", "b", "c"}},
      {"bad number in entity 2", [](kscgen::Options& o) { o.badNumberAt = 1; }, {corrupted}, E_FAIL, {"a"}},
      {"64-character line in entity 2", [](kscgen::Options& o) { o.longLineAt = 1; }, {corrupted}, E_FAIL, {"a"}},
      {"bad number in the last", [](kscgen::Options& o) { o.badNumberAt = 2; }, {corrupted}, E_FAIL, {"a", "b"}},
      // Only finite decimal numbers place a node; strtof's other forms and overflow are refused.
      {"nan", [](kscgen::Options& o) { o.badNumberAt = 1, o.badNumber = "nan"; }, {corrupted}, E_FAIL, {"a"}},
      {"inf", [](kscgen::Options& o) { o.badNumberAt = 1, o.badNumber = "inf"; }, {corrupted}, E_FAIL, {"a"}},
      {"hex float", [](kscgen::Options& o) { o.badNumberAt = 1, o.badNumber = "0x1p3"; }, {corrupted}, E_FAIL, {"a"}},
      {"1e39", [](kscgen::Options& o) { o.badNumberAt = 1, o.badNumber = "1e39"; }, {corrupted}, E_FAIL, {"a"}},
      // A number token ends at 64 characters; a longer one is refused, not split into two.
      {"64-character number", [](kscgen::Options& o) { o.badNumberAt = 1, o.badNumber = "1." + std::string(62, '0'); },
       {}, S_OK, {"a", "b", "c"}},
      {"65-character number", [](kscgen::Options& o) { o.badNumberAt = 1, o.badNumber = "1." + std::string(63, '0'); },
       {corrupted}, E_FAIL, {"a"}},
      {"bare exponent", [](kscgen::Options& o) { o.badNumberAt = 1, o.badNumber = "1e"; }, {corrupted}, E_FAIL, {"a"}},
      {"decimal forms", [](kscgen::Options& o) { o.badNumberAt = 1, o.badNumber = "-.5E+1"; }, {}, S_OK,
       {"a", "b", "c"}},
      {"63 characters read whole",
       [](kscgen::Options& o) { o.entities[2].name = std::string(62, 'c'); }, {}, S_OK, {"a", "b"}},
      {"no count", [](kscgen::Options&) {}, {}, S_OK, {}},
  };
  for (const Case& c : cases) {
    kscgen::Options options;
    // Three boxes at x = 0, 2 and 4, so the cases can tell how far loading got before it stopped.
    options.entities = {Box("a", 0), Box("b", 2), Box("c", 4)};
    c.damage(options);
    Install(options);
    // This case's damage function does nothing; the text is edited after install instead. The 12
    // characters "obj_count\r\n3" become "obj_count\r\nx", so the count is not a number. The load
    // still returns S_OK but makes no node.
    if (std::string(c.what) == "no count") {
      std::string& text = fileSystem.files[kPath];
      text.replace(text.find("obj_count\r\n3"), 12, "obj_count\r\nx");
    }
    // Clears the log and status lines so each case sees only its own load.
    logger.Clear();
    core.statuses.clear();
    EXPECT_EQ(Load(), c.result) << c.what;
    EXPECT_EQ(LoaderWarnings(logger), c.warnings) << c.what;
    for (const char* kept : c.kept) EXPECT_TRUE(Found(kept)) << c.what << ": " << kept;
    // Checks "c" in both directions. A case that stops before the last entity must not have made
    // it, and a full load must have.
    EXPECT_EQ(Found("c"), std::find(c.kept.begin(), c.kept.end(), std::string("c")) != c.kept.end()) << c.what;
    // Unloads the scene and drops the meshes and materials named a, b and c. Otherwise, a name
    // taken in one case would send the next case's node down the taken-name path.
    factory->UnloadScene("level", false, false);
    for (const char* name : {"a", "b", "c"}) resources->RemoveMesh(name), resources->RemoveMaterial(name);
  }
}

TEST_F(KscTest, MissingEmptyAndMeshlessFiles) {
  // No file is installed yet, so the open fails, which is a different warning from the empty file
  // below.
  EXPECT_EQ(Load(), E_FAIL);
  EXPECT_EQ(LoaderWarnings(logger), std::vector<std::string>{"SceneManager: failed to open file **scene.ksc** file."});
  fileSystem.files[kPath] = "";
  logger.Clear();
  EXPECT_EQ(Load(), E_FAIL);
  EXPECT_EQ(LoaderWarnings(logger),
            std::vector<std::string>{"SceneManager: failed to load scene from **scene.ksc** file."});
  // A mesh whose kmd is missing is skipped with the status line; the others load.
  kscgen::Options options;
  options.entities = {Box("a", 0), Box("gone", 2)};
  Install(options);
  // The KSC text still names "gone", but its kmd file is removed.
  fileSystem.files.erase("meshes\\gone.kmd");
  logger.Clear();
  core.statuses.clear();
  EXPECT_EQ(Load(), S_OK);
  EXPECT_TRUE(LoaderWarnings(logger).empty());
  EXPECT_TRUE(Found("a"));
  EXPECT_FALSE(Found("gone"));
  // The skipped mesh leaves "***" as the last status line, and no warning.
  EXPECT_EQ(core.statuses.back(), (std::pair<std::string, int32_t>{"***", 0}));
  // A taken name: the duplicate takes the path of a node that cannot be created.
  options.entities = {Box("a", 0)};
  Install(options);
  EXPECT_EQ(Load(), S_OK);
  EXPECT_TRUE(Found("a"));
}

TEST_F(KscTest, EmptyMeshFolderGivesBareNames) {
  kscgen::Options options;
  options.entities = {Box("a", 0)};
  // All files sit at the root. With empty folder names the loader asks for "a.kmd" with no prefix.
  for (const auto& [name, bytes] : kscgen::SceneFiles(options)) fileSystem.files[name] = bytes;
  ASSERT_EQ(scene->LoadScene(kPath, "", ""), S_OK);
  EXPECT_EQ(fileSystem.loads, std::vector<std::string>{"a.kmd"});
  EXPECT_TRUE(Found("a"));
}
