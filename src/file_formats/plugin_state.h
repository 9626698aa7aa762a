// The plugin's process-wide state: what the core handed over and the handlers it registered.
#pragma once

#include <ICore.h>
#include <ILogger.h>

class CFileFormats;
class C_KMD_FileFormat;
class C_KFT_FileFormat;
class C_KVG_FileFormat;
class C_ZIP_FileSystem;

struct FileFormatsState {
  ICore* core = nullptr;
  ILogger* logger = nullptr;
  IFileSystem* fileSystem = nullptr;
  CFileFormats* main = nullptr;
  C_KMD_FileFormat* kmd = nullptr;
  C_KFT_FileFormat* kft = nullptr;
  C_KVG_FileFormat* kvg = nullptr;
  C_ZIP_FileSystem* zip = nullptr;
};

FileFormatsState& PluginState();

// Clears the state's pointer to a handler that is being destroyed, so that PluginClose never
// deletes it a second time.
template <class Handler>
void ForgetHandler(Handler*& slot, const Handler* handler) {
  if (slot == handler) slot = nullptr;
}

// An error line through a logger that may not have been set.
inline void LogError(ILogger* logger, const char* text) {
  if (logger != nullptr) logger->Error(text);
}
