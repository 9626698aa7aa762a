// ICore, as handed to every plugin through SetCore: status lines, plugins by kind, the file system.
#pragma once

#include <ICore.h>

class CLogger;
class CFileSystem;
class CPluginHost;

class CCore : public ICore {
 public:
  CCore(CLogger* logger, CFileSystem* fileSystem);
  void SetHost(CPluginHost* host) { host_ = host; }

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;  // lives with the engine; Release never deletes it
  HRESULT ShowStatus(const char* text, int32_t mode) override;
  HRESULT GetPlugin(void** out, int32_t kind, int32_t reserved) override;
  HRESULT GetFileSystem(IFileSystem** out) override;

 private:
  CLogger* logger_;
  CFileSystem* fileSystem_;
  CPluginHost* host_ = nullptr;
  int32_t refCount_ = 1;
};
