// The five interfaces the whole scenes plugin reaches: set by the factory (core, logger) and by
// PluginPostInit (renderer, file system, input), released by PluginClose. Each holds one
// reference. Also the plugin's log convention and the file-system calls that fail plainly when
// the core gave no file system.
#pragma once

#include <string>

#include <ICore.h>
#include <IInputSystem.h>
#include <ILogger.h>
#include <IRenderer.h>

namespace KVR_Scenes {

struct ModuleInterfaces {
  IInputSystem* input = nullptr;  // may stay null: no input plugin
  ICore* core = nullptr;
  IFileSystem* fileSystem = nullptr;
  IRenderer* renderer = nullptr;
  ILogger* logger = nullptr;
};

extern ModuleInterfaces g_module;

// One warning or notice line.
void LogWarning(const std::string& text);
void LogInfo(const std::string& text);
void LogError(const std::string& text);
// An entry: the text at the level, then the "file: " and "line: " lines.
void LogEntry(const std::string& text, int32_t level, const char* file, int line);

#define KVR_LOG_ENTRY(text, level) ::KVR_Scenes::LogEntry((text), (level), __FILE_NAME__, __LINE__)

// The core's file system, or E_FAIL (and a null out) when there is none.
HRESULT FsExists(const char* path);
HRESULT FsOpen(const char* path, IFile** out);
HRESULT FsLoad(const char* path, IFileTransfer** out);

template <class Interface>
void ReleaseAndClear(Interface*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

}  // namespace KVR_Scenes
