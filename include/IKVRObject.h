// The base interface of every object the scenes plugin hands out: a name, the CRC-32 of that
// name as its id, and an ObjectType code.
#pragma once

#include <Unknwn.h>

inline constexpr IID IID_IKVRObject = {0xDF5F5A2E, 0xFD56, 0x437D, {0xBE, 0x20, 0x6A, 0x5B, 0x75, 0x96, 0x64, 0xAA}};

struct IKVRObject : public IUnknown {
  // Copies the name and its terminator; the buffer must hold the name's length + 1 bytes.
  virtual HRESULT GetName(char* buffer) = 0;
  virtual HRESULT SetName(const char* name) = 0;
  virtual HRESULT GetID(int* out) = 0;
  virtual HRESULT GetType(int* out) = 0;
};
