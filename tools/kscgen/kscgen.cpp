/*
 * Builds scene fixtures in memory and writes them to disk. WriteKsc produces the scene text, and
 * BoxKmd and the PNG helpers produce each mesh's cube and texture. SceneFiles and SkyFiles gather
 * these into pairs of file name and content, which WriteZip or WriteFolder then store. Options can
 * bend the text at a chosen place: a stated count that differs from the entities, bare line ends,
 * a bad number, an overlong name line or a missing end line.
 */
#include "kscgen.h"

#include <sys/stat.h>

#include <sstream>

#include <stb/stb_image_write.h>

#include "ff_fixtures.h"

namespace kscgen {

std::string WriteKsc(const Options& options) {
  const char* eol = options.crlf ? "\r\n" : "\n";
  std::ostringstream k;
  k << options.header << eol << "exported by kscgen" << eol << "end of header" << eol;
  // A negative count writes the real number of entities; any other value is written as given, so
  // the count can disagree with the entities that follow.
  k << "obj_count" << eol << (options.count >= 0 ? options.count : static_cast<int64_t>(options.entities.size()))
    << eol;
  for (size_t i = 0; i < options.entities.size(); ++i) {
    const Entity& e = options.entities[i];
    const int index = static_cast<int>(i);
    k << "Entity " << (e.light ? "omni_light" : "mesh") << ' ' << i << eol;
    // Every entity repeats the decoy pair and a class line before its name, and a light has
    // another decoy pair before its range line.
    k << "Entity decoy" << eol << "end of decoy" << eol << "class" << eol;
    // The 64-character line takes the place of the entity's own name.
    if (index == options.longLineAt)
      k << std::string(64, 'n') << eol;
    else
      k << e.name << eol;
    k << "position" << eol;
    // Only y can be replaced. y goes through std::to_string and prints with six decimals, so 0
    // becomes 0.000000. x and z use the stream's default form and print 0 as 0.
    k << e.x << ' ' << (index == options.badNumberAt ? options.badNumber : std::to_string(e.y)) << ' ' << e.z << eol;
    k << (e.light ? "colour" : "scale") << eol;
    if (e.light) {
      k << e.r << ' ' << e.g << ' ' << e.b << eol << "Entity decoy" << eol << "end of decoy" << eol << "range" << eol
        << e.range << eol;
    } else {
      k << e.scale << eol;
    }
  }
  // Without this line the text simply ends after the last entity.
  if (options.endLine) k << "end of file" << eol;
  return k.str();
}

std::string TextureName(const Entity& entity) { return entity.name + ".png"; }

std::string BoxKmd(const Entity& entity) {
  ff_fixtures::KmdOptions kmd;
  kmd.smoothNormals = kmd.material = kmd.textured = true;
  kmd.diffuse = kmd.specular = "None";
  kmd.ambient = "255 255 255";
  kmd.texture = TextureName(entity);
  kmd.specularTexture = "None";
  return ff_fixtures::CubeKmd(kmd);
}

std::string SplitTexturePng(uint32_t leftArgb, uint32_t rightArgb, int size) {
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    // The column is the pixel index modulo size, and columns below size / 2 take the left colour;
    // size 5 gives 2 left and 3 right columns.
    const bool left = static_cast<int>((i / 4) % static_cast<size_t>(size)) < size / 2;
    const uint32_t argb = left ? leftArgb : rightArgb;
    // The 0xAARRGGBB value is written out as R, G, B, A bytes.
    pixels[i] = static_cast<uint8_t>(argb >> 16), pixels[i + 1] = static_cast<uint8_t>(argb >> 8);
    pixels[i + 2] = static_cast<uint8_t>(argb), pixels[i + 3] = static_cast<uint8_t>(argb >> 24);
  }
  std::string png;
  // stb hands the encoded image to the callback in chunks, which are appended to png; each row is
  // size * 4 bytes.
  stbi_write_png_to_func(
      [](void* context, void* data, int length) { static_cast<std::string*>(context)->append(static_cast<char*>(data), length); },
      &png, size, size, 4, pixels.data(), size * 4);
  return png;
}

std::string TexturePng(uint32_t argb, int size) { return SplitTexturePng(argb, argb, size); }

const std::vector<SkyFace>& SkyFaces() {
  static const std::vector<SkyFace> faces = {
      {"skybox_top", 0xFFE0E0E0u, 0xFFE0E0E0u},   {"skybox_bottom", 0xFF404040u, 0xFF404040u},
      {"skybox_front", 0xFFC02020u, 0xFF20C0C0u}, {"skybox_back", 0xFF2040C0u, 0xFF2040C0u},
      {"skybox_left", 0xFF20A040u, 0xFF20A040u},  {"skybox_right", 0xFFC0A020u, 0xFFC0A020u},
  };
  return faces;
}

std::vector<std::pair<std::string, std::string>> SkyFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  // Each sky face is 16 pixels square.
  for (const SkyFace& face : SkyFaces()) files.emplace_back(std::string(face.name) + ".png", SplitTexturePng(face.left, face.right, 16));
  return files;
}

std::vector<std::pair<std::string, std::string>> SceneFiles(const Options& options) {
  std::vector<std::pair<std::string, std::string>> files = {{"scene.ksc", WriteKsc(options)}};
  for (const Entity& e : options.entities) {
    // Lights have no mesh or texture files.
    if (e.light) continue;
    files.emplace_back(e.name + ".kmd", BoxKmd(e));
    files.emplace_back(kTextureFolder + TextureName(e), TexturePng(e.texture));
  }
  return files;
}

Options TwoBoxesAndALight() {
  Options options;
  Entity left;
  left.name = "box_left";
  left.x = -3.0f, left.y = 0.0f, left.z = -10.0f;
  left.texture = 0xFF20C040u;
  Entity right;
  right.name = "box_right";
  right.x = 3.0f, right.y = 0.0f, right.z = -10.0f;
  right.texture = 0xFFC0C0C0u;
  Entity light;
  light.light = true;
  light.name = "light";
  light.x = 0.0f, light.y = 4.0f, light.z = -6.0f;
  light.r = 255.0f, light.g = 128.0f, light.b = 0.0f;
  light.range = 50.0f;
  options.entities = {left, right, light};
  return options;
}

bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<ff_fixtures::ZipEntry> entries;
  for (const auto& file : files) entries.push_back({file.first, file.second, true});
  return ff_fixtures::WriteZip(path, entries);
}

bool WriteFolder(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files,
                 std::string* failed) {
  // The root folder is made first; a folder that already exists is left as it is.
  mkdir(path.c_str(), 0755);
  for (const auto& file : files) {
    const size_t slash = file.first.rfind('/');
    // Only the part before the last slash is made, in one call, so a name with two folder levels
    // needs the outer folder to exist already.
    if (slash != std::string::npos) mkdir((path + "/" + file.first.substr(0, slash)).c_str(), 0755);
    const std::string filePath = path + "/" + file.first;
    if (ff_fixtures::WriteFile(filePath, file.second)) continue;
    // failed is written only when a write fails.
    if (failed) *failed = filePath;
    return false;
  }
  return true;
}

}  // namespace kscgen
