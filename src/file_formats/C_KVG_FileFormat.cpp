#include "C_KVG_FileFormat.h"

#include <cstring>
#include <new>

#include "CFVectorImg.h"
#include "FileTransfer.h"
#include "plugin_state.h"
#include "reader_support.h"

namespace {

// Reads the file field by field, never past the size it reported: a read that the rest of the file
// cannot satisfy fails instead of handing back bytes that were not in the file.
class FieldReader {
 public:
  explicit FieldReader(IFile* file) : file_(file) {
    if (FAILED(file->GetSize(&remaining_))) remaining_ = 0;
  }
  uint32_t Remaining() const { return remaining_; }

  bool Bytes(void* out, uint32_t count) {
    if (count > remaining_ || FAILED(file_->Read(out, count))) return false;
    remaining_ -= count;
    return true;
  }
  bool U8(uint8_t* value) { return Bytes(value, 1); }
  bool U32(uint32_t* value) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
             static_cast<uint32_t>(b[3]) << 24;
    return true;
  }
  bool F32(float* value) {
    uint32_t bits = 0;
    if (!U32(&bits)) return false;
    std::memcpy(value, &bits, sizeof(bits));
    return true;
  }

 private:
  IFile* file_;
  uint32_t remaining_ = 0;
};

// 16 MiB is two million points: no vector image the engine draws comes near it.
constexpr SizeLimit kLimit = {size_t{16} << 20, "KVG Loader"};

enum EntryType : uint8_t { kPoint = 0, kPolyline = 1, kPolygon = 2, kCurve = 3, kGroup = 4 };

// The points of a polyline or polygon: n, then n (x, y). n is refused when the rest of the file
// cannot hold that many points.
bool ReadFlatPoints(FieldReader& in, CFVectorImg* image, uint8_t type, uint32_t colour, float width) {
  uint32_t count = 0;
  if (!in.U32(&count) || static_cast<uint64_t>(count) * 8 > in.Remaining()) return false;
  VectorShape& shape = image->AddShape(type, colour, width, count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!in.F32(&shape.points[i][0]) || !in.F32(&shape.points[i][1])) return false;
  }
  return true;
}

bool ReadShape(FieldReader& in, CFVectorImg* image, uint8_t type) {
  uint32_t colour = 0;
  float width = 0.0f;
  if (!in.U32(&colour)) return false;
  switch (type) {
    case kPoint: {
      float x = 0.0f, y = 0.0f;
      if (!in.F32(&width) || !in.F32(&x) || !in.F32(&y)) return false;
      VectorShape& shape = image->AddShape(type, colour, width, 1);
      shape.points[0][0] = x;
      shape.points[0][1] = y;
      return true;
    }
    case kPolyline:
      return in.F32(&width) && ReadFlatPoints(in, image, type, colour, width);
    case kPolygon:
      return ReadFlatPoints(in, image, type, colour, 0.0f);
    default: {
      float points[4][3];
      if (!in.F32(&width)) return false;
      for (float(&point)[3] : points) {
        if (!in.F32(&point[0]) || !in.F32(&point[1]) || !in.F32(&point[2])) return false;
      }
      VectorShape& shape = image->AddShape(type, colour, width, 4);
      std::memcpy(shape.points, points, sizeof(points));
      return true;
    }
  }
}

// Entries: N at the top level, and each group's c children after it. The k-th shape after a group
// fills its slot c - k; a group that starts early leaves the previous one's other slots unfilled.
bool ReadEntries(FieldReader& in, CFVectorImg* image, uint32_t topLevel) {
  uint64_t toRead = topLevel;  // every entry takes at least one byte, so the loop ends with the file
  uint32_t* slots = nullptr;
  uint32_t pending = 0;
  while (toRead > 0) {
    --toRead;
    uint8_t type = 0;
    if (!in.U8(&type)) return false;
    if (type <= kCurve) {
      int32_t index = 0;
      image->GetShapeCount(&index);
      if (!ReadShape(in, image, type)) return false;
      if (pending > 0) slots[--pending] = static_cast<uint32_t>(index);
    } else if (type == kGroup) {
      uint32_t first = 0, children = 0, second = 0;
      if (!in.U32(&first) || !in.U32(&children) || !in.U32(&second) || children > in.Remaining()) return false;
      slots = image->AddGroup(first, second, children).children;
      pending = children;
      toRead += children;
    }
  }
  return true;
}

}  // namespace

C_KVG_FileFormat::~C_KVG_FileFormat() { ForgetHandler(PluginState().kvg, this); }

HRESULT C_KVG_FileFormat::Load(IFile* file, IFileTransfer** out) {
  if (file == nullptr || out == nullptr) return E_POINTER;
  try {
    // Counts are checked against the bytes left, so the size bounds every allocation below.
    if (!SizeWithinLimit(file, kLimit, logger_)) return E_FAIL;
    FieldReader in(file);
    char magic[7];
    if (!in.Bytes(magic, sizeof(magic))) return E_FAIL;
    if (std::memcmp(magic, "KVG", 3) != 0) {
      LogError(logger_, "KVG Loader: Is not KVG file!");
      return E_FAIL;
    }
    if (std::memcmp(magic, "KVG_BIN", 7) != 0) {
      LogError(logger_, "KVG loader: ANSI TXT format not yet implimented.");
      return E_FAIL;
    }
    uint8_t version = 0;
    if (!in.U8(&version)) return E_FAIL;
    if (version != 1) {
      LogError(logger_, "KVG Loader: Incorrect file version!");
      return E_FAIL;
    }
    uint32_t count = 0;
    if (!in.U32(&count)) return E_FAIL;
    ItemPtr<CFVectorImg> image(new CFVectorImg());
    if (!ReadEntries(in, image.get(), count)) return E_FAIL;

    ItemPtr<FileTransfer> transfer(new FileTransfer());
    transfer->SetName("kvg");
    transfer->AddItem("", RESOURCE_KIND_VECTOR_IMAGE, image.release());
    *out = transfer.release();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
