// The device buffers of the glow bridge: plain memory, since the bridge reads the vertices back
// itself instead of handing them to a GPU. The index buffer never gets memory: the library
// never creates one.
#pragma once

#include <cstdint>
#include <vector>

#include "GlowGraphics.h"

namespace GlowParticles {

class GlowVertexBuffer : public GlowGraphics::IVertexBuffer {
 public:
  GlowVertexBuffer(size_t bytes, unsigned format, int stride, int vertexCount)
      : data_(bytes), format_(format), stride_(stride), vertexCount_(vertexCount) {}

  int Invalidate() override { return 0; }
  int Restore() override { return 0; }
  int Lock() override { return 0; }
  int Unlock() override { return 0; }
  void* GetData() override { return data_.data(); }

  unsigned Format() const { return format_; }
  int Stride() const { return stride_; }
  int VertexCount() const { return vertexCount_; }
  const uint8_t* Bytes() const { return data_.data(); }

 private:
  std::vector<uint8_t> data_;
  unsigned format_;
  int stride_;
  int vertexCount_;
};

class GlowIndexBuffer : public GlowGraphics::IIndexBuffer {
 public:
  int Invalidate() override { return 0; }
  int Restore() override { return 0; }
  int Lock() override { return 0; }
  int Unlock() override { return 0; }
  void* GetData() override { return nullptr; }
};

}  // namespace GlowParticles
