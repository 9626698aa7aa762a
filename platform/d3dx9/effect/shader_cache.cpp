// The on-disk cache of compiled shader objects (see shader_cache.h). Entry layout, little-endian:
// "KVRSHC1\n", the key (u32 length, bytes), the shader (u8 pixel, u32 version, u32 constant
// bytes, the GLSL text, the uniform fields, each with its members, the sampler bindings), and an
// FNV-1a 64 checksum of everything before it.
#include "effect/shader_cache.h"

#include <dlfcn.h>
#include <spirv_cross/spirv_cross_c.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kvr::dx {
namespace {

// An entry that does not start with these eight bytes is rejected.
constexpr char kMagic[8] = {'K', 'V', 'R', 'S', 'H', 'C', '1', '\n'};
// Entries over 16 MiB are rejected. LoadCachedShader stops reading a file soon after that size.
constexpr size_t kMaxEntryBytes = 16u << 20;
// This limit bounds how deeply Reader::Field recurses on nested members from a file.
constexpr int kMaxMemberDepth = 16;

// 64-bit FNV-1a with its standard offset basis and prime. It gives both an entry's checksum and
// its file name.
uint64_t Fnv1a(const char* data, size_t size) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ static_cast<unsigned char>(data[i])) * 0x100000001b3ull;
  return h;
}

// The lowest byte is written first.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void PutText(std::string& out, const std::string& text) {
  PutU32(out, static_cast<uint32_t>(text.size()));
  out += text;
}
// Each field takes at least 36 bytes: the 4-byte name length and eight u32 values. Its members
// follow it, written recursively in the same form.
void PutField(std::string& out, const UniformField& f) {
  PutText(out, f.name);
  for (uint32_t v : {f.offset, f.elements, f.arrayStride, f.matrixStride, static_cast<uint32_t>(f.rowMajor),
                     f.glslColumns, f.glslVecSize, static_cast<uint32_t>(f.members.size())})
    PutU32(out, v);
  for (const UniformField& m : f.members) PutField(out, m);
}

// Reads within [at, end); every read checks what is left.
struct Reader {
  const char* at;
  const char* end;
  bool U32(uint32_t* v) {
    if (end - at < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(static_cast<unsigned char>(at[i])) << (8 * i);
    at += 4;
    return true;
  }
  bool Text(std::string* text) {
    uint32_t size = 0;
    // The text length is checked against the bytes left before anything is copied.
    if (!U32(&size) || static_cast<size_t>(end - at) < size) return false;
    text->assign(at, size);
    at += size;
    return true;
  }
  // A count of items of at least `minBytes` each that the bytes left can hold.
  bool Count(uint32_t* n, size_t minBytes) { return U32(n) && *n <= static_cast<size_t>(end - at) / minBytes; }
  bool Field(UniformField* f, int depth) {
    uint32_t rowMajor = 0, members = 0;
    // The fields are read in the order PutField writes them, and rowMajor must be exactly 0 or 1.
    if (depth > kMaxMemberDepth || !Text(&f->name) || !U32(&f->offset) || !U32(&f->elements) ||
        !U32(&f->arrayStride) || !U32(&f->matrixStride) || !U32(&rowMajor) || rowMajor > 1 ||
        !U32(&f->glslColumns) || !U32(&f->glslVecSize) || !Count(&members, 36))
      return false;
    f->rowMajor = rowMajor != 0;
    f->members.resize(members);
    for (UniformField& m : f->members)
      if (!Field(&m, depth + 1)) return false;
    return true;
  }
};

// Size and modification time of the file that holds `symbol`, or "" when unknown.
std::string FileStamp(const void* symbol) {
  Dl_info info{};
  struct stat st {};
  // dladdr gives the file of the loaded object that holds the symbol, and stat gives its size and
  // modification time. They are formatted in hex as "size-seconds-nanoseconds".
  if (!dladdr(symbol, &info) || !info.dli_fname || stat(info.dli_fname, &st) != 0) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%llx-%llx-%lx", static_cast<unsigned long long>(st.st_size),
                static_cast<unsigned long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
  return text;
}

// This build's folder, "" when the cache is off or has no home.
std::filesystem::path Folder() {
  // The build name is worked out once per process. The environment variables below are read again
  // on every call.
  static const std::string build = [] {
    const std::string ours = FileStamp(reinterpret_cast<const void*>(&LoadCachedShader));
    const std::string crossCompiler = FileStamp(reinterpret_cast<const void*>(&spvc_context_create));
    return ours.empty() || crossCompiler.empty() ? std::string() : ours + "_" + crossCompiler;
  }();
  const char* off = std::getenv("KVR_D3DX9_NO_SHADER_CACHE");
  // Only the exact value "1" turns the cache off.
  if (build.empty() || (off && std::strcmp(off, "1") == 0)) return {};
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path base;
  // XDG_CACHE_HOME is used only if it is an absolute path; otherwise HOME/.cache is used. If
  // neither is absolute, there is no cache.
  if (xdg && xdg[0] == '/') base = xdg;
  else if (home && home[0] == '/') base = std::filesystem::path(home) / ".cache";
  else return {};
  return base / "kvr_d3dx9" / build;
}

std::filesystem::path EntryPath(const std::filesystem::path& folder, const std::string& key) {
  char name[32];
  // The file name is the key's hash as 16 hex digits. If two keys share a hash,
  // DecodeCachedShader's key comparison rejects the other key's entry.
  std::snprintf(name, sizeof name, "%016llx.shader", static_cast<unsigned long long>(Fnv1a(key.data(), key.size())));
  return folder / name;
}

// Makes this build's folder; when it is new, the folders of other builds that have taken no
// entry for a week go (builds in use side by side keep theirs).
bool MakeFolder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  // An existing folder is used as it is, with no cleanup.
  if (fs::is_directory(folder, error)) return true;
  fs::create_directories(folder.parent_path(), error);
  // mkdir, rather than create_directories, lets only the process that creates the folder run the
  // cleanup. If another process made it first, mkdir fails and the folder is still used.
  if (::mkdir(folder.c_str(), 0755) != 0) return fs::is_directory(folder, error);
  // A folder's modification time changes when an entry is renamed into it, so it is compared
  // against a point seven days back.
  const auto stale = fs::file_time_type::clock::now() - std::chrono::hours(24 * 7);
  for (fs::directory_iterator it(folder.parent_path(), error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    // Errors are ignored here, so a folder that cannot be removed stays.
    if (it->path() != folder && fs::last_write_time(it->path(), ignored) < stale) fs::remove_all(it->path(), ignored);
  }
  return true;
}

}  // namespace

std::string EncodeCachedShader(const std::string& key, const CompiledShader& shader) {
  std::string out(kMagic, sizeof kMagic);
  PutText(out, key);
  out.push_back(shader.pixel ? 1 : 0);
  PutU32(out, shader.version);
  PutU32(out, shader.constantBytes);
  PutText(out, shader.glsl);
  PutU32(out, static_cast<uint32_t>(shader.uniforms.size()));
  for (const UniformField& f : shader.uniforms) PutField(out, f);
  PutU32(out, static_cast<uint32_t>(shader.samplers.size()));
  for (const SamplerBinding& s : shader.samplers) {
    PutText(out, s.name);
    PutU32(out, s.unit);
  }
  // The checksum covers everything from the magic through the samplers and is appended low half
  // first.
  const uint64_t sum = Fnv1a(out.data(), out.size());
  PutU32(out, static_cast<uint32_t>(sum));
  PutU32(out, static_cast<uint32_t>(sum >> 32));
  return out;
}

bool DecodeCachedShader(const std::string& bytes, const std::string& key, CompiledShader* out) {
  // The shortest possible entry is the magic plus the checksum.
  if (bytes.size() < sizeof kMagic + 8 || bytes.size() > kMaxEntryBytes ||
      std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return false;
  const size_t body = bytes.size() - 8;
  Reader sum{bytes.data() + body, bytes.data() + bytes.size()};
  uint32_t low = 0, high = 0;
  sum.U32(&low);
  sum.U32(&high);
  // The checksum is verified before any field is parsed.
  if ((static_cast<uint64_t>(high) << 32 | low) != Fnv1a(bytes.data(), body)) return false;
  Reader r{bytes.data() + sizeof kMagic, bytes.data() + body};
  std::string storedKey;
  // The stored key must equal the requested one, and at least the pixel byte must follow it.
  if (!r.Text(&storedKey) || storedKey != key || r.at == r.end) return false;
  CompiledShader shader;
  const char pixel = *r.at++;
  uint32_t uniforms = 0, samplers = 0;
  if ((pixel != 0 && pixel != 1) || !r.U32(&shader.version) || !r.U32(&shader.constantBytes) || !r.Text(&shader.glsl) ||
      !r.Count(&uniforms, 36))
    return false;
  shader.pixel = pixel == 1;
  shader.uniforms.resize(uniforms);
  for (UniformField& f : shader.uniforms)
    if (!r.Field(&f, 0)) return false;
  // Each sampler takes at least 8 bytes: the 4-byte name length and the unit.
  if (!r.Count(&samplers, 8)) return false;
  shader.samplers.resize(samplers);
  for (SamplerBinding& s : shader.samplers)
    if (!r.Text(&s.name) || !r.U32(&s.unit)) return false;
  // Bytes left over after the samplers reject the entry.
  if (r.at != r.end) return false;
  *out = std::move(shader);
  return true;
}

bool LoadCachedShader(const std::string& key, CompiledShader* out) {
  const std::filesystem::path folder = Folder();
  if (folder.empty()) return false;
  std::ifstream in(EntryPath(folder, key), std::ios::binary);
  if (!in) return false;
  std::string bytes;
  char block[65536];
  // The file is read in 64 KiB blocks until the end or until the size limit is passed; an
  // oversized file then fails the size check in DecodeCachedShader.
  while (bytes.size() <= kMaxEntryBytes && in.read(block, sizeof block).gcount() > 0)
    bytes.append(block, static_cast<size_t>(in.gcount()));
  return DecodeCachedShader(bytes, key, out);
}

void StoreCachedShader(const std::string& key, const CompiledShader& shader) {
  const std::filesystem::path folder = Folder();
  if (folder.empty() || !MakeFolder(folder)) return;
  const std::filesystem::path path = EntryPath(folder, key);
  // Written aside and renamed into place, so a reader never sees half an entry.
  const std::string temporary = path.string() + "." + std::to_string(getpid()) + ".part";
  const std::string bytes = EncodeCachedShader(key, shader);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // On any failure to write, close or rename, the temporary file is removed.
  if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0)
    std::remove(temporary.c_str());
}

}  // namespace kvr::dx
