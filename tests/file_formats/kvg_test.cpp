// The kvg vector image reader over files built byte by byte.
#include <gtest/gtest.h>

#include <IFVectorImg.h>

#include "C_KVG_FileFormat.h"
#include "doubles.h"
#include "ff_fixtures.h"

using namespace ff_fixtures;

namespace {

// Each Load releases the previous transfer and builds a reader that logs into the fixture's
// logger. On success, it points image at item 0 of the transfer. After a failed load, image still
// points into the released transfer, so tests read it only after S_OK.
class KvgTest : public ::testing::Test {
 protected:
  HRESULT Load(const std::string& bytes) {
    if (transfer != nullptr) transfer->Release();
    transfer = nullptr;
    C_KVG_FileFormat* reader = new C_KVG_FileFormat(&logger);
    MemoryFile file(bytes, "image.kvg");
    const HRESULT hr = reader->Load(&file, &transfer);
    reader->Release();
    if (hr == S_OK) image = ItemAs<IFVectorImg>(transfer, 0, IID_IFVectorImg);
    return hr;
  }
  // Asks for the count and the array separately, then copies count shapes.
  std::vector<VectorShape> Shapes() {
    int32_t count = 0;
    VectorShape* shapes = nullptr;
    image->GetShapeCount(&count);
    image->GetShapes(&shapes);
    return std::vector<VectorShape>(shapes, shapes + count);
  }
  // Turns each group into the list of its childCount child indices.
  std::vector<std::vector<uint32_t>> Groups() {
    int32_t count = 0;
    VectorGroup* groups = nullptr;
    image->GetGroupCount(&count);
    image->GetGroups(&groups);
    std::vector<std::vector<uint32_t>> out;
    for (int32_t g = 0; g < count; ++g) out.emplace_back(groups[g].children, groups[g].children + groups[g].childCount);
    return out;
  }
  void TearDown() override {
    if (transfer != nullptr) transfer->Release();
  }

  RecordingLogger logger;
  IFileTransfer* transfer = nullptr;
  IFVectorImg* image = nullptr;
};

// Every refused header logs exactly one error record with its own message. The log is cleared
// before each case.
TEST_F(KvgTest, RefusedHeadersSayWhy) {
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"DXF_BIN\x01\0\0\0\0", "KVG Loader: Is not KVG file!"},
      {"ZZG_BIN\x01\0\0\0\0", "KVG Loader: Is not KVG file!"},
      {"KVG_TXT\x01\0\0\0\0", "KVG loader: ANSI TXT format not yet implimented."},
      {KvgBuilder().Header(0, 2).Bytes(), "KVG Loader: Incorrect file version!"},
  };
  for (const auto& c : cases) {
    logger.records.clear();
    EXPECT_EQ(Load(c.bytes), E_FAIL) << c.message;
    EXPECT_EQ(logger.records, (std::vector<LogRecord>{{c.message, LOG_ERROR}}));
  }
}

// A single top-level group with first 11 and second 22 holds both polylines. Its children come out
// as {1, 0}: the shape read first fills the last slot.
TEST_F(KvgTest, GroupChildrenAreListedLastFirst) {
  KvgBuilder file;
  file.Header(1).Group(11, 2, 22).Polyline(0xFF0000FFu, 2.0f, {0, 0, 1, 1}).Polyline(0xFF00FF00u, 3.0f, {2, 2, 3, 3, 4, 4});
  ASSERT_EQ(Load(file.Bytes()), S_OK);
  const std::vector<VectorShape> shapes = Shapes();
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[1].type, VECTOR_SHAPE_POLYLINE);
  EXPECT_EQ(shapes[1].colour, 0xFF00FF00u);
  EXPECT_EQ(shapes[1].width, 3.0f);
  EXPECT_EQ(shapes[1].pointCount, 3u);
  EXPECT_EQ(shapes[1].points[2][0], 4.0f);
  EXPECT_EQ(shapes[1].points[2][2], 0.0f);
  EXPECT_EQ(Groups(), (std::vector<std::vector<uint32_t>>{{1, 0}}));
  VectorGroup* group = nullptr;
  image->GetGroups(&group);
  EXPECT_EQ(group->first, 11u);
  EXPECT_EQ(group->second, 22u);

  // The header declares two top-level entries, but the group consumes both polylines as children.
  // Nothing is left for the second entry.
  KvgBuilder twoTopLevel;
  twoTopLevel.Header(2).Group(0, 2, 0).Polyline(0, 1, {0, 0, 1, 1}).Polyline(0, 1, {0, 0, 1, 1});
  EXPECT_EQ(Load(twoTopLevel.Bytes()), E_FAIL);  // one more top-level entry is missing
}

// The three-slot group is filled from the end, so the polygon, shape 0, goes in slot 2. The nested
// group then begins, and slots 0 and 1 stay 0xFFFFFFFF. All three shapes are still read.
TEST_F(KvgTest, AGroupThatStartsEarlyLeavesTheOtherSlotsUnfilled) {
  KvgBuilder file;
  file.Header(1).Group(0, 3, 0).Polygon(1, {0, 0, 1, 0, 1, 1}).Group(0, 1, 0).Point(2, 1, 0, 0).Point(3, 1, 0, 0);
  ASSERT_EQ(Load(file.Bytes()), S_OK);
  EXPECT_EQ(Groups(), (std::vector<std::vector<uint32_t>>{{0xFFFFFFFFu, 0xFFFFFFFFu, 0}, {1}}));
  EXPECT_EQ(Shapes().size(), 3u);
}

// Entry type 7 is consumed without adding a shape. Twelve curve floats give four three-component
// points, with z of the last equal to 12.
TEST_F(KvgTest, ShapeKinds) {
  const float curve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  KvgBuilder file;
  file.Header(4).Point(0xAABBCCDDu, 5.0f, 1.5f, -2.5f).Byte(7).Polygon(9, {0, 0, 1, 0, 0, 1}).Curve(8, 0.5f, curve);
  ASSERT_EQ(Load(file.Bytes()), S_OK);
  const std::vector<VectorShape> shapes = Shapes();
  ASSERT_EQ(shapes.size(), 3u);  // type 7 adds nothing
  EXPECT_EQ(shapes[0].type, VECTOR_SHAPE_POINT);
  EXPECT_EQ(shapes[0].pointCount, 1u);
  EXPECT_EQ(shapes[0].width, 5.0f);
  EXPECT_EQ(shapes[0].colour, 0xAABBCCDDu);
  EXPECT_EQ(std::vector<float>(shapes[0].points[0], shapes[0].points[0] + 3), (std::vector<float>{1.5f, -2.5f, 0}));
  EXPECT_EQ(shapes[1].type, VECTOR_SHAPE_POLYGON);
  EXPECT_EQ(shapes[1].width, 0.0f);
  EXPECT_EQ(shapes[1].pointCount, 3u);
  EXPECT_EQ(shapes[2].type, VECTOR_SHAPE_CURVE);
  EXPECT_EQ(shapes[2].pointCount, 4u);
  EXPECT_EQ(shapes[2].points[3][2], 12.0f);
  EXPECT_TRUE(Groups().empty());

  // An image with no entries has no shapes and no groups.
  ASSERT_EQ(Load(KvgBuilder().Header(0).Bytes()), S_OK);
  EXPECT_TRUE(Shapes().empty());
  EXPECT_TRUE(Groups().empty());
  // Seeds the out pointer with a non-null value to show that GetShapes overwrites it with null.
  VectorShape* none = reinterpret_cast<VectorShape*>(this);
  image->GetShapes(&none);
  EXPECT_EQ(none, nullptr);
}

// Every strict prefix of the sample must fail, while the whole sample loads. Oversized counts must
// fail too.
TEST_F(KvgTest, TruncatedAndOversizedEntriesFail) {
  const std::string sample = ReaderSamples()[3].second;
  for (size_t length = 0; length < sample.size(); ++length) {
    EXPECT_EQ(Load(sample.substr(0, length)), E_FAIL) << length;
  }
  EXPECT_EQ(Load(sample), S_OK);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"polyline of 2^32-1 points", KvgBuilder().Header(1).Byte(1).U32(0).F32(1).U32(0xFFFFFFFFu).Bytes()},
      {"polygon of 2^29 points", KvgBuilder().Header(1).Byte(2).U32(0).U32(1u << 29).F32(0).F32(0).Bytes()},
      {"group of 2^32-1 children", KvgBuilder().Header(1).Group(0, 0xFFFFFFFFu, 0).Bytes()},
      {"2^32-1 entries of type 7", KvgBuilder().Header(0xFFFFFFFFu).Byte(7).Byte(7).Bytes()},
  };
  for (const auto& c : cases) EXPECT_EQ(Load(c.bytes), E_FAIL) << c.what;
  // None of the truncated or oversized loads writes a log record.
  EXPECT_TRUE(logger.records.empty());
}

}  // namespace
