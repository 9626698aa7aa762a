// The engine core as the plugins see it (handed over by ICommonPlugin::SetCore, selected by
// QueryInterface). GetPlugin and GetFileSystem hand out a reference that the caller releases.
#pragma once

#include <IFileSystem.h>

inline constexpr IID IID_ICore = {0x76D9A98F, 0x6D2E, 0x466F, {0x90, 0xDF, 0xBF, 0xB3, 0x1C, 0x51, 0xEB, 0xBA}};

enum StatusMode : int32_t { STATUS_LINE = 0, STATUS_PROGRESS = 1 };

struct ICore : public IUnknown {
  virtual HRESULT ShowStatus(const char* text, int32_t mode) = 0;
  // The main object of the plugin of that PluginKind (referenced), or null and E_FAIL.
  virtual HRESULT GetPlugin(void** out, int32_t kind, int32_t reserved) = 0;
  virtual HRESULT GetFileSystem(IFileSystem** out) = 0;
};
