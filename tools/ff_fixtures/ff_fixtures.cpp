/*
 * Builds fixture files for tests, either as byte strings or as archives written to disk. Zip
 * archives go through minizip into a WholeFile temporary by way of WriteWholeZip, which commits
 * only when every entry was added and the archive closed. Damaged and oversized archives use raw
 * entries whose headers carry a size and CRC chosen by the caller, with the deflate streams made
 * directly by zlib. The kmd and kft builders produce text and little-endian binary in memory.
 * KvgBuilder appends tagged records through its Byte, U32 and F32 primitives, each returning the
 * builder so that calls chain, and ReaderSamples bundles one output of each format.
 */
#include "ff_fixtures.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "whole_file.h"

namespace ff_fixtures {

namespace {

// minizip's method number for an uncompressed entry; zlib itself names only Z_DEFLATED.
constexpr int kStored = 0;

// minizip compresses the entry itself here, so it computes the sizes and CRC. The entry is closed
// even when the write failed, and the result is false if either the write or the close failed.
bool AddEntry(zipFile zip, const ZipEntry& entry) {
  zip_fileinfo info = {};
  const int method = entry.deflate ? Z_DEFLATED : kStored;
  if (zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                          entry.deflate ? Z_DEFAULT_COMPRESSION : 0) != ZIP_OK) {
    return false;
  }
  // An empty entry skips the write call and counts as written.
  const bool written = entry.data.empty() ||
                       zipWriteInFileInZip(zip, entry.data.data(), static_cast<unsigned>(entry.data.size())) == ZIP_OK;
  return zipCloseFileInZip(zip) == ZIP_OK && written;
}

// One entry whose bytes are written as given, with the sizes and CRC the caller claims.
bool AddRawEntry(zipFile zip, const std::string& name, const std::string& raw, int method, uLong size, uLong crc) {
  zip_fileinfo info = {};
  // The last argument asks minizip for raw mode, so the bytes are stored without compression under
  // the given method; this lets a deflate stream made elsewhere, or a broken one, go in unchanged.
  if (zipOpenNewFileInZip2(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, 0, 1) != ZIP_OK) {
    return false;
  }
  const bool written = zipWriteInFileInZip(zip, raw.data(), static_cast<unsigned>(raw.size())) == ZIP_OK;
  // In raw mode minizip cannot know the uncompressed size or CRC, so the caller's values go into
  // the headers; this is how the damaged fixtures misstate them.
  return zipCloseFileInZipRaw(zip, size, crc) == ZIP_OK && written;
}

uLong Crc(const std::string& data) {
  // CRC-32 of the whole string, starting from crc32's initial value.
  return crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
}

std::string Deflated(const std::string& data) {
  z_stream z = {};
  // Negative window bits give raw deflate, with no zlib header or trailer, which is the form a zip
  // entry stores.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound is large enough for the whole output, so one Z_FINISH call completes the stream,
  // and the buffer is then cut down to total_out.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Sets bit 0 of the general purpose flags in every local and central header.
void MarkEncrypted(std::string& zip) {
  // The flags sit 6 bytes after a local header's signature and 8 bytes after a central header's,
  // because the central header has an extra version field first. The loop stops 10 bytes before
  // the end so that both indices stay inside the string.
  for (size_t at = 0; at + 10 < zip.size(); ++at) {
    if (zip.compare(at, 4, "PK\x03\x04") == 0) zip[at + 6] = static_cast<char>(zip[at + 6] | 1);
    if (zip.compare(at, 4, "PK\x01\x02") == 0) zip[at + 8] = static_cast<char>(zip[at + 8] | 1);
  }
}

void Append32(std::string& out, uint32_t v) {
  // Lowest byte first: 0x01020304 appends 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// A zip archive written whole or not at all: minizip writes the entries `add` adds into the
// temporary, `patch` may then change its bytes in place, and it takes the archive's name once
// everything succeeded.
template <class Add>
bool WriteWholeZip(const std::string& path, Add add, void (*patch)(std::string&) = nullptr) {
  kvr_tools::WholeFile file(path);
  // minizip writes to the temporary path; the archive takes its real name only at Commit.
  zipFile zip = file.ok() ? zipOpen(file.writePath().c_str(), APPEND_STATUS_CREATE) : nullptr;
  if (zip == nullptr) return false;
  const bool added = add(zip);
  // zipClose runs even when add failed so that the handle is released; either failure abandons the
  // file.
  if (zipClose(zip, nullptr) != ZIP_OK || !added) return false;
  if (patch) {
    // The patch works on the finished archive read back from the temporary, and the patched bytes
    // are written through the WholeFile's stream before the commit.
    std::string bytes = ReadFile(file.writePath());
    patch(bytes);
    std::FILE* stream = file.stream();
    if (!stream || std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return false;
  }
  return file.Commit();
}

}  // namespace

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  return WriteWholeZip(path, [&](zipFile zip) {
    bool ok = true;
    // Because of the short-circuit, no entries are added after the first one that fails.
    for (const ZipEntry& entry : entries) ok = ok && AddEntry(zip, entry);
    return ok;
  });
}

bool WriteDamagedZip(const std::string& path, const std::string& name, const std::string& data, ZipDamage damage) {
  const auto add = [&](zipFile zip) {
    switch (damage) {
      case ZipDamage::kWrongCrc:
        // Stored data with its true size, but with a CRC whose alternate bits are flipped; the
        // mask is nonzero, so the claimed CRC always differs from the real one.
        return AddRawEntry(zip, name, data, kStored, data.size(), Crc(data) ^ 0x5A5A5A5Au);
      case ZipDamage::kBadDeflate: {
        // The real deflate output is used only for its length. Each byte is then overwritten with
        // 0xFF minus its index (FF, FE, FD, ...), while the true size and CRC are kept, so only
        // the stream is wrong.
        std::string garbage = Deflated(data);
        for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>(0xFF - i);
        return AddRawEntry(zip, name, garbage, Z_DEFLATED, data.size(), Crc(data));
      }
      case ZipDamage::kEncryptedFlag:
        // A normal deflated entry; the encrypted bit is set afterwards by MarkEncrypted as the
        // patch step.
        return AddEntry(zip, {name, data, true});
      case ZipDamage::kLongerThanData:
        // A complete stream whose header claims 100 more bytes than it inflates to; for 10 bytes
        // of data, the header says 110.
        return AddRawEntry(zip, name, Deflated(data), Z_DEFLATED, data.size() + 100, Crc(data));
    }
    // Reached only for a value outside the enum.
    return false;
  };
  // Only kEncryptedFlag needs its bytes changed after minizip has written them.
  return WriteWholeZip(path, add, damage == ZipDamage::kEncryptedFlag ? MarkEncrypted : nullptr);
}

bool WriteZipBomb(const std::string& path, const std::string& name, uint64_t bytes) {
  constexpr size_t kBlock = size_t{64} << 10;
  // 1 MiB gives 16 blocks; 100000 is rejected before anything is written.
  if (bytes % kBlock != 0) return false;
  const std::string zeros(kBlock, '\0');
  z_stream z = {};
  // Level 9, raw deflate, as in Deflated.
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // The block buffer gets 64 bytes beyond deflateBound as room for the flush marker; end only has
  // to hold the final empty block.
  std::string block(deflateBound(&z, kBlock) + 64, '\0'), end(64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  z.avail_in = static_cast<uInt>(kBlock);
  z.next_out = reinterpret_cast<Bytef*>(&block[0]);
  z.avail_out = static_cast<uInt>(block.size());
  deflate(&z, Z_FULL_FLUSH);  // no reference to earlier data: the block can follow itself
  block.resize(z.total_out);
  z.next_out = reinterpret_cast<Bytef*>(&end[0]);
  z.avail_out = static_cast<uInt>(end.size());
  deflate(&z, Z_FINISH);  // an empty last block ends the stream
  // total_out counts the output of both deflate calls, so subtracting the block's length leaves
  // the bytes of the second call.
  end.resize(z.total_out - block.size());
  deflateEnd(&z);

  const uint64_t blocks = bytes / kBlock;
  std::string raw;
  raw.reserve(block.size() * blocks + end.size());
  // raw is the block repeated `blocks` times, followed once by the end marker.
  for (uint64_t i = 0; i < blocks; ++i) raw += block;
  raw += end;
  // The CRC of the zeros by doubling: crc(2n) = combine(crc(n), crc(n), n).
  uLong crc = crc32(0, nullptr, 0), piece = Crc(zeros);
  z_off_t pieceBytes = static_cast<z_off_t>(kBlock);
  // Walks the bits of blocks from the lowest up. piece holds the CRC of pieceBytes zeros and
  // doubles at each step, and each set bit folds it in. For 5 blocks (binary 101), the loop takes
  // 64 KiB, skips 128 KiB and then adds 256 KiB, giving the CRC of 320 KiB.
  for (uint64_t n = blocks; n > 0; n >>= 1) {
    if (n & 1) crc = crc32_combine(crc, piece, pieceBytes);
    piece = crc32_combine(piece, piece, pieceBytes);
    pieceBytes *= 2;
  }
  // The entry claims the full inflated size and its CRC, while holding only the repeated
  // compressed blocks.
  return WriteWholeZip(path, [&](zipFile zip) { return AddRawEntry(zip, name, raw, Z_DEFLATED, static_cast<uLong>(bytes), crc); });
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) { return kvr_tools::WriteWholeFile(path, bytes); }

std::string WithCrlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A CR goes before each LF, so "a\nb" becomes "a\r\nb"; an existing CR LF becomes CR CR LF.
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

std::string CubeKmd(const KmdOptions& options) {
  std::ostringstream k;
  // Section headers and counts come first, and the counts match the 8 corners and 12 faces written
  // below.
  k << "KMD mesh export\n"
    << "New object\n"
    << "name cube\n"
    << "numverts numfaces\n"
    << "8 12\n"
    << "Vertex list:\n";
  // The first four corners lie at z = -1 and the last four at z = 1.
  const int corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                             {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  for (const auto& c : corners) k << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
  k << "\nFace list:\n";
  // Vertex indices are 1-based, two triangles for each side of the cube.
  const int faces[12][3] = {{1, 3, 2}, {1, 4, 3}, {5, 6, 7}, {5, 7, 8}, {1, 2, 6}, {1, 6, 5},
                            {4, 8, 7}, {4, 7, 3}, {1, 5, 8}, {1, 8, 4}, {2, 3, 7}, {2, 7, 6}};
  for (const auto& f : faces) k << f[0] << ' ' << f[1] << ' ' << f[2] << '\n';
  if (options.smoothNormals) {
    k << "Smooth normals:\n";
    for (const auto& c : corners) {
      // 1/sqrt(3), so each corner's direction becomes unit length: (1, 1, 1) times s has length 1.
      const float s = 0.57735027f;
      k << c[0] * s << ' ' << c[1] * s << ' ' << c[2] * s << '\n';
    }
  }
  k << "end mesh\n";
  if (options.material) {
    // Each material value is written on the line before its label.
    k << "Material:\n"
      << "name cube_material\n"
      << options.diffuse << "\ndiffuse\n"
      << options.ambient << "\nambient\n"
      << options.specular << "\nspecular\n"
      << "20\nshininess\n"
      << "0.5\nambient alpha\n"
      << options.texture << "\nslot 2\n"
      << "None\nslot 1\n"
      << options.specularTexture << "\n";
  }
  if (options.textured) {
    k << "New Texture:\n"
      << "numtverts numtvfaces\n"
      << "4 12\n"
      << "Texture vertices:\n"
      << "0 0 0\n1 0 0\n1 1 0\n0.25 0.75 0\n"
      << "\nTexture faces:\n";
    // Two triangles over the four texture vertices, alternating over the 12 faces: even faces use
    // the first triangle and odd faces the second.
    const int tfaces[2][3] = {{1, 2, 3}, {1, 3, 4}};
    for (int f = 0; f < 12; ++f) k << tfaces[f % 2][0] << ' ' << tfaces[f % 2][1] << ' ' << tfaces[f % 2][2] << '\n';
  }
  // crlf is on by default, so samples have CR LF line ends unless the caller turns it off.
  return options.crlf ? WithCrlf(k.str()) : k.str();
}

std::string Kft(int32_t width, int32_t height, const uint8_t version[4]) {
  // Layout: 4 version bytes, then width and height as little-endian 32-bit values, then 224 glyph
  // records of four 32-bit values, then width times height bitmap bytes.
  std::string out(reinterpret_cast<const char*>(version), 4);
  Append32(out, static_cast<uint32_t>(width));
  Append32(out, static_cast<uint32_t>(height));
  for (uint32_t g = 0; g < 224; ++g) {
    // With width 4 and height 4, glyph 9 is at (1, 2) and glyph 17 at (1, 0), since 17 / 4 = 4 and
    // 4 mod 4 = 0. A width or height that is not positive avoids the division and falls back to g
    // and 0.
    Append32(out, width > 0 ? g % static_cast<uint32_t>(width) : g);
    Append32(out, width > 0 && height > 0 ? g / static_cast<uint32_t>(width) % static_cast<uint32_t>(height) : 0);
    Append32(out, 1);
    Append32(out, 1);
  }
  if (width > 0 && height > 0) {
    // The pixel count is computed in 64 bits. No bitmap is written when either dimension is not
    // positive.
    for (int64_t i = 0; i < static_cast<int64_t>(width) * height; ++i) out.push_back(static_cast<char>(i & 0xFF));
  }
  return out;
}

std::string UniformKft(int32_t glyphWidth, int32_t glyphHeight) {
  // A glyph height of zero or less still gets a texture one pixel high: (3, 0) gives a 3 x 1
  // texture of 3 bytes.
  const int32_t textureHeight = glyphHeight > 0 ? glyphHeight : 1;
  std::string out("\x01\x00\x00\x00", 4);
  Append32(out, static_cast<uint32_t>(glyphWidth));
  Append32(out, static_cast<uint32_t>(textureHeight));
  for (int g = 0; g < 224; ++g) {
    Append32(out, 0);
    Append32(out, 0);
    Append32(out, static_cast<uint32_t>(glyphWidth));
    Append32(out, static_cast<uint32_t>(glyphHeight));
  }
  out.append(static_cast<size_t>(glyphWidth) * static_cast<size_t>(textureHeight), '\xFF');
  return out;
}

KvgBuilder& KvgBuilder::Magic(const char* seven) {
  // Exactly seven bytes are appended and no terminator, so the argument must hold at least seven
  // characters.
  bytes_.append(seven, 7);
  return *this;
}

KvgBuilder& KvgBuilder::Header(uint32_t entries, uint8_t version) {
  // "KVG_BIN" fills the seven bytes without its terminator; the header is then followed by the
  // version byte and the 32-bit entry count, 12 bytes in all.
  return Magic("KVG_BIN").Byte(version).U32(entries);
}

KvgBuilder& KvgBuilder::Point(uint32_t colour, float size, float x, float y) {
  // Tag 0, then colour, size, x and y: 17 bytes.
  return Byte(0).U32(colour).F32(size).F32(x).F32(y);
}

KvgBuilder& KvgBuilder::Polyline(uint32_t colour, float width, const std::vector<float>& xy) {
  // Tag 1; the count is the number of points, each an x, y pair of floats.
  Byte(1).U32(colour).F32(width).U32(static_cast<uint32_t>(xy.size() / 2));
  for (float v : xy) F32(v);
  return *this;
}

KvgBuilder& KvgBuilder::Polygon(uint32_t colour, const std::vector<float>& xy) {
  Byte(2).U32(colour).U32(static_cast<uint32_t>(xy.size() / 2));
  for (float v : xy) F32(v);
  return *this;
}

KvgBuilder& KvgBuilder::Curve(uint32_t colour, float width, const float xyz[12]) {
  // Tag 3, then colour, width and twelve floats.
  Byte(3).U32(colour).F32(width);
  for (int i = 0; i < 12; ++i) F32(xyz[i]);
  return *this;
}

KvgBuilder& KvgBuilder::Group(uint32_t first, uint32_t children, uint32_t second) {
  // Tag 4 with three 32-bit fields.
  return Byte(4).U32(first).U32(children).U32(second);
}

KvgBuilder& KvgBuilder::Byte(uint8_t value) {
  bytes_.push_back(static_cast<char>(value));
  return *this;
}

KvgBuilder& KvgBuilder::U32(uint32_t value) {
  Append32(bytes_, value);
  return *this;
}

KvgBuilder& KvgBuilder::F32(float value) {
  uint32_t bits = 0;
  // Copies the float's bit pattern, so 1.0f is written as 0x3F800000, little-endian.
  std::memcpy(&bits, &value, sizeof(bits));
  return U32(bits);
}

std::vector<std::pair<std::string, std::string>> ReaderSamples() {
  const uint8_t v1[4] = {1, 0, 0, 0};
  const float curve[12] = {0, 0, 0, 1, 2, 0, 3, 2, 1, 4, 0, 0};
  KmdOptions full;
  // full turns on normals, material and texture; plain.kmd uses the defaults, with none of the
  // optional sections and CR LF line ends.
  full.smoothNormals = full.material = full.textured = true;
  return {
      {"cube.kmd", CubeKmd(full)},
      {"plain.kmd", CubeKmd(KmdOptions())},
      {"font.kft", Kft(4, 4, v1)},
      {"image.kvg", KvgBuilder()
                        .Header(4)
                        .Group(7, 2, 9)
                        .Polyline(0xFF00FF00u, 2.0f, {0, 0, 10, 0, 10, 10})
                        .Polygon(0xFF0000FFu, {0, 0, 1, 0, 1, 1})
                        .Point(0xFFFFFFFFu, 3.0f, 5.0f, 6.0f)
                        .Curve(0xFF123456u, 1.5f, curve)
                        .Byte(7)
                        .Bytes()},
  };
}

}  // namespace ff_fixtures
