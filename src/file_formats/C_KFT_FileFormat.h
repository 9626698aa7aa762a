// The kft bitmap font reader: a 3596-byte header with 224 glyph rectangles, then an 8-bit coverage
// bitmap, into a transfer of a bitmap font and its texture. The texture is a single 8-bit plane when
// the renderer supports 8-bit alpha textures, otherwise a white RGB plane with the bitmap as alpha.
#pragma once

#include <ICore.h>
#include <IFileSystem.h>
#include <ILogger.h>

#include "counted_object.h"

class C_KFT_FileFormat : public CountedObject<IFS_Custom_FileFormat, IID_IFS_Custom_FileFormat> {
 public:
  C_KFT_FileFormat(ILogger* logger, ICore* core) : logger_(logger), core_(core) {}
  ~C_KFT_FileFormat() override;

  HRESULT Load(IFile* file, IFileTransfer** out) override;

 private:
  bool RendererHasAlphaTextures() const;

  ILogger* logger_;  // not counted
  ICore* core_;      // not counted
};
