// The kvg binary vector image reader: "KVG_BIN", version 1, then typed entries of points,
// polylines, polygons, curves and groups, into a transfer of one vector image. The text form is
// refused with a message.
#pragma once

#include <IFileSystem.h>
#include <ILogger.h>

#include "counted_object.h"

class C_KVG_FileFormat : public CountedObject<IFS_Custom_FileFormat, IID_IFS_Custom_FileFormat> {
 public:
  explicit C_KVG_FileFormat(ILogger* logger) : logger_(logger) {}
  ~C_KVG_FileFormat() override;

  HRESULT Load(IFile* file, IFileTransfer** out) override;

 private:
  ILogger* logger_;  // not counted
};
