// "Render status", raised by the renderer: status 0 when a present found the device lost,
// 1 when the device was reset and drawing can resume.
#pragma once

#include <IEvent.h>

inline constexpr IID IID_IRenderStatusEvent = {
    0x89A17AE2, 0xEA35, 0x429B, {0xAB, 0x45, 0x30, 0x05, 0x60, 0x0D, 0x2E, 0xE3}};

struct IRenderStatusEvent : public IEvent {
  virtual HRESULT GetStatus(uint8_t* status) = 0;
};
