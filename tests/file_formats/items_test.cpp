// File transfers and the loaded items: ownership, planes and the vector image hit test.
#include <gtest/gtest.h>

#include <cstring>

#include "CFBitmapFont.h"
#include "CFMaterial.h"
#include "CFMesh.h"
#include "CFTexture.h"
#include "CFVectorImg.h"
#include "FileTransfer.h"

namespace {

// items and count start as non-null garbage and -1, so the test shows that a failing GetItems
// still nulls items and a failing GetKindCount still writes 0.
TEST(Transfer, EmptyTransferHasNoItems) {
  FileTransfer* transfer = new FileTransfer();
  FileTransferItem* items = reinterpret_cast<FileTransferItem*>(transfer);
  int32_t count = -1;
  EXPECT_EQ(transfer->GetItems(&items), E_FAIL);
  EXPECT_EQ(items, nullptr);
  EXPECT_EQ(transfer->GetKindCount(RESOURCE_KIND_MESH, &count), E_FAIL);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(transfer->GetCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  char name[8] = "x";
  EXPECT_EQ(transfer->GetName(name), S_OK);
  EXPECT_STREQ(name, "");
  // Both AddRef and Release report 1 here.
  EXPECT_EQ(transfer->AddRef(), 1u);
  EXPECT_EQ(transfer->Release(), 1u);
}

TEST(Transfer, OwnsAndReleasesItsItems) {
  FileTransfer* transfer = new FileTransfer();
  transfer->SetName("kmd");
  CFMaterial* material = new CFMaterial();
  // The extra reference lets the material outlive the transfer: after the transfer drops its own,
  // the final Release below reaches 0.
  material->AddRef();  // the test's own reference survives the transfer
  transfer->AddItem("", RESOURCE_KIND_MATERIAL, material);
  transfer->AddItem("", RESOURCE_KIND_TEXTURE, new CFTexture({2, 2, FILE_TEXTURE_RGB}));
  FileTransferItem* items = nullptr;
  ASSERT_EQ(transfer->GetItems(&items), S_OK);
  EXPECT_EQ(items[0].kind, RESOURCE_KIND_MATERIAL);
  // The item is stored as an IUnknown reached through its IFMaterial base.
  EXPECT_EQ(items[0].object, static_cast<IUnknown*>(static_cast<IFMaterial*>(material)));
  EXPECT_EQ(items[0].reserved, 0);
  EXPECT_STREQ(items[0].name, "");
  int32_t count = 0;
  EXPECT_EQ(transfer->GetKindCount(RESOURCE_KIND_TEXTURE, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(transfer->GetKindCount(RESOURCE_KIND_MESH, &count), S_OK);
  EXPECT_EQ(count, 0);
  // Releasing the transfer drops its reference to each item; the texture has no other reference,
  // so it goes away with the transfer.
  transfer->Release();
  EXPECT_EQ(material->Release(), 0u);
}

// A new item starts at one reference and a successful query adds one, so it takes two Releases to
// reach 0.
TEST(Items, CountedItemsSelectTheirOwnInterface) {
  CFMaterial* material = new CFMaterial();
  void* out = nullptr;
  EXPECT_EQ(material->QueryInterface(IID_IFMaterial, &out), S_OK);
  EXPECT_EQ(out, static_cast<IFMaterial*>(material));
  EXPECT_EQ(material->QueryInterface(IID_IFMesh, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(material->Release(), 1u);
  EXPECT_EQ(material->Release(), 0u);
}

TEST(Items, MaterialDefaults) {
  CFMaterial material;
  MaterialData d;
  // The struct is filled with 0x7F first, so each checked field proves GetData wrote it.
  std::memset(&d, 0x7F, sizeof(d));
  ASSERT_EQ(material.GetData(&d), S_OK);
  EXPECT_EQ(d.lightingModel, 2);
  EXPECT_EQ(d.normalTechnique, 0);
  EXPECT_EQ(d.ambient[3], 1.0f);
  EXPECT_EQ(d.diffuse[1], 1.0f);
  EXPECT_EQ(d.shininess, 1.0f);
  EXPECT_EQ(d.heightScale, 1.0f);
  EXPECT_STREQ(d.textures[3].path, "");
  EXPECT_EQ(d.receiveShadows, 0);
}

struct PlaneCase {
  int32_t format;
  int32_t plane;
  HRESULT result;
  size_t bytes;
};

TEST(Items, TexturePlanesFollowTheFormat) {
  // For a 2 x 3 texture, a colour plane takes 2*3*3 = 18 bytes and an alpha plane 6. RGB_ALPHA has
  // both planes, the others only plane 0, and format 7 has none.
  const PlaneCase cases[] = {
      {FILE_TEXTURE_RGB, 0, S_OK, 2 * 3 * 3},       {FILE_TEXTURE_RGB, 1, E_FAIL, 0},
      {FILE_TEXTURE_RGB_ALPHA, 0, S_OK, 2 * 3 * 3}, {FILE_TEXTURE_RGB_ALPHA, 1, S_OK, 2 * 3},
      {FILE_TEXTURE_ALPHA, 0, S_OK, 2 * 3},         {FILE_TEXTURE_ALPHA, 1, E_FAIL, 0},
      {FILE_TEXTURE_ALPHA, -1, E_FAIL, 0},          {FILE_TEXTURE_ALPHA, 2, E_FAIL, 0},
      {7, 0, E_FAIL, 0},
  };
  // 64 bytes is more than the largest plane of 18 bytes.
  const std::vector<uint8_t> source(64, 0xAB);
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " plane " << c.plane);
    CFTexture* texture = new CFTexture({2, 3, c.format});
    // plane starts non-null, so a failing GetData is seen to clear it.
    uint8_t* plane = reinterpret_cast<uint8_t*>(texture);
    EXPECT_EQ(texture->GetData(c.plane, &plane), c.result);
    EXPECT_EQ(texture->SetData(c.plane, source.data()), c.result);
    // The bytes are checked only after SetData with a null source, so a null source leaves them in
    // place. The pointer from GetData, taken before either SetData, still sees the copied bytes,
    // so it points into the texture's own storage.
    EXPECT_EQ(texture->SetData(c.plane, nullptr), S_OK);
    if (c.result == S_OK) {
      EXPECT_EQ(std::vector<uint8_t>(plane, plane + c.bytes), std::vector<uint8_t>(c.bytes, 0xAB));
    } else {
      EXPECT_EQ(plane, nullptr);
    }
    texture->Release();
  }
}

TEST(Items, TextureWithUnusableSizeHasNoPlanes) {
  // A zero width, a negative height, a side of 16385, a height of 2^30 and INT32_MIN sides are
  // each refused; the description then reads all zero and no plane is given.
  const TextureDesc cases[] = {{0, 4, 1}, {4, -1, 2}, {16385, 1, 3}, {1, 1 << 30, 1}, {INT32_MIN, INT32_MIN, 1}};
  for (const TextureDesc& desc : cases) {
    CFTexture* texture = new CFTexture(desc);
    TextureDesc got = {9, 9, 9};
    texture->GetDesc(&got);
    EXPECT_EQ(got.width, 0);
    EXPECT_EQ(got.height, 0);
    EXPECT_EQ(got.format, 0);
    uint8_t* plane = nullptr;
    EXPECT_EQ(texture->GetData(0, &plane), E_FAIL);
    texture->Release();
  }
}

// The font keeps its own copy of the description and glyph table.
TEST(Items, BitmapFontCopiesItsDescAndGlyphs) {
  FontDesc desc = {};
  std::strcpy(desc.name, "DrunkC_18.kft");
  desc.textureItem = 1;
  desc.glyphCount = 2;
  const FontGlyph glyphs[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  CFBitmapFont* font = new CFBitmapFont(desc, glyphs);
  FontDesc got = {};
  ASSERT_EQ(font->GetDesc(&got), S_OK);
  EXPECT_STREQ(got.name, "DrunkC_18.kft");
  EXPECT_EQ(got.textureItem, 1);
  EXPECT_EQ(got.glyphCount, 2);
  FontGlyph* table = nullptr;
  ASSERT_EQ(font->GetGlyphs(&table), S_OK);
  EXPECT_EQ(table[1].height, 8);
  EXPECT_EQ(font->Release(), 1u);

  // With a glyph count of zero, GetGlyphs fails and nulls the table pointer.
  desc.glyphCount = 0;
  font = new CFBitmapFont(desc, glyphs);
  EXPECT_EQ(font->GetGlyphs(&table), E_FAIL);
  EXPECT_EQ(table, nullptr);
  font->Release();
}

// Each list holds flat x, y pairs, so a polyline gets size / 2 points; an odd trailing value is
// dropped.
CFVectorImg* LineImage(const std::vector<std::vector<float>>& polylines, float width) {
  CFVectorImg* image = new CFVectorImg();
  for (const auto& xy : polylines) {
    VectorShape& shape = image->AddShape(VECTOR_SHAPE_POLYLINE, 0, width, static_cast<uint32_t>(xy.size() / 2));
    for (size_t i = 0; i < xy.size() / 2; ++i) {
      shape.points[i][0] = xy[2 * i];
      shape.points[i][1] = xy[2 * i + 1];
    }
  }
  return image;
}

struct RayCase {
  float x, y;
  HRESULT result;
  uint32_t index;
};

// One segment from (0,0) to (10,0), 2 wide, hit by rays straight down from z = 10. It covers 1
// unit on each side, both edges included, so y = 0.9, 1.0 and -1.0 hit and 1.1 misses. Ends are
// cut square: x = 10.5 misses even though it is 0.5 from the end point.
TEST(HitTest, PolylineUnderTheRay) {
  CFVectorImg* image = LineImage({{0, 0, 10, 0}}, 2.0f);
  const RayCase cases[] = {
      {5, 0.9f, S_OK, 0}, {5, 1.0f, S_OK, 0}, {5, 1.1f, S_FALSE, 0xFFFFFFFF}, {5, -1.0f, S_OK, 0},
      {10.5f, 0, S_FALSE, 0xFFFFFFFF}, {-0.5f, 0, S_FALSE, 0xFFFFFFFF}, {0, 0, S_OK, 0}, {10, 0.5f, S_OK, 0},
  };
  for (const RayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    const float origin[3] = {c.x, c.y, 10}, down[3] = {0, 0, -1};
    float hit[2] = {-1, -1};
    uint32_t index = 77;
    EXPECT_EQ(image->HitTest(origin, down, hit, &index), c.result);
    EXPECT_EQ(index, c.index);
    // A vertical ray meets z = 0 at its own x and y, and the hit point is written on a miss as
    // well as on a hit.
    EXPECT_EQ(hit[0], c.x);
    EXPECT_EQ(hit[1], c.y);
  }
  image->Release();
}

TEST(HitTest, HigherIndexWinsAndOtherShapesAreIgnored) {
  // Polylines 0 and 1 both cross (5,0), and polyline 2 has zero length at (3,3). Shape 3 is a
  // point 50 wide covering the ray, yet the result is 1: the highest polyline index wins, and
  // points are not tested.
  CFVectorImg* image = LineImage({{0, 0, 10, 0}, {5, -5, 5, 5}, {3, 3, 3, 3}}, 2.0f);
  VectorShape& point = image->AddShape(VECTOR_SHAPE_POINT, 0, 50.0f, 1);
  point.points[0][0] = 5;
  const float origin[3] = {5, 0, 1}, down[3] = {0, 0, -2};
  float hit[2];
  uint32_t index = 0;
  EXPECT_EQ(image->HitTest(origin, down, hit, &index), S_OK);
  EXPECT_EQ(index, 1u);

  // A zero-length polyline is never hit, even by a ray exactly on it.
  const float onZeroLength[3] = {3, 3, 1};
  EXPECT_EQ(image->HitTest(onZeroLength, down, hit, &index), S_FALSE);
  EXPECT_EQ(index, 0xFFFFFFFFu);

  // The positive z component takes the ray from z = 1 away from z = 0. Unlike a miss on the plane,
  // this returns S_FALSE without writing index or hit.
  const float flat[3] = {1, 0, 0.0001f};
  index = 5;
  hit[0] = 42;
  EXPECT_EQ(image->HitTest(origin, flat, hit, &index), S_FALSE);
  EXPECT_EQ(index, 5u);
  EXPECT_EQ(hit[0], 42);
  image->Release();
}

TEST(HitTest, NegativeWidthHitsAlike) {
  // The width's sign is ignored: y = 0.9 still lies within 1 unit of the line.
  CFVectorImg* image = LineImage({{0, 0, 10, 0}}, -2.0f);
  const float origin[3] = {5, 0.9f, 10}, down[3] = {0, 0, -1};
  float hit[2];
  uint32_t index = 0;
  EXPECT_EQ(image->HitTest(origin, down, hit, &index), S_OK);
  image->Release();
}

}  // namespace
