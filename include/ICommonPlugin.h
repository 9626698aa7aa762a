// The interface of every plugin's main object, the plugin information record and the four
// exports the core calls, in this order: PluginInfomation, PluginCreate, (GetEventSystem,
// SetCore, SetLogger), PluginPostInit, and at the end PluginClose.
#pragma once

#include <IEventSystem.h>

inline constexpr IID IID_ICommonPlugin = {0x1CBE4D3F, 0x46BA, 0x4CA2, {0xB9, 0xEC, 0x91, 0x47, 0xFB, 0x80, 0xB4, 0xDD}};

enum PluginKind : int32_t {
  PLUGIN_KIND_RENDERER = 1,
  PLUGIN_KIND_INPUT = 2,
  PLUGIN_KIND_SCENES = 4,
  PLUGIN_KIND_FILE_FORMATS = 6,
};

// Field order as on 32-bit Windows (36 bytes there); pointers take their natural size here.
struct PluginInfo {
  int32_t kind;
  const char* name;
  const char* vendor;
  const char* version;
  const char* description;
  GUID id;
};

struct ICommonPlugin : public IUnknown {
  virtual HRESULT GetEventSystem(IEventSystem** out) = 0;
  virtual HRESULT SetCore(IUnknown* core) = 0;
  virtual HRESULT SetLogger(IUnknown* logger) = 0;
};

#define KVR_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

typedef PluginInfo* (*PluginInfomationFunc)(PluginInfo* info);
typedef HRESULT (*PluginCreateFunc)(void** out);
typedef HRESULT (*PluginPostInitFunc)();
typedef HRESULT (*PluginCloseFunc)();
