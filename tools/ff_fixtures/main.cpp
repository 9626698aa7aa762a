// ff_fixtures <dir>: writes the fuzz seed corpus of the file formats plugin, one folder per target
// (zip, kmd, kft, kvg), from the same builders the tests use.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "ff_fixtures.h"
#include "file_size_limit.h"

using namespace ff_fixtures;

int main(int argc, char** argv) {
  kvr_tools::FailWritesPastTheFileSizeLimit();
  if (argc != 2) {
    std::fprintf(stderr, "usage: ff_fixtures <corpus dir>\n");
    return 2;
  }
  const std::string root = argv[1];
  mkdir(root.c_str(), 0755);
  for (const char* target : {"zip", "kmd", "kft", "kvg"}) mkdir((root + "/" + target).c_str(), 0755);

  bool ok = true;
  for (const auto& [name, bytes] : ReaderSamples()) {
    ok = ok && WriteFile(root + "/" + name.substr(name.rfind('.') + 1) + "/" + name, bytes);
  }
  std::vector<ZipEntry> entries;
  for (const auto& [name, bytes] : ReaderSamples()) entries.push_back({name, bytes, true});
  entries.push_back({"stored.txt", "stored entry", false});
  entries.push_back({"dir\\name", "backslash entry", true});
  ok = ok && WriteZip(root + "/zip/readers.zip", entries);
  ok = ok && WriteDamagedZip(root + "/zip/crc.zip", "a.txt", "0123456789", ZipDamage::kWrongCrc);
  ok = ok && WriteDamagedZip(root + "/zip/deflate.zip", "a.txt", "0123456789", ZipDamage::kBadDeflate);
  if (!ok) {
    std::fprintf(stderr, "ff_fixtures: cannot write the corpus under %s\n", root.c_str());
    return 1;
  }
  return 0;
}
