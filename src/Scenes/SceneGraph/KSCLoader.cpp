/*
 * Reads a KSC scene. KSCReader walks the buffer by lines and tokens and keeps a failure flag that
 * sticks. Load reads the whole file, then Parse finds the obj_count line, reads the entity count
 * and turns each entity block into a point light or a mesh node. A light or mesh that fails to
 * create is skipped and the load goes on. Broken text or an end marker ends the load early.
 */
#include "KSCLoader.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

#include <IResourceManager.h>

#include "../MaterialManager.h"
#include "../MeshManager.h"
#include "../ResourceManager.h"
#include "../module.h"
#include "../string_utils.h"

namespace KVR_Scenes {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool Contains(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

void ShowStatus(const std::string& text, int32_t mode) {
  if (g_module.core != nullptr) g_module.core->ShowStatus(text.c_str(), mode);
}

// A decimal number: a sign, digits with at most one point (one digit at least), and a decimal
// exponent. strtof alone would also take "nan", "inf" and hexadecimal floats.
bool IsDecimalNumber(const std::string& token) {
  size_t i = 0;
  const auto digits = [&] {
    const size_t start = i;
    while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
    return i - start;
  };
  // Accepted: "1.", ".5" and "-3e+2". Rejected: "." (no digit), "1e" (an exponent without digits)
  // and "1e5x" (trailing text).
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < token.size() && token[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == token.size();
}

}  // namespace

bool KSCReader::ReadLine(std::string& line) {
  line.clear();
  if (failed_) return false;
  if (AtEnd()) {
    failed_ = true;
    return false;
  }
  while (position_ < size_ && data_[position_] != '\n') {
    // A line of exactly 63 characters is read; a 64th character before the LF fails the read.
    if (line.size() == kMaxLine) {
      failed_ = true;
      return false;
    }
    line.push_back(data_[position_++]);
  }
  if (position_ < size_) ++position_;  // the LF
  return true;
}

void KSCReader::SkipRestOfLine() {
  if (failed_) return;
  while (position_ < size_ && data_[position_++] != '\n') {
  }
}

bool KSCReader::NextToken(std::string& token) {
  token.clear();
  while (position_ < size_ && IsSpace(data_[position_])) ++position_;
  // The whitespace skipped first includes line breaks, so a number may sit on a later line.
  while (position_ < size_ && !IsSpace(data_[position_])) {
    if (token.size() == kMaxToken) return false;
    token.push_back(data_[position_++]);
  }
  return !token.empty();
}

bool KSCReader::ReadFloat(float& value) {
  std::string token;
  // !(failed_ = true) marks the reader failed and returns false.
  if (failed_ || !NextToken(token)) return !(failed_ = true);
  if (!IsDecimalNumber(token)) return !(failed_ = true);
  // Out of the float range (1e39) comes back infinite: no number a node can be placed by.
  const float parsed = std::strtof(token.c_str(), nullptr);
  if (!std::isfinite(parsed)) return !(failed_ = true);
  value = parsed;
  return true;
}

bool KSCReader::ReadUnsigned(uint32_t& value) {
  std::string token;
  if (failed_ || !NextToken(token)) return !(failed_ = true);
  uint64_t parsed = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return !(failed_ = true);
    parsed = parsed * 10 + static_cast<uint64_t>(c - '0');
    // Checked after each digit, so parsed stays far below the uint64 limit; "4294967296" fails at
    // its last digit.
    if (parsed > UINT32_MAX) return !(failed_ = true);
  }
  value = static_cast<uint32_t>(parsed);
  return true;
}

KSCLoader::KSCLoader(ISceneManager* scene, const char* path, const char* meshFolder, const char* textureFolder)
    : scene_(scene),
      path_(path != nullptr ? path : ""),
      meshFolder_(meshFolder != nullptr ? meshFolder : ""),
      textureFolder_(textureFolder != nullptr ? textureFolder : "") {}

HRESULT KSCLoader::Load() {
  ShowStatus("Loading scene from " + path_ + " file.", STATUS_LINE);
  ShowStatus("***", STATUS_LINE);
  IFile* file = nullptr;
  if (FAILED(FsOpen(path_.c_str(), &file)) || file == nullptr) {
    ReleaseAndClear(file);
    LogWarning("SceneManager: failed to open file **" + path_ + "** file.");
    return E_FAIL;
  }
  uint32_t size = 0;
  std::unique_ptr<char[]> text;
  // A zero size, a failed allocation or a failed read all count as failure, and the file is
  // released either way before parsing.
  const bool read = SUCCEEDED(file->GetSize(&size)) && size != 0 &&
                    (text.reset(new (std::nothrow) char[size]), text != nullptr) && SUCCEEDED(file->Read(text.get(), size));
  file->Release();
  if (!read) {
    LogWarning("SceneManager: failed to load scene from **" + path_ + "** file.");
    return E_FAIL;
  }
  // The buffer has no terminator, so only size bounds the reader; text stays alive until Parse
  // returns.
  KSCReader reader(text.get(), size);
  return Parse(reader);
}

HRESULT KSCLoader::Parse(KSCReader& reader) {
  std::string line;
  reader.ReadLine(line);
  if (!Contains(line, "KSC 1.0")) {
    LogWarning("SceneManager: version of file :**" + line + "**, current: **KSC 1.0**.");
    ShowStatus("***", STATUS_LINE);
  }
  // The match is exact, CR included, so a file with LF-only line endings never finds it and fails
  // as corrupt.
  while (line != "obj_count\r") {
    if (!reader.ReadLine(line)) {
      LogWarning("Failed to load scene: file **" + path_ + "** corruped.");
      return E_FAIL;
    }
  }
  uint32_t count = 0;
  // A missing or malformed count loads nothing, yet still reports success.
  if (!reader.ReadUnsigned(count)) return S_OK;

  if (MeshManager* meshes = MeshManager::Existing()) meshParams_ = meshes->LoadParamsCopy();
  if (MaterialManager* materials = MaterialManager::Existing()) materialParams_ = materials->LoadParamsCopy();
  meshParams_.kind = LOAD_PARAMS_MESH;
  materialParams_.kind = LOAD_PARAMS_MATERIAL;
  materialParams_.textureFolder = textureFolder_.c_str();
  meshParams_.material = &materialParams_;

  for (uint32_t i = 0; i < count; ++i) {
    // Computed in 64 bits so (i + 1) × 100 cannot overflow. With a count of 4 the status shows 25,
    // 50, 75 and 100%.
    const uint64_t percent = (static_cast<uint64_t>(i) + 1) * 100 / count;
    ShowStatus("Loading scene..." + std::to_string(percent) + "%", STATUS_PROGRESS);
    do {
      if (!reader.ReadLine(line)) {
        LogWarning("File **" + path_ + "** corruped.");
        return E_FAIL;
      }
    } while (!Contains(line, "Entity") && !Contains(line, "end of file"));
    // An end marker before count entities have been read ends the load with success.
    if (Contains(line, "end of file")) return S_OK;

    const bool light = Contains(line, "omni_light");
    std::string name;
    float position[3] = {}, colour[3] = {}, value = 0.0f;
    // Block layout: three lines, the name, one line, three position floats, one line; then for a
    // light three colour floats and three more lines; and last the range (light) or the scale
    // (mesh).
    for (int skip = 0; skip < 3; ++skip) reader.ReadLine(line);
    reader.ReadLine(name);
    reader.ReadLine(line);
    for (float& p : position) reader.ReadFloat(p);
    reader.SkipRestOfLine();
    reader.ReadLine(line);
    if (light) {
      for (float& c : colour) reader.ReadFloat(c);
      reader.SkipRestOfLine();
      for (int skip = 0; skip < 3; ++skip) reader.ReadLine(line);
    }
    reader.ReadFloat(value);
    // Values a failed read never set make no node.
    if (reader.Failed()) {
      LogWarning("File **" + path_ + "** corruped.");
      return E_FAIL;
    }
    if (light) {
      LoadLight(name, position, colour, value);
    } else {
      // The name is cut at its CR so that it can serve as both the file name and the resource
      // name.
      LoadMesh(name.substr(0, name.find('\r')), position, value);
    }
    std::this_thread::yield();
  }
  return S_OK;
}

void KSCLoader::LoadLight(const std::string& name, const float position[3], const float colour[3], float range) {
  ILightSceneNode* node = nullptr;
  if (FAILED(scene_->CreateLight(name.c_str(), &node)) || node == nullptr) {
    LogWarning("Failed to create light source **" + name + "** from scene file **" + path_ + "**.");
    ShowStatus("***", STATUS_LINE);
    return;
  }
  const Vector4 at(position[0], position[1], position[2], 1.0f);
  // Colour bytes become 0 to 1: 255 gives 1.0 and 128 about 0.502.
  const float diffuse[3] = {colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f};
  const float black[3] = {0.0f, 0.0f, 0.0f};
  node->SetPosition(&at);
  node->SetDiffuse(diffuse);
  node->SetSpecular(black);
  node->SetRange(range);
  node->SetEnabled(true);
  node->SetUniformScale(5.0f);
  node->SetVisible(true);
  node->SetCulling(true);
  node->SetType(LIGHT_TYPE_POINT);
  node->SetConstantAttenuation(1.0f);
  node->Release();
}

void KSCLoader::LoadMesh(const std::string& name, const float position[3], float scale) {
  ResourceManager* resources = ResourceManager::Existing();
  // Folder "models" and name "tree" give models\tree.kmd; an empty folder gives tree.kmd.
  const std::string file = (meshFolder_.empty() ? std::string() : meshFolder_ + "\\") + name + ".kmd";
  // A missing resource manager or a failed load skips the mesh, showing only a status line.
  if (resources == nullptr || FAILED(resources->Load(file.c_str(), name.c_str(), &meshParams_))) {
    ShowStatus("***", STATUS_LINE);
    return;
  }
  IMeshSceneNode* node = nullptr;
  if (FAILED(scene_->CreateMeshNode(name.c_str(), name.c_str(), name.c_str(), &node)) || node == nullptr) return;
  const Vector4 at(position[0], position[1], position[2], 1.0f);
  node->SetVisible(true);
  node->SetCulling(true);
  // Shadow casting comes from the copied mesh parameters, so it is the same for every mesh in the
  // file.
  node->SetCastShadow(meshParams_.nodeFlag != 0);
  node->SetPosition(&at);
  node->SetUniformScale(scale);
  node->Release();
}

}  // namespace KVR_Scenes
