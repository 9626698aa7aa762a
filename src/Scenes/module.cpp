/*
 * Holds the plugin-wide interface pointers and routes logging and file-system calls through them;
 * each call does nothing or returns E_FAIL while the interface it needs is null.
 */
#include "module.h"

#include "string_utils.h"

namespace KVR_Scenes {

ModuleInterfaces g_module;

void LogWarning(const std::string& text) {
  if (g_module.logger != nullptr) g_module.logger->Warning(text.c_str());
}

void LogInfo(const std::string& text) {
  if (g_module.logger != nullptr) g_module.logger->Info(text.c_str());
}

void LogError(const std::string& text) {
  if (g_module.logger != nullptr) g_module.logger->Error(text.c_str());
}

void LogEntry(const std::string& text, int32_t level, const char* file, int line) {
  // Read once into a local, so the begin, both lines and the end all go to the same logger.
  ILogger* logger = g_module.logger;
  if (logger == nullptr) return;
  logger->BeginEntry(text.c_str(), level);
  logger->AddLine((std::string("file: ") + file).c_str());
  logger->AddLine(("line: " + IntToString(line)).c_str());
  logger->EndEntry();
}

HRESULT FsExists(const char* path) {
  return g_module.fileSystem != nullptr ? g_module.fileSystem->Exists(path) : E_FAIL;
}

HRESULT FsOpen(const char* path, IFile** out) {
  *out = nullptr;
  return g_module.fileSystem != nullptr ? g_module.fileSystem->Open(path, out) : E_FAIL;
}

HRESULT FsLoad(const char* path, IFileTransfer** out) {
  *out = nullptr;
  return g_module.fileSystem != nullptr ? g_module.fileSystem->Load(path, out) : E_FAIL;
}

}  // namespace KVR_Scenes
