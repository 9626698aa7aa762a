/*
 * Implements the ICore that plugins receive. Status text goes to the engine's logger at detail
 * level. Plugin lookups go through the plugin host given by SetHost, so GetPlugin fails for every
 * kind until SetHost has run. The file system is handed out with an added reference. Both
 * reference counts change atomically, and the object's lifetime belongs to its owner, not to the
 * count.
 */
#include "CCore.h"

#include <string>

#include "CFileSystem.h"
#include "CLogger.h"
#include "CPluginHost.h"

CCore::CCore(CLogger* logger, CFileSystem* fileSystem) : logger_(logger), fileSystem_(fileSystem) {}

HRESULT CCore::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_ICore) return E_NOINTERFACE;
  *out = static_cast<ICore*>(this);
  AddRef();
  return S_OK;
}

ULONG CCore::AddRef() { return static_cast<ULONG>(__atomic_add_fetch(&refCount_, 1, __ATOMIC_SEQ_CST)); }

ULONG CCore::Release() { return static_cast<ULONG>(__atomic_sub_fetch(&refCount_, 1, __ATOMIC_SEQ_CST)); }

HRESULT CCore::ShowStatus(const char* text, int32_t mode) {
  if (!text) return E_FAIL;
  // Any mode other than STATUS_PROGRESS is reported as a plain status; for example, "Loading" in
  // progress mode is logged as "progress: Loading".
  logger_->Write((std::string(mode == STATUS_PROGRESS ? "progress: " : "status: ") + text).c_str(), LOG_DETAIL);
  return S_OK;
}

HRESULT CCore::GetPlugin(void** out, int32_t kind, int32_t) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (kind != PLUGIN_KIND_RENDERER && kind != PLUGIN_KIND_INPUT && kind != PLUGIN_KIND_SCENES &&
      kind != PLUGIN_KIND_FILE_FORMATS) {
    logger_->Warning(("Core: GetPlugin: unknown plugin kind " + std::to_string(kind) + ".").c_str());
    return E_FAIL;
  }
  ICommonPlugin* plugin = host_ ? host_->Find(kind) : nullptr;
  if (!plugin) return E_FAIL;
  // The caller receives its own reference and must Release it; a kind with no loaded plugin gives
  // E_FAIL and a null *out.
  plugin->AddRef();
  *out = plugin;
  return S_OK;
}

HRESULT CCore::GetFileSystem(IFileSystem** out) {
  if (!out) return E_FAIL;
  fileSystem_->AddRef();
  *out = fileSystem_;
  return S_OK;
}
