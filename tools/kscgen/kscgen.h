// Writes KSC scene text files and their data: one kmd cube per mesh entity (textured, with a
// material of no diffuse or specular colour and a flat-colour PNG texture), to a folder or a zip.
// Filler lines carry decoys ("Entity", "end of") so that readers must skip lines by count.
// Switches make the damaged variants the loader's tests, fuzz seeds and benchmarks use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kscgen {

struct Entity {
  bool light = false;
  std::string name;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float scale = 1.0f;                   // meshes
  float r = 255.0f, g = 255.0f, b = 255.0f;  // lights, 0 to 255
  float range = 100.0f;                 // lights
  uint32_t texture = 0xFF808080u;       // meshes: the texture's colour, 0xAARRGGBB
};

struct Options {
  std::string header = "KSC 1.0 scene export";
  std::vector<Entity> entities;
  int64_t count = -1;        // the stated count; -1 the number of entities
  bool endLine = true;       // an "end of file" line after the entities
  bool crlf = true;          // false: bare LF line ends
  int badNumberAt = -1;      // this entity's position y is written as badNumber
  std::string badNumber = "y?";
  int longLineAt = -1;       // this entity's name line holds 64 characters
};

std::string WriteKsc(const Options& options);

// The kmd cube of a mesh entity, its texture's file name and its PNG bytes.
std::string BoxKmd(const Entity& entity);
std::string TextureName(const Entity& entity);
std::string TexturePng(uint32_t argb, int size = 8);
// Its left half one colour, its right half another.
std::string SplitTexturePng(uint32_t leftArgb, uint32_t rightArgb, int size = 8);

// The folder of a scene's textures, as its loader names it ("scene.zip;textures").
constexpr const char* kTextureFolder = "textures/";

// The files of a scene: "scene.ksc" and "<name>.kmd" for each mesh at the root (an archive
// finds them by the last backslash part of "scene.zip;meshes\<name>.kmd"), and each mesh's
// texture once, as "textures/<name>.png".
std::vector<std::pair<std::string, std::string>> SceneFiles(const Options& options);

// The demo's and the tests' scene: two boxes ahead of the origin and a light between them.
Options TwoBoxesAndALight();

// The sky demo's six face textures, in the sky box's side order: a flat colour each, except the
// front face, whose left and right halves (image columns) differ. Colours 0xAARRGGBB.
struct SkyFace {
  const char* name;  // the texture's name; its file is name + ".png"
  uint32_t left, right;
};
const std::vector<SkyFace>& SkyFaces();
std::vector<std::pair<std::string, std::string>> SkyFiles();

// A zip or a folder of the files (a folder's names may hold one subfolder), each file whole or not
// at all; false when one cannot be written. A folder's writing stops at the first file that
// cannot be written, whose path goes to `failed` when given.
bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files);
bool WriteFolder(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files,
                 std::string* failed = nullptr);

}  // namespace kscgen
