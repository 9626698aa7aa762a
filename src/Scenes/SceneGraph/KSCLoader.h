// KSCLoader: fills a scene manager from a KSC scene text file read through the core's file
// system. The file is hostile input: it is read whole into a buffer of its stated size (no
// terminator assumed), lines end at LF with the CR kept and hold at most 63 characters, numbers
// are whitespace-separated tokens of at most 64 characters, and any read failure inside an
// entity ends the load with the "corruped" warning before a node is made from values never
// read. Progress goes to the core's status line; between entities the loader yields its time
// slice.
#pragma once

#include <cstdint>
#include <string>

#include <IResourceManager.h>
#include <ISceneManager.h>

namespace KVR_Scenes {

// Lines and tokens over a byte range; once a read fails the reader stays failed.
class KSCReader {
 public:
  KSCReader(const char* data, size_t size) : data_(data), size_(size) {}

  bool Failed() const { return failed_; }
  bool AtEnd() const { return position_ >= size_; }
  // The next line without its LF (a CR stays). Fails at the end of the text and for a line of
  // more than 63 characters, whose first 63 are then given.
  bool ReadLine(std::string& line);
  // The rest of the current line, up to and with its LF.
  void SkipRestOfLine();
  bool ReadFloat(float& value);
  bool ReadUnsigned(uint32_t& value);

  static constexpr size_t kMaxLine = 63;
  static constexpr size_t kMaxToken = 64;

 private:
  // The next whitespace-separated token; false at the end of the text and for a token of more
  // than kMaxToken characters, which no number needs (its tail is never read as the next one).
  bool NextToken(std::string& token);

  const char* data_;
  size_t size_;
  size_t position_ = 0;
  bool failed_ = false;
};

class KSCLoader {
 public:
  KSCLoader(ISceneManager* scene, const char* path, const char* meshFolder, const char* textureFolder);
  HRESULT Load();

 private:
  HRESULT Parse(KSCReader& reader);
  void LoadLight(const std::string& name, const float position[3], const float colour[3], float range);
  void LoadMesh(const std::string& name, const float position[3], float scale);

  ISceneManager* scene_;
  std::string path_;
  std::string meshFolder_;
  std::string textureFolder_;
  MeshLoadParams meshParams_ = {};
  MaterialLoadParams materialParams_ = {};
};

}  // namespace KVR_Scenes
