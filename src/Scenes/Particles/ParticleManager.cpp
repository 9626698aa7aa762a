/*
 * Creates the graphics device and the glow library together and attaches the device to the
 * library. Load streams a file through GlowFileIO into the library and stores any file with at
 * least one emitter as a CEmitter under its name. The destructor deletes every emitter before
 * destroying the library's device objects and the library. The device is a member, so it is
 * destroyed only after the library.
 */
#include "ParticleManager.h"

#include "GlowFileIO.h"

namespace KVR_Scenes {

namespace {

constexpr unsigned kGlowVersion = 0x10109;  // 1.1.9

}  // namespace

ParticleManager::ParticleManager() : device_(std::make_unique<GlowParticles::GlowKVRGraphics>()) {
  try {
    library_ = CreateParticleLibrary(kGlowVersion);
    // The device is handed over only to a library that exists.
    if (library_ != nullptr) library_->SetDevice(device_.get());
  } catch (...) {
    // If the library throws, it is torn down and library_ stays null, so every Load fails.
    if (library_ != nullptr) {
      library_->DestroyDeviceObjects();
      DestroyParticleLibrary(library_);
      library_ = nullptr;
    }
  }
  if (library_ == nullptr) KVR_LOG_ENTRY("ParticleManager: failed to create particle library.", LOG_ERROR);
}

// Resources still held elsewhere go too: nothing may draw from an effect after its library.
ParticleManager::~ParticleManager() {
  map_.DeleteAll();
  if (library_ != nullptr) {
    library_->DestroyDeviceObjects();
    DestroyParticleLibrary(library_);
  }
}

HRESULT ParticleManager::Load(const std::string& path, const std::string& name) {
  if (library_ == nullptr) return E_FAIL;
  if (map_.Contains(name)) {
    LogWarning("ParticleManager: emitter with name **" + name + "** is already loaded.");
    // A taken name keeps the effect already loaded and returns 1, which FAILED does not count as a
    // failure.
    return 1;
  }
  if (FAILED(FsExists(path.c_str()))) {
    LogWarning("ParticleManager: file **" + path + "** does not exist.");
    return E_FAIL;
  }
  GlowParticles::IGlowFile* file = nullptr;
  {
    // The stream is scoped to this block, so the file is closed as soon as the library returns.
    GlowParticles::GlowFileIO stream(path.c_str());
    try {
      file = library_->LoadGlowFile(&stream);
    } catch (...) {
      file = nullptr;
    }
  }
  if (file == nullptr) {
    LogWarning("ParticleManager: failed to load glow file **" + path + "**.");
    return E_FAIL;
  }
  if (file->GetEmitterCount() == 0) {
    LogWarning("ParticleManager: failed to create glow emitter **" + name + "**. No emitters found.");
    // The file is deleted here because no CEmitter has taken it over.
    delete file;
    return E_FAIL;
  }
  // CEmitter takes over the file and creates its device objects.
  map_.Insert(name, new CEmitter(name.c_str(), file));
  return S_OK;
}

HRESULT ParticleManager::Remove(const std::string& name) { return map_.Remove(name); }

CEmitter* ParticleManager::Get(const std::string& name) { return map_.Get(name); }

HRESULT ParticleManager::DropUnused() {
  map_.DropUnused();
  return S_OK;
}

}  // namespace KVR_Scenes
