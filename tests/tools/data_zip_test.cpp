// data.zip as the game opens it: every entry at the archive root under its exact name, in the
// game's load order, readable, and byte for byte the generated file; the flat-colour archive
// holds the same names.
#include <gtest/gtest.h>

#include <unzip.h>

#include "test_files.h"

namespace {

std::vector<std::string> ExpectedEntries() {
  std::vector<std::string> names = {
      "cursor.png", "cloud.png", "button.png", "grass.png", "fufl_sumka.png", "hvos.png", "penek.png",
      "tree.png", "apple.png", "ball.png", "fufl.png", "flower1.png", "flower2.png", "golud.png",
      "marrow.png", "planka.png", "bg2.jpg", "bg.jpg", "DrunkC_18.kft"};
#ifdef KVR_DATA_HAS_EFFECTS
  for (const char* effect : {"hvos.glow", "sun.glow", "Salute.glow", "expl.glow", "expl2.glow", "iskry.glow"})
    names.push_back(effect);
#endif
  return names;
}

struct ZipEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Every entry of the archive, read through minizip; empty when the archive cannot be read.
std::vector<ZipEntry> ReadZip(const std::string& path) {
  std::vector<ZipEntry> entries;
  unzFile zip = unzOpen(path.c_str());
  if (!zip) return entries;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[256];
    unz_file_info info;
    if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
    ZipEntry e{name, std::vector<uint8_t>(info.uncompressed_size)};
    if (unzOpenCurrentFile(zip) != UNZ_OK) break;
    const int got = unzReadCurrentFile(zip, e.bytes.data(), unsigned(e.bytes.size()));
    const bool crcOk = unzCloseCurrentFile(zip) == UNZ_OK;  // checks the CRC
    if (got != int(e.bytes.size()) || !crcOk) e.bytes.clear();
    entries.push_back(std::move(e));
  }
  unzClose(zip);
  return entries;
}

std::vector<std::string> Names(const std::vector<ZipEntry>& entries) {
  std::vector<std::string> names;
  for (const ZipEntry& e : entries) names.push_back(e.name);
  return names;
}

TEST(DataZip, HoldsTheGameEntriesAtTheRootInLoadOrder) {
  const std::vector<ZipEntry> entries = ReadZip(tools_test::BinPath("data.zip"));
  EXPECT_EQ(Names(entries), ExpectedEntries());
  for (const ZipEntry& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_FALSE(e.bytes.empty());
    EXPECT_EQ(e.bytes, tools_test::ReadFile(tools_test::DataPath(e.name)));
  }
}

TEST(DataZip, FlatVariantHasTheSameEntriesWithFlatImages) {
  const std::vector<ZipEntry> entries = ReadZip(tools_test::FlatDataPath("data.zip"));
  EXPECT_EQ(Names(entries), ExpectedEntries());
  for (const ZipEntry& e : entries) {
    SCOPED_TRACE(e.name);
    const bool image = e.name.find(".png") != std::string::npos || e.name.find(".jpg") != std::string::npos;
    EXPECT_EQ(e.bytes, tools_test::ReadFile(image ? tools_test::FlatDataPath(e.name) : tools_test::DataPath(e.name)));
  }
}

}  // namespace
