// The plugin's main object. Freed by PluginClose, never by Release.
#pragma once

#include <ICommonPlugin.h>

class CFileFormats : public ICommonPlugin {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;  // returns the count, never frees
  HRESULT GetEventSystem(IEventSystem** out) override;
  HRESULT SetCore(IUnknown* core) override;
  HRESULT SetLogger(IUnknown* logger) override;
  virtual ~CFileFormats() = default;

 private:
  volatile LONG refCount_ = 1;
};
