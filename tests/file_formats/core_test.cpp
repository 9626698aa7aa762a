// The plugin inside the real engine core: the core's plugin host loads it beside a stub renderer,
// and archive paths and loads go through the core's IFileSystem as the game's resources do.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include <IFBitmapFont.h>
#include <IFMaterial.h>
#include <IFMesh.h>
#include <IFVectorImg.h>

#include "CCore.h"
#include "CDispatcher.h"
#include "CFileSystem.h"
#include "CLogger.h"
#include "CPluginHost.h"
#include "ff_fixtures.h"

using namespace ff_fixtures;

namespace {

// Fields are built in declaration order (logger, fs, dispatcher, core, host) and the initializer
// list follows it, so each constructor gets pointers only to members that already exist;
// reordering the fields would hand out pointers to objects not yet built.
class ThroughCore : public testing::Test {
 protected:
  ThroughCore() : fs(&logger), core(&logger, &fs), host(&logger, &fs, &dispatcher, &core) {
    logger.SetStderr(false);
    core.SetHost(&host);
    char pattern[] = "/tmp/kvr_ff_core_XXXXXX";
    // mkdtemp replaces the X's inside pattern itself, so dir must copy the result before pattern
    // leaves scope.
    dir = mkdtemp(pattern);
  }
  ~ThroughCore() override {
    // The host is closed in the destructor body, so plugins shut down while core, fs and logger
    // are still alive; the members are destroyed only after this body.
    host.Close();
    std::filesystem::remove_all(dir);
  }
  void SetUp() override {
    ASSERT_EQ(host.Load(KVR_FF_CORE_PLUGINS), S_OK);
    ASSERT_EQ(host.Start(nullptr, RenderSettings{800, 600, 32, 0, 0, 1}), S_OK);
    // The two mesh options differ only in crlf, so the two cube files hold the same mesh written
    // with different line endings.
    KmdOptions lf;
    lf.smoothNormals = lf.material = lf.textured = true;
    lf.crlf = false;
    KmdOptions crlf = lf;
    crlf.crlf = true;
    const uint8_t v1[4] = {1, 0, 0, 0};
    // Entry names are stored in lower case so that ArchiveEntriesOpenWhateverTheirCase can reach
    // them with other spellings; the two kmd entries also differ in the third field.
    ASSERT_TRUE(WriteZip(archive(), {{"cursor.png", "png bytes", true},
                                     {"f.kft", Kft(16, 8, v1), true},
                                     {"crlf.kmd", CubeKmd(crlf), true},
                                     {"lf.kmd", CubeKmd(lf), false},
                                     {"image.kvg", ReaderSamples()[3].second, true}}));
  }
  // Paths into the archive are written as archive path, a semicolon, then the entry name.
  std::string archive() const { return dir + "/t.zip"; }
  // Collects each item's kind in order, so a test can check the transfer's whole layout in one
  // comparison.
  std::vector<int32_t> Kinds(IFileTransfer* transfer) {
    int32_t count = 0;
    FileTransferItem* items = nullptr;
    transfer->GetCount(&count);
    transfer->GetItems(&items);
    std::vector<int32_t> kinds;
    for (int32_t i = 0; i < count; ++i) kinds.push_back(items[i].kind);
    return kinds;
  }
  template <class Interface>
  Interface* Item(IFileTransfer* transfer, int32_t index) {
    FileTransferItem* items = nullptr;
    transfer->GetItems(&items);
    return static_cast<Interface*>(items[index].object);
  }

  CLogger logger;
  CFileSystem fs;
  CDispatcher dispatcher;
  CCore core;
  CPluginHost host;
  std::string dir;
};

TEST_F(ThroughCore, ArchiveEntriesOpenWhateverTheirCase) {
  IFile* file = nullptr;
  // The name reported is the stored "cursor.png", not the spelling that was asked for.
  ASSERT_EQ(fs.Open((archive() + ";Cursor.PNG").c_str(), &file), S_OK);
  char name[256];
  file->GetName(name);
  EXPECT_STREQ(name, "cursor.png");
  char bytes[9];
  EXPECT_EQ(file->Read(bytes, 9), S_OK);
  EXPECT_EQ(std::string(bytes, 9), "png bytes");
  file->Release();
  EXPECT_EQ(fs.Exists((archive() + ";CURSOR.png").c_str()), S_OK);
  // A missing entry fails with a negative HRESULT and leaves the out pointer null.
  EXPECT_LT(fs.Open((archive() + ";missing.png").c_str(), &file), 0);
  EXPECT_EQ(file, nullptr);
}

TEST_F(ThroughCore, LoadsFontsMeshesAndVectorImages) {
  IFileTransfer* font = nullptr;
  ASSERT_EQ(fs.Load((archive() + ";f.kft").c_str(), &font), S_OK);
  // A font load yields two items: the font first, then its texture.
  EXPECT_EQ(Kinds(font), (std::vector<int32_t>{RESOURCE_KIND_BITMAP_FONT, RESOURCE_KIND_TEXTURE}));
  FontDesc desc;
  Item<IFBitmapFont>(font, 0)->GetDesc(&desc);
  EXPECT_STREQ(desc.name, "f.kft");
  font->Release();

  // Both loads must produce byte-identical results, which shows the line endings do not change
  // what is read.
  IFileTransfer* meshes[2] = {};
  ASSERT_EQ(fs.Load((archive() + ";crlf.kmd").c_str(), &meshes[0]), S_OK);
  ASSERT_EQ(fs.Load((archive() + ";lf.kmd").c_str(), &meshes[1]), S_OK);
  MeshData mesh[2];
  MaterialData material[2];
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Kinds(meshes[i]), (std::vector<int32_t>{RESOURCE_KIND_MESH, RESOURCE_KIND_MATERIAL}));
    Item<IFMesh>(meshes[i], 0)->GetData(&mesh[i]);
    Item<IFMaterial>(meshes[i], 1)->GetData(&material[i]);
  }
  EXPECT_EQ(mesh[0].faceCount, 12u);
  EXPECT_EQ(mesh[1].faceCount, 12u);
  // The cube has 8 corners and 12 triangles, so 8 positions and normals and 36 = 12 x 3 texture
  // coordinate indices are compared.
  EXPECT_EQ(std::memcmp(mesh[0].positions, mesh[1].positions, 8 * sizeof(float[3])), 0);
  EXPECT_EQ(std::memcmp(mesh[0].normals, mesh[1].normals, 8 * sizeof(float[3])), 0);
  EXPECT_EQ(std::memcmp(mesh[0].texCoordIndices, mesh[1].texCoordIndices, 36 * sizeof(uint32_t)), 0);
  EXPECT_EQ(std::memcmp(&material[0], &material[1], sizeof(MaterialData)), 0);
  meshes[0]->Release();
  meshes[1]->Release();

  IFileTransfer* image = nullptr;
  ASSERT_EQ(fs.Load((archive() + ";image.kvg").c_str(), &image), S_OK);
  EXPECT_EQ(Kinds(image), (std::vector<int32_t>{RESOURCE_KIND_VECTOR_IMAGE}));
  int32_t shapes = 0, groups = 0;
  Item<IFVectorImg>(image, 0)->GetShapeCount(&shapes);
  Item<IFVectorImg>(image, 0)->GetGroupCount(&groups);
  EXPECT_EQ(shapes, 4);
  EXPECT_EQ(groups, 1);
  image->Release();
}

}  // namespace
