// Small files for the file formats plugin's tests, fuzz corpus and benchmark: zip archives (stored,
// deflated and deliberately damaged entries), kmd cubes, kft fonts and kvg images built byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ff_fixtures {

struct ZipEntry {
  std::string name;
  std::string data;
  bool deflate = true;
};

// The writers here write each file whole or not at all: a file that cannot be written leaves the
// path as it was.

// Writes the entries with minizip; false when the archive cannot be written.
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

// How a one-entry archive is damaged.
enum class ZipDamage {
  kWrongCrc,        // stored data with a CRC that does not match it
  kBadDeflate,      // a deflate entry whose compressed bytes are not a deflate stream
  kEncryptedFlag,   // the entry claims to be encrypted
  kLongerThanData,  // the entry claims more bytes than its stream holds
};
bool WriteDamagedZip(const std::string& path, const std::string& name, const std::string& data, ZipDamage damage);

// A one-entry archive whose deflate stream really inflates to `bytes` zeros (a multiple of 64 KiB):
// one 64 KiB block, compressed and ended with a full flush so that copies chain, repeated. About
// 1.1 KB a MiB: 4 GiB take under 5 MB and pass deflate's 1032:1 bound on the claimed size.
bool WriteZipBomb(const std::string& path, const std::string& name, uint64_t bytes);

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);

// An 8-vertex, 12-face cube; optional per-vertex normals, material block and texture section.
struct KmdOptions {
  bool smoothNormals = false;
  bool material = false;
  bool textured = false;
  bool crlf = true;
  // The material's entries: "None" or their values; texture file names or "None".
  std::string diffuse = "None";
  std::string ambient = "255 128 0";
  std::string specular = "0 0 255";
  std::string texture = "cube.png";
  std::string specularTexture = "cube_specular.png";
};
std::string CubeKmd(const KmdOptions& options);
// LF line ends replaced by CR LF.
std::string WithCrlf(const std::string& text);

// A kft font of width x height with glyph g at (g mod width, g / width mod height, 1, 1), so at
// (g, 0) when width >= 224, and bitmap byte i = i & 0xFF.
std::string Kft(int32_t width, int32_t height, const uint8_t version[4]);
// A kft font (version 1) whose 224 glyphs are all glyphWidth x glyphHeight, over a white
// texture of that size (at least one pixel high).
std::string UniformKft(int32_t glyphWidth, int32_t glyphHeight);

// kvg files byte by byte.
class KvgBuilder {
 public:
  KvgBuilder& Magic(const char* seven);
  KvgBuilder& Header(uint32_t entries, uint8_t version = 1);  // "KVG_BIN", version, N
  KvgBuilder& Point(uint32_t colour, float size, float x, float y);
  KvgBuilder& Polyline(uint32_t colour, float width, const std::vector<float>& xy);
  KvgBuilder& Polygon(uint32_t colour, const std::vector<float>& xy);
  KvgBuilder& Curve(uint32_t colour, float width, const float xyz[12]);
  KvgBuilder& Group(uint32_t first, uint32_t children, uint32_t second);
  KvgBuilder& Byte(uint8_t value);
  KvgBuilder& U32(uint32_t value);
  KvgBuilder& F32(float value);
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// One valid file of each reader's format, as (file name, bytes).
std::vector<std::pair<std::string, std::string>> ReaderSamples();

}  // namespace ff_fixtures
