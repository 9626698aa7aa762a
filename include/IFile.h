// An open file: a native file of the core's file system or an archive entry. One owner: the
// first Release destroys it.
#pragma once

#include <Unknwn.h>

inline constexpr IID IID_IFile = {0xAF6AC090, 0x7EAD, 0x44BE, {0xBB, 0x00, 0x51, 0xD4, 0xCF, 0x2D, 0x57, 0xA4}};

enum FileSeekOrigin : int32_t { FILE_SEEK_SET = 0, FILE_SEEK_CUR = 1, FILE_SEEK_END = 2 };

struct IFile : public IUnknown {
  virtual HRESULT Read(void* buffer, uint32_t count) = 0;
  virtual HRESULT Write(const void* buffer, uint32_t count) = 0;
  virtual HRESULT Seek(int32_t offset, int32_t origin, uint32_t* position) = 0;
  virtual HRESULT GetSize(uint32_t* size) = 0;
  virtual HRESULT IsOpen() = 0;  // S_OK open, S_FALSE not
  virtual HRESULT GetName(char* buffer) = 0;  // buffer holds 256 bytes
};
