// ff_fixtures <dir>: writes the fuzz seed corpus of the file formats plugin, one folder per target
// (zip, kmd, kft, kvg), from the same builders the tests use.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "command_line.h"
#include "ff_fixtures.h"
#include "file_size_limit.h"

using namespace ff_fixtures;

namespace {

constexpr char kUsage[] = "usage: ff_fixtures <corpus dir>\n";

// False, naming the file, when it was not written.
bool Written(const std::string& path, bool written) {
  if (!written) std::fprintf(stderr, "ff_fixtures: cannot write %s\n", path.c_str());
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  kvr_tools::FailWritesPastTheFileSizeLimit();
  for (int i = 1; i < argc; ++i)
    if (kvr_tools::IsOption(argv[i])) return kvr_tools::OptionNotTaken("ff_fixtures", argv[i], kUsage);
  if (argc != 2) return kvr_tools::UsageError(kUsage);
  const std::string root = argv[1];
  mkdir(root.c_str(), 0755);
  for (const char* target : {"zip", "kmd", "kft", "kvg"}) mkdir((root + "/" + target).c_str(), 0755);

  bool ok = true;
  for (const auto& [name, bytes] : ReaderSamples()) {
    const std::string path = root + "/" + name.substr(name.rfind('.') + 1) + "/" + name;
    ok = ok && Written(path, WriteFile(path, bytes));
  }
  std::vector<ZipEntry> entries;
  for (const auto& [name, bytes] : ReaderSamples()) entries.push_back({name, bytes, true});
  entries.push_back({"stored.txt", "stored entry", false});
  entries.push_back({"dir\\name", "backslash entry", true});
  const std::string readers = root + "/zip/readers.zip", crc = root + "/zip/crc.zip", deflate = root + "/zip/deflate.zip";
  ok = ok && Written(readers, WriteZip(readers, entries));
  ok = ok && Written(crc, WriteDamagedZip(crc, "a.txt", "0123456789", ZipDamage::kWrongCrc));
  ok = ok && Written(deflate, WriteDamagedZip(deflate, "a.txt", "0123456789", ZipDamage::kBadDeflate));
  return ok ? 0 : 1;
}
