// Loads the engine's plugins from one folder and drives them through their life, in the order
// the plugins rely on:
//   Load:  per plugin (renderer, input, file formats, scenes) PluginInfomation, PluginCreate,
//          GetEventSystem (then its target becomes the dispatcher), SetCore, SetLogger;
//   Start: renderer PluginPostInit, ICoreRenderer::Initialize(window, 0, settings), then
//          PluginPostInit of input, file formats and scenes (the scenes plugin needs the device);
//   Close: every event system out of the dispatcher, PluginClose of scenes, file formats (its
//          handlers forgotten first), input, then the renderer's Shutdown, PluginClose, Release.
// Libraries are opened RTLD_NOW | RTLD_LOCAL, so each keeps its own event system and
// singletons, and stay mapped until the process ends (event systems are never destroyed).
#pragma once

#include <ICommonPlugin.h>
#include <ICoreRenderer.h>

#include <string>
#include <vector>

class CLogger;
class CFileSystem;
class CDispatcher;

class CPluginHost {
 public:
  // A plugin file and the kind of plugin it must hold.
  struct Slot {
    const char* file;
    int32_t kind;
    const char* what;  // "the renderer", "the input plugin", ...
  };
  // The plugin files, in load order; the first is required.
  static const Slot kPluginSlots[4];

  CPluginHost(CLogger* logger, CFileSystem* fileSystem, CDispatcher* dispatcher, IUnknown* core);
  ~CPluginHost();
  CPluginHost(const CPluginHost&) = delete;
  CPluginHost& operator=(const CPluginHost&) = delete;

  // E_FAIL when the renderer cannot be loaded and created; other plugins may be missing.
  HRESULT Load(const std::string& folder);
  // < 0 when the renderer fails to start or the scenes plugin's PluginPostInit fails.
  HRESULT Start(HWND window, const RenderSettings& settings);
  void Close();

  // The main object of the plugin of that kind (not referenced), or null.
  ICommonPlugin* Find(int32_t kind) const;
  ICoreRenderer* Renderer() const { return renderer_; }

 private:
  struct Plugin {
    std::string path;
    int32_t kind = 0;
    PluginPostInitFunc postInit = nullptr;
    PluginCloseFunc close = nullptr;
    ICommonPlugin* object = nullptr;
    IEventSystem* events = nullptr;
  };

  bool LoadOne(const std::string& path, const Slot& slot, bool required);
  Plugin* FindPlugin(int32_t kind);
  HRESULT PostInit(int32_t kind);  // logs a failure; the scenes plugin's is fatal

  CLogger* logger_;
  CFileSystem* fileSystem_;
  CDispatcher* dispatcher_;
  IUnknown* core_;
  std::vector<Plugin> plugins_;
  ICoreRenderer* renderer_ = nullptr;
  bool rendererInitialized_ = false;
};
