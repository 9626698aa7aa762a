/*
 * Carries out the plugin life cycle. Load walks kPluginSlots; LoadOne resolves a library's four
 * entry points, checks its kind against the slot, creates its object and wires it to the
 * dispatcher, core and logger before recording it in plugins_. Start and Close look plugins up by
 * kind through FindPlugin, so the sequence of their calls, not the order of plugins_, decides what
 * each plugin sees first. Refusals are logged as entries, fatal for the renderer and minor for the
 * rest, with the file on a line of its own.
 */
#include "CPluginHost.h"

#include <dlfcn.h>

#include "CDispatcher.h"
#include "CFileSystem.h"
#include "CLogger.h"
#include "log_text.h"

// The renderer must stay first: Load stops unless that slot yields one.
const CPluginHost::Slot CPluginHost::kPluginSlots[4] = {
    {"libKVR_Renderer.so", PLUGIN_KIND_RENDERER, "the renderer"},
    {"libKVR_Input.so", PLUGIN_KIND_INPUT, "the input plugin"},
    {"libKVR_FileFormats.so", PLUGIN_KIND_FILE_FORMATS, "the file formats plugin"},
    {"libKVR_Scenes.so", PLUGIN_KIND_SCENES, "the scenes plugin"},
};

namespace {

bool IsKnownKind(int32_t kind) {
  return kind == PLUGIN_KIND_RENDERER || kind == PLUGIN_KIND_INPUT || kind == PLUGIN_KIND_SCENES ||
         kind == PLUGIN_KIND_FILE_FORMATS;
}

// Turns a null text from a plugin record or from dlerror into "?", so messages can always be
// built.
const char* Text(const char* text) { return text ? text : "?"; }

}  // namespace

CPluginHost::CPluginHost(CLogger* logger, CFileSystem* fileSystem, CDispatcher* dispatcher, IUnknown* core)
    : logger_(logger), fileSystem_(fileSystem), dispatcher_(dispatcher), core_(core) {}

CPluginHost::~CPluginHost() { Close(); }

ICommonPlugin* CPluginHost::Find(int32_t kind) const {
  for (const Plugin& plugin : plugins_)
    if (plugin.kind == kind) return plugin.object;
  return nullptr;
}

CPluginHost::Plugin* CPluginHost::FindPlugin(int32_t kind) {
  for (Plugin& plugin : plugins_)
    if (plugin.kind == kind) return &plugin;
  return nullptr;
}

HRESULT CPluginHost::Load(const std::string& folder) {
  for (const Slot& slot : kPluginSlots) {
    // Only the first slot is required; a later plugin that cannot load is logged at minor level
    // and the loop goes on.
    const bool required = &slot == &kPluginSlots[0];
    const std::string path = folder + "/" + slot.file;
    // A path of kMaxPath bytes or more is refused before dlopen; the log quotes at most the first
    // 200 bytes of the folder.
    if (path.size() >= CFileSystem::kMaxPath) {
      logger_->BeginEntry("Core: plugin path too long.", required ? LOG_FATAL : LOG_MINOR);
      logger_->AddLine(("folder: " + folder.substr(0, 200) + "...").c_str());
      logger_->EndEntry();
      if (required) return E_FAIL;
      continue;
    }
    if (!LoadOne(path, slot, required) && required) return E_FAIL;
    // Checked even when LoadOne succeeded, so Load fails whenever the first slot left no
    // ICoreRenderer behind.
    if (required && !renderer_) {
      logger_->BeginEntry("Core: no renderer plugin; the engine cannot start.", LOG_FATAL);
      logger_->AddLine(("file: " + path).c_str());
      logger_->EndEntry();
      return E_FAIL;
    }
  }
  return S_OK;
}

bool CPluginHost::LoadOne(const std::string& path, const Slot& slot, bool required) {
  const int32_t level = required ? LOG_FATAL : LOG_MINOR;
  // Logs one entry at the plugin's level with its file and an optional detail line, then returns
  // false, so each refusal below is a single statement.
  auto fail = [&](const std::string& message, const std::string& detail) {
    logger_->BeginEntry(("Core: " + message).c_str(), level);
    logger_->AddLine(("file: " + path).c_str());
    if (!detail.empty()) logger_->AddLine(detail.c_str());
    logger_->EndEntry();
    return false;
  };

  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return fail("plugin not loaded.", std::string("reason: ") + Text(dlerror()));
  // The symbol names must match the libraries' exports exactly, spelling included.
  auto info = reinterpret_cast<PluginInfomationFunc>(dlsym(library, "PluginInfomation"));
  auto create = reinterpret_cast<PluginCreateFunc>(dlsym(library, "PluginCreate"));
  auto postInit = reinterpret_cast<PluginPostInitFunc>(dlsym(library, "PluginPostInit"));
  auto close = reinterpret_cast<PluginCloseFunc>(dlsym(library, "PluginClose"));
  // The library stays mapped even when refused: unmapping code that ran is never safe here.
  if (!info || !create || !postInit || !close)
    return fail("plugin lacks one of PluginInfomation, PluginCreate, PluginPostInit, PluginClose.", "");

  PluginInfo record{};
  info(&record);
  if (!IsKnownKind(record.kind)) return fail("unknown plugin kind " + std::to_string(record.kind) + ".", "");
  // A plugin under another's file name is refused there, so that the blame falls on that file and
  // the genuine plugin of its kind still loads from its own.
  if (record.kind != slot.kind)
    return fail("plugin of kind " + std::to_string(record.kind) + " where " + slot.what + " (kind " +
                    std::to_string(slot.kind) + ") belongs.",
                "");

  void* object = nullptr;
  const HRESULT created = create(&object);
  // A success code with a null object still counts as a failure.
  if (FAILED(created) || !object) return fail("PluginCreate failed.", "result: " + HexResult(created));

  Plugin plugin;
  plugin.path = path;
  plugin.kind = record.kind;
  plugin.postInit = postInit;
  plugin.close = close;
  plugin.object = static_cast<ICommonPlugin*>(object);
  if (record.kind == PLUGIN_KIND_RENDERER) {
    void* view = nullptr;
    // On refusal the plugin is closed and its creation reference dropped, since nothing else will
    // reach this object.
    if (FAILED(plugin.object->QueryInterface(IID_ICoreRenderer, &view)) || !view) {
      close();
      plugin.object->Release();
      return fail("the renderer plugin's object is no ICoreRenderer.", "");
    }
    renderer_ = static_cast<ICoreRenderer*>(view);
    renderer_->Release();  // the creation reference keeps it
  }

  IEventSystem* events = nullptr;
  if (FAILED(plugin.object->GetEventSystem(&events)) || !events) {
    logger_->Warning(("Core: " + path + " has no event system; it neither raises nor receives events.").c_str());
  } else if (FAILED(events->SetTarget(dispatcher_)) || !dispatcher_->Attach(events)) {
    logger_->Warning(("Core: " + path + " shares its event system with another plugin.").c_str());
  } else {
    plugin.events = events;
  }
  plugin.object->SetCore(core_);
  plugin.object->SetLogger(static_cast<ILogger*>(logger_));
  plugins_.push_back(plugin);
  logger_->Info(("Plugin " + std::string(Text(record.name)) + " " + Text(record.version) + " (" + Text(record.vendor) +
                 ") loaded.")
                    .c_str());
  return true;
}

HRESULT CPluginHost::PostInit(int32_t kind) {
  Plugin* plugin = FindPlugin(kind);
  // An absent plugin counts as success, so a missing optional plugin does not fail Start.
  if (!plugin) return S_OK;
  const HRESULT result = plugin->postInit();
  if (FAILED(result)) {
    logger_->BeginEntry("Core: PluginPostInit failed.", kind == PLUGIN_KIND_SCENES ? LOG_FATAL : LOG_MINOR);
    logger_->AddLine(("file: " + plugin->path).c_str());
    logger_->AddLine(("result: " + HexResult(result)).c_str());
    logger_->EndEntry();
  }
  return result;
}

HRESULT CPluginHost::Start(HWND window, const RenderSettings& settings) {
  Plugin* renderer = FindPlugin(PLUGIN_KIND_RENDERER);
  if (!renderer || !renderer_) return E_FAIL;
  // Initialize runs only after the renderer's PluginPostInit succeeds; otherwise
  // rendererInitialized_ stays false and Close skips Shutdown.
  HRESULT result = renderer->postInit();
  if (SUCCEEDED(result)) {
    rendererInitialized_ = true;  // Shutdown then ends whatever Initialize began, even if it failed
    result = renderer_->Initialize(window, 0, &settings);
  }
  if (FAILED(result)) {
    logger_->BeginEntry("Core: the renderer could not be initialised.", LOG_FATAL);
    logger_->AddLine(("file: " + renderer->path).c_str());
    logger_->AddLine(("result: " + HexResult(result)).c_str());
    logger_->EndEntry();
    return result;
  }
  // Input and file formats failures are only logged; the scenes result alone is returned.
  PostInit(PLUGIN_KIND_INPUT);
  PostInit(PLUGIN_KIND_FILE_FORMATS);
  return PostInit(PLUGIN_KIND_SCENES);
}

void CPluginHost::Close() {
  // A second Close, such as the destructor's after an explicit one, does nothing.
  if (plugins_.empty()) return;
  // No event may reach a closed plugin: its delegates point into objects it destroys.
  for (Plugin& plugin : plugins_)
    if (plugin.events) dispatcher_->Detach(plugin.events);
  for (int32_t kind : {PLUGIN_KIND_SCENES, PLUGIN_KIND_FILE_FORMATS, PLUGIN_KIND_INPUT}) {
    Plugin* plugin = FindPlugin(kind);
    if (!plugin) continue;
    // The file formats plugin deletes the handlers it registered, whatever their counts.
    if (kind == PLUGIN_KIND_FILE_FORMATS) fileSystem_->ForgetHandlers();
    plugin->close();
    plugin->object = nullptr;  // GetPlugin must not hand out a closed plugin's object
  }
  // Called again whatever happened above, so no handler outlives Close even when no file formats
  // plugin was loaded.
  fileSystem_->ForgetHandlers();
  // The renderer goes last, after every plugin that may use its device has been closed.
  if (Plugin* renderer = FindPlugin(PLUGIN_KIND_RENDERER)) {
    if (rendererInitialized_) renderer_->Shutdown();
    renderer->close();
    ICommonPlugin* object = renderer->object;
    renderer->object = nullptr;
    renderer_ = nullptr;
    object->Release();  // the creation reference, normally the last
  }
  plugins_.clear();
  renderer_ = nullptr;
  rendererInitialized_ = false;
}
