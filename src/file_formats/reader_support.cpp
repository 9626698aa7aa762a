#include "reader_support.h"

bool ReadWholeFile(IFile* file, std::vector<char>* out) {
  uint32_t size = 0;
  if (FAILED(file->GetSize(&size)) || size == 0) return false;
  out->resize(size);
  return SUCCEEDED(file->Read(out->data(), size));
}
