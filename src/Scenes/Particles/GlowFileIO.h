// GlowFileIO: the byte stream through which the glow library reads an effect file from the core's
// file system (archive entries included). It takes the file's size once and keeps its own
// position, so a read never asks for more than is left and reports the count it really read;
// a file that could not be opened reads and seeks as empty. Made and destroyed by its creator.
#pragma once

#include <cstdint>

#include <IFile.h>

#include "GlowParticles.h"

namespace GlowParticles {

class GlowFileIO : public IGlowFileIO {
 public:
  explicit GlowFileIO(const char* path);
  ~GlowFileIO();
  GlowFileIO(const GlowFileIO&) = delete;
  GlowFileIO& operator=(const GlowFileIO&) = delete;

  int Read(void* buffer, int size) override;
  int Write(const void* buffer, int size) override;
  int Seek(int offset, int origin) override;
  int Tell() override;

 private:
  IFile* file_ = nullptr;
  uint32_t size_ = 0;
  uint32_t position_ = 0;
};

}  // namespace GlowParticles
