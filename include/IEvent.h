// An event: named by text, identified by the CRC-32 of its name. Events that carry data extend
// this interface, keeping its six operations first.
#pragma once

#include <Unknwn.h>

inline constexpr IID IID_IEvent = {0xD3ED183B, 0xD67C, 0x4ACE, {0xAA, 0x11, 0xB8, 0x86, 0x13, 0xEA, 0x31, 0xE4}};

struct IEvent : public IUnknown {
  virtual HRESULT Raise() = 0;
  virtual HRESULT GetId(uint32_t* id) = 0;
  virtual HRESULT GetName(const char** name) = 0;
};
