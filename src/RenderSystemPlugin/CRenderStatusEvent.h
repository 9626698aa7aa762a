// The "Render status" event: a CEvent with one status byte (0 device lost, 1 device restored),
// handed to listeners as IRenderStatusEvent.
#pragma once

#include <CEvent.h>
#include <IRenderStatusEvent.h>

class CRenderStatusEvent : public CEvent, public IRenderStatusEvent {
 public:
  explicit CRenderStatusEvent(uint8_t status) : CEvent("Render status"), status_(status) {}

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override { return CEvent::AddRef(); }
  ULONG Release() override { return CEvent::Release(); }
  HRESULT Raise() override;
  HRESULT GetId(uint32_t* id) override { return CEvent::GetId(id); }
  HRESULT GetName(const char** name) override { return CEvent::GetName(name); }
  HRESULT GetStatus(uint8_t* status) override;

 private:
  uint8_t status_;
};
