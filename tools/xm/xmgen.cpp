// xmgen: writes the game's songs (menu.xm, normal.xm, paranoy.xm) into a folder, or with
// --corpus the test corpus, one tiny module per effect and loader edge case.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "file_size_limit.h"
#include "xm_corpus.h"
#include "xm_songs.h"

namespace {

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) == 0 && written) return true;
  std::fprintf(stderr, "xmgen: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  kvr_tools::FailWritesPastTheFileSizeLimit();
  const bool corpus = argc == 3 && std::strcmp(argv[1], "--corpus") == 0;
  if (argc != 2 && !corpus) {
    std::fprintf(stderr, "usage: xmgen <folder>          the game's songs\n"
                         "       xmgen --corpus <folder> the test corpus\n");
    return 2;
  }
  const std::string dir = argv[argc - 1];
  std::error_code error;
  std::filesystem::create_directories(dir, error);  // a failure shows as the first file not written
  bool ok = true;
  if (corpus) {
    for (const xmw::CorpusFile& f : xmw::Corpus()) ok = Save(dir + "/" + f.name, f.bytes) && ok;
    ok = Save(dir + "/stress.xm", xmw::Write(xmw::Stress())) && ok;
  } else {
    ok = Save(dir + "/menu.xm", xmw::Write(xmw::MenuSong())) && ok;
    ok = Save(dir + "/normal.xm", xmw::Write(xmw::NormalSong())) && ok;
    ok = Save(dir + "/paranoy.xm", xmw::Write(xmw::ParanoySong())) && ok;
  }
  return ok ? 0 : 1;
}
