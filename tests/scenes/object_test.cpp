// The object base: counting, interface selection, names and ids, and the registry lookups.
#include <gtest/gtest.h>

#include <list>

#include <zlib.h>

#include <crc32.h>

#include "KVRObject.h"
#include "Resources/MeshRes.h"
#include <ITexture.h>
#include "doubles.h"
#include "find_helpers.h"

using namespace KVR_Scenes;

// Each test points the module's logger at a fake, and all module interfaces are reset afterwards,
// so objects can log without a started plugin.
class ScenesObject : public ::testing::Test {
 protected:
  void SetUp() override { g_module.logger = &logger; }
  void TearDown() override { g_module = ModuleInterfaces(); }
  doubles::FakeLogger logger;
};

// A new CMesh starts with one reference, and the Release that returns 0 destroys it.
TEST_F(ScenesObject, CountsAndDestroysAtZero) {
  IMesh* mesh = new CMesh("m");
  EXPECT_EQ(mesh->AddRef(), 2u);
  EXPECT_EQ(mesh->Release(), 1u);
  EXPECT_EQ(mesh->Release(), 0u);
}

// All three ids give the same pointer and each adds a reference, so the count reaches 4 and
// Release returns 3. An unsupported id nulls the out pointer and logs one error. The three extra
// Releases then free the mesh.
TEST_F(ScenesObject, QueryInterfaceGivesOnePointerOrOneEntry) {
  CMesh* mesh = new CMesh("m");
  void* a = nullptr;
  void* b = nullptr;
  void* c = nullptr;
  EXPECT_EQ(mesh->QueryInterface(IID_IUnknown, &a), S_OK);
  EXPECT_EQ(mesh->QueryInterface(IID_IKVRObject, &b), S_OK);
  EXPECT_EQ(mesh->QueryInterface(IID_IMesh, &c), S_OK);
  EXPECT_EQ(a, b);
  EXPECT_EQ(b, c);
  void* wrong = &a;
  EXPECT_EQ(mesh->QueryInterface(IID_ITexture, &wrong), E_NOINTERFACE);
  EXPECT_EQ(wrong, nullptr);
  EXPECT_EQ(logger.CountEntries("Failed to query interface.", LOG_ERROR), 1);
  EXPECT_EQ(logger.records.size(), 3u);  // the entry and its file and line
  EXPECT_EQ(mesh->Release(), 3u);
  mesh->Release(), mesh->Release(), mesh->Release();
}

// The id is the zlib CRC-32 of the name bytes, compared as unsigned, and CalcCRC32 is
// case-sensitive. FindByName compares ids, so after the rename the first object in list order wins
// and "other" is no longer found.
TEST_F(ScenesObject, NameIdTypeAndLookups) {
  CMesh* first = new CMesh("default");
  CMesh* second = new CMesh("other");
  int id = 0, type = 0;
  first->GetID(&id);
  first->GetType(&type);
  EXPECT_EQ(static_cast<uint32_t>(id), static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("default"), 7)));
  EXPECT_EQ(type, OBJECT_TYPE_MESH);
  EXPECT_NE(CalcCRC32("Default"), CalcCRC32("default"));

  std::list<IKVRObject*> objects = {first, second};
  EXPECT_EQ(*FindByName(objects, "other"), second);
  second->SetName("default");
  char name[16];
  second->GetName(name);
  EXPECT_STREQ(name, "default");
  EXPECT_EQ(*FindByName(objects, "default"), first);  // the first of equal ids wins
  EXPECT_EQ(FindByName(objects, "other"), objects.end());
  first->Release();
  second->Release();
}
