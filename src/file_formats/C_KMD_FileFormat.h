// The kmd text mesh reader: one object's vertices and triangles, optional per-vertex normals, an
// optional material and optional texture coordinates, into a transfer of a mesh and a material.
#pragma once

#include <IFileSystem.h>
#include <ILogger.h>

#include "counted_object.h"

class C_KMD_FileFormat : public CountedObject<IFS_Custom_FileFormat, IID_IFS_Custom_FileFormat> {
 public:
  explicit C_KMD_FileFormat(ILogger* logger) : logger_(logger) {}
  ~C_KMD_FileFormat() override;

  HRESULT Load(IFile* file, IFileTransfer** out) override;

 private:
  ILogger* logger_;  // not counted
};
