// The generated corpus and songs written once per test process into a private temporary folder.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "xm_corpus.h"
#include "xm_player.h"
#include "xm_song.h"

// The folder's path, kept to the end of the process.
inline std::string*& TestFolderPath() {
  static std::string* path = nullptr;
  return path;
}

// Created on first use and removed when the process exits.
inline std::string TestFolder() {
  if (!TestFolderPath()) {
    auto path = std::filesystem::temp_directory_path() / ("kvr_xm_" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    TestFolderPath() = new std::string(path.string());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*TestFolderPath(), ignored);
    });
  }
  return *TestFolderPath();
}

inline std::string SaveModule(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = TestFolder() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

inline std::string SaveModule(const std::string& name, const xmw::Module& m) { return SaveModule(name, xmw::Write(m)); }

// Path of a corpus file, the whole corpus being written on first use.
inline std::string CorpusPath(const std::string& name) {
  static const bool written = [] {
    for (const xmw::CorpusFile& f : xmw::Corpus()) SaveModule(f.name, f.bytes);
    return true;
  }();
  (void)written;
  return TestFolder() + "/" + name;
}

// Loads a module through the player's own file callbacks.
inline XmSong* Load(const std::string& path) {
  XmSetFileCallbacks();
  return XmLoadSong(path.c_str());
}

// Renders `blocks` blocks offline from the start of the song.
inline std::vector<int16_t> Render(XmSong* song, int blocks) {
  std::vector<int16_t> pcm(static_cast<size_t>(blocks) * kXmBlockFrames * 2);
  XmRenderStart(song);
  for (int b = 0; b < blocks; ++b) XmRenderBlock(&pcm[static_cast<size_t>(b) * kXmBlockFrames * 2]);
  XmRenderStop();
  return pcm;
}
