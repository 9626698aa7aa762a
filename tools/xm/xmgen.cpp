// xmgen: writes the game's songs (menu.xm, normal.xm, paranoy.xm) into a folder, or with
// --corpus the test corpus, one tiny module per effect and loader edge case.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "command_line.h"
#include "file_size_limit.h"
#include "whole_file.h"
#include "xm_corpus.h"
#include "xm_songs.h"

namespace {

constexpr char kUsage[] = "usage: xmgen <folder>          the game's songs\n"
                          "       xmgen --corpus <folder> the test corpus\n";

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (kvr_tools::WriteWholeFile(path, bytes)) return true;
  std::fprintf(stderr, "xmgen: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  kvr_tools::FailWritesPastTheFileSizeLimit();
  bool corpus = false;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--corpus") == 0) corpus = true;
    else if (kvr_tools::IsOption(argv[i])) return kvr_tools::OptionNotTaken("xmgen", argv[i], kUsage);
    else if (dir.empty()) dir = argv[i];
    else return kvr_tools::UsageError(kUsage);
  }
  if (dir.empty()) return kvr_tools::UsageError(kUsage);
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
