// Without espeak-ng's data the voice cannot be created: CoCreateInstance fails at once, and the
// process neither ends nor hangs (espeak-ng's own start-up would exit it).
#include <gtest/gtest.h>
#include <objbase.h>
#include <sapi.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void ExpectNoVoice(const std::string& dataPath) {
  setenv("ESPEAK_DATA_PATH", dataPath.c_str(), 1);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  void* out = &out;
  EXPECT_EQ(CoCreateInstance(CLSID_SpVoice, nullptr, 23, IID_ISpVoice, &out), REGDB_E_CLASSNOTREG) << dataPath;
  EXPECT_EQ(out, nullptr);
  CoUninitialize();
}

TEST(VoiceWithoutData, MissingFolderGivesNoVoice) { ExpectNoVoice("/nonexistent/kvr"); }

TEST(VoiceWithoutData, FolderWithoutTheDictionaryGivesNoVoice) {
  const fs::path parent = fs::temp_directory_path() / ("kvr_espeak_" + std::to_string(getpid()));
  const fs::path data = parent / "espeak-ng-data";
  fs::create_directories(data);
  // Everything but en_dict, so espeak-ng itself would start and then speak nothing.
  for (const char* name : {"phontab", "phonindex", "phondata", "intonations"})
    fs::copy_file(fs::path(KVR_ESPEAK_DATA) / name, data / name, fs::copy_options::overwrite_existing);
  ExpectNoVoice(parent.string());
  fs::remove_all(parent);
}

}  // namespace
