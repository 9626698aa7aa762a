// KVR_FileFormats: the file formats plugin (PluginKind 6). It registers the kmd, kft and kvg
// readers and the read-only zip file system with the core's file system. Depends on the core's
// ICore, ILogger and IFileSystem, on minizip and zlib. It owns no window and no device, creates no
// thread, and never trusts a byte of the files it reads.
#include <new>

#include <ICommonPlugin.h>

#include "CFileFormats.h"
#include "C_KFT_FileFormat.h"
#include "C_KMD_FileFormat.h"
#include "C_KVG_FileFormat.h"
#include "C_ZIP_FileSystem.h"
#include "plugin_state.h"

namespace {

constexpr GUID kPluginId = {0x550D766F, 0x1E4C, 0x452B, {0x81, 0x13, 0xEE, 0xBA, 0xDB, 0xF0, 0xE0, 0x78}};

struct FormatRegistration {
  const char* description;
  const char* extension;
  ResourceKind kind;
  IUnknown* handler;
  const char* failure;
};

template <class Interface>
void ReleaseInto(Interface*& slot) {
  if (slot != nullptr) slot->Release();
  slot = nullptr;
}

}  // namespace

KVR_PLUGIN_EXPORT PluginInfo* PluginInfomation(PluginInfo* info) {
  if (info == nullptr) return nullptr;
  info->kind = PLUGIN_KIND_FILE_FORMATS;
  info->name = "KVR_FileFormats";
  info->vendor = "Tallowmere";
  info->version = "0.25";
  info->description = "This plugin provides support for standard KVR file formats.";
  info->id = kPluginId;
  return info;
}

KVR_PLUGIN_EXPORT HRESULT PluginCreate(void** out) {
  if (out == nullptr) return E_POINTER;
  FileFormatsState& state = PluginState();
  state.core = nullptr;
  state.logger = nullptr;
  state.fileSystem = nullptr;
  state.main = new (std::nothrow) CFileFormats();
  *out = static_cast<ICommonPlugin*>(state.main);
  return state.main != nullptr ? S_OK : E_OUTOFMEMORY;
}

KVR_PLUGIN_EXPORT HRESULT PluginPostInit() {
  FileFormatsState& state = PluginState();
  // A handler that cannot be created is simply not registered.
  if (state.kmd == nullptr) state.kmd = new (std::nothrow) C_KMD_FileFormat(state.logger);
  if (state.kft == nullptr) state.kft = new (std::nothrow) C_KFT_FileFormat(state.logger, state.core);
  if (state.kvg == nullptr) state.kvg = new (std::nothrow) C_KVG_FileFormat(state.logger);
  if (state.zip == nullptr) state.zip = new (std::nothrow) C_ZIP_FileSystem(state.logger);

  if (state.fileSystem == nullptr &&
      (state.core == nullptr || FAILED(state.core->GetFileSystem(&state.fileSystem)) || state.fileSystem == nullptr)) {
    state.fileSystem = nullptr;
    LogError(state.logger, "KVR_FileFormats: failure to get file system");
    return 0;
  }

  const FormatRegistration rows[] = {
      {"kmd mesh files (1.0, 1.1 and 2.0)", "kmd", RESOURCE_KIND_MESH, state.kmd,
       "KVR_FileFormats: failure to register file format kmd"},
      {"kft bitmap 2D font files (1.0)", "kft", RESOURCE_KIND_BITMAP_FONT, state.kft,
       "KVR_FileFormats: failure to register file format kft"},
      {"kvg vector images (1.0 bin or txt)", "kvg", RESOURCE_KIND_VECTOR_IMAGE, state.kvg,
       "KVR_FileFormats: failure to register file format kvg"},
      {"zip file archives (compatible with PKZip 2.04g, WinZip, InfoZip tools and compatible)", "zip",
       RESOURCE_KIND_ARCHIVE, state.zip, "KVR_FileFormats: failure to register file format zip"},
  };
  for (const FormatRegistration& row : rows) {
    if (row.handler == nullptr ||
        FAILED(state.fileSystem->RegisterFormat(row.description, row.extension, row.kind, row.handler))) {
      LogError(state.logger, row.failure);
    }
  }
  return 0;
}

KVR_PLUGIN_EXPORT HRESULT PluginClose() {
  FileFormatsState& state = PluginState();
  // Each handler's destructor clears its own slot, so a handler that an unbalanced Release freed
  // earlier is not deleted twice.
  delete state.kmd;
  delete state.kft;
  delete state.kvg;
  delete state.zip;
  ReleaseInto(state.core);
  ReleaseInto(state.fileSystem);
  ReleaseInto(state.logger);
  delete state.main;
  state.main = nullptr;
  return S_OK;
}
