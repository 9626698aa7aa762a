// Reads every entry of a generated 50 MB archive of 320 deflated files through the core's file
// system (IFileSystem::Open hands archive paths to the registered zip file system), against
// `unzip -p` on the same archive in the same run, and prints the throughput ratio.
// Opens by name: archives of 100, 2,000 and 20,000 small entries; each iteration opens the same
// 200 names spread over the archive through the core's file system (which matches names without
// regard to case, through an index of the directory), against libzip with the archive held open
// finding each name with zip_name_locate and opening the entry: libzip looks exact names up in a
// hash table (the peer that matters; it is given the names as stored, since a lookup without regard
// to case makes it scan the directory), and against minizip's unzLocateFile, which scans the whole
// directory on every lookup (a second, weaker peer). The ratios to both are printed at the end.
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <map>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CFileSystem.h"
#include "CLogger.h"
#include "C_ZIP_FileSystem.h"
#include "ff_fixtures.h"
#include "libzip_peer.h"

namespace {

constexpr int kEntries = 320;
constexpr size_t kEntrySize = 50u * 1024 * 1024 / kEntries;

struct Archive {
  std::string path;
  std::vector<std::string> names;
  int64_t bytes = 0;
};

// Text-like data that deflates about 3:1, so that inflating is real work.
std::string EntryData(uint32_t seed) {
  static const char* const words[] = {"brick ", "ball ", "paddle ", "mushroom ", "apple ", "pigeon ",
                                      "marrow ", "score ", "life ", "\n", "0123 ", "level "};
  std::string out;
  out.reserve(kEntrySize);
  uint32_t x = seed * 2654435761u + 1;
  while (out.size() < kEntrySize) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out += words[x % 12];
    if (x % 5 == 0) out.push_back(static_cast<char>('a' + (x >> 8) % 26));
  }
  out.resize(kEntrySize);
  return out;
}

bool g_archiveMade = false;

const Archive& TheArchive() {
  static Archive archive = [] {
    g_archiveMade = true;
    Archive a;
    char dir[] = "/tmp/kvr_ff_bench_XXXXXX";
    a.path = std::string(mkdtemp(dir)) + "/bench.zip";
    std::vector<ff_fixtures::ZipEntry> entries;
    for (int i = 0; i < kEntries; ++i) {
      a.names.push_back("entry_" + std::to_string(i) + ".txt");
      entries.push_back({a.names.back(), EntryData(i), true});
      a.bytes += static_cast<int64_t>(kEntrySize);
    }
    if (!ff_fixtures::WriteZip(a.path, entries)) std::abort();
    return a;
  }();
  return archive;
}

void BM_CoreFileSystemZipReadAll(benchmark::State& state) {
  const Archive& archive = TheArchive();
  CLogger logger;
  logger.SetStderr(false);
  CFileSystem fileSystem(&logger);
  C_ZIP_FileSystem* zip = new C_ZIP_FileSystem(nullptr);
  if (FAILED(fileSystem.RegisterFormat("zip", "zip", RESOURCE_KIND_ARCHIVE, zip))) state.SkipWithError("no zip");
  std::vector<char> buffer;
  for (auto _ : state) {
    for (const std::string& name : archive.names) {
      IFile* file = nullptr;
      if (FAILED(fileSystem.Open((archive.path + ";" + name).c_str(), &file))) {
        state.SkipWithError("open failed");
        break;
      }
      uint32_t size = 0;
      file->GetSize(&size);
      buffer.resize(size);
      if (FAILED(file->Read(buffer.data(), size))) state.SkipWithError("read failed");
      benchmark::DoNotOptimize(buffer.data());
      file->Release();
    }
  }
  state.SetBytesProcessed(state.iterations() * archive.bytes);
  delete zip;
}
BENCHMARK(BM_CoreFileSystemZipReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();

struct NamedArchive {
  std::string path;
  std::vector<std::string> sample;  // the names opened in each iteration, lower case
  std::vector<std::string> stored;  // the same names as the archive stores them
};

constexpr size_t kSampled = 200;

std::map<int, NamedArchive>& NamedArchives() {
  static std::map<int, NamedArchive> archives;
  return archives;
}

const NamedArchive& ArchiveOf(int entries) {
  NamedArchive& a = NamedArchives()[entries];
  if (!a.path.empty()) return a;
  char dir[] = "/tmp/kvr_ff_bench_XXXXXX";
  a.path = std::string(mkdtemp(dir)) + "/names.zip";
  std::vector<ff_fixtures::ZipEntry> list;
  for (int i = 0; i < entries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Entry_%05d.png", i);
    list.push_back({name, "0123456789abcdef", false});
  }
  if (!ff_fixtures::WriteZip(a.path, list)) std::abort();
  // Lower case, as the game asks for its names: matched without regard to case.
  for (size_t k = 0; k < kSampled; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "Entry_%05d.png", static_cast<int>(k * static_cast<size_t>(entries) / kSampled));
    a.stored.push_back(name);
    name[0] = 'e';
    a.sample.push_back(name);
  }
  return a;
}

void BM_CoreFileSystemZipOpenByName(benchmark::State& state) {
  const NamedArchive& archive = ArchiveOf(static_cast<int>(state.range(0)));
  CLogger logger;
  logger.SetStderr(false);
  CFileSystem fileSystem(&logger);
  C_ZIP_FileSystem* zip = new C_ZIP_FileSystem(nullptr);
  if (FAILED(fileSystem.RegisterFormat("zip", "zip", RESOURCE_KIND_ARCHIVE, zip))) state.SkipWithError("no zip");
  // The first open reads the archive's directory once; it is timed on its own.
  const auto first = std::chrono::steady_clock::now();
  IFile* warm = nullptr;
  if (fileSystem.Open((archive.path + ";" + archive.sample[0]).c_str(), &warm) != S_OK) state.SkipWithError("open failed");
  if (warm != nullptr) warm->Release();
  state.counters["first_open_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
  for (auto _ : state) {
    for (const std::string& name : archive.sample) {
      IFile* file = nullptr;
      if (fileSystem.Open((archive.path + ";" + name).c_str(), &file) != S_OK) {
        state.SkipWithError("open failed");
        break;
      }
      file->Release();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(archive.sample.size()));
  state.counters["us_per_open"] = benchmark::Counter(static_cast<double>(state.iterations() * archive.sample.size()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                     benchmark::Counter::kIs1000);
  delete zip;
}
BENCHMARK(BM_CoreFileSystemZipOpenByName)->Arg(100)->Arg(2000)->Arg(20000)->UseRealTime();

void BM_MinizipLocateFile(benchmark::State& state) {
  const NamedArchive& archive = ArchiveOf(static_cast<int>(state.range(0)));
  unzFile zip = unzOpen64(archive.path.c_str());
  if (zip == nullptr) state.SkipWithError("no archive");
  for (auto _ : state) {
    for (const std::string& name : archive.sample) {
      if (unzLocateFile(zip, name.c_str(), 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        state.SkipWithError("open failed");
        break;
      }
      unzCloseCurrentFile(zip);
    }
  }
  if (zip != nullptr) unzClose(zip);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(archive.sample.size()));
}
BENCHMARK(BM_MinizipLocateFile)->Arg(100)->Arg(2000)->Arg(20000)->UseRealTime();

void BM_LibzipNameLocate(benchmark::State& state) {
  const NamedArchive& archive = ArchiveOf(static_cast<int>(state.range(0)));
  LibzipArchive zip(archive.path);
  if (!zip.Ok()) state.SkipWithError("no archive");
  for (auto _ : state) {
    for (const std::string& name : archive.stored) {
      if (!zip.Open(name)) {
        state.SkipWithError("open failed");
        break;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(archive.sample.size()));
}
BENCHMARK(BM_LibzipNameLocate)->Arg(100)->Arg(2000)->Arg(20000)->UseRealTime();

void BM_UnzipPipe(benchmark::State& state) {
  const Archive& archive = TheArchive();
  const std::string command = "unzip -p '" + archive.path + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip -p failed");
  }
  state.SetBytesProcessed(state.iterations() * archive.bytes);
}
BENCHMARK(BM_UnzipPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the throughput ratios after the usual console report: reading against unzip -p, and
// opening by name against libzip (the main peer) and minizip (the second line), per archive size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const auto bytes = run.counters.find("bytes_per_second");
      if (bytes != run.counters.end()) {
        if (name.find("CoreFileSystem") != std::string::npos) ours_ = bytes->second;
        if (name.find("Unzip") != std::string::npos) theirs_ = bytes->second;
      }
      const auto items = run.counters.find("items_per_second");
      const size_t slash = name.find('/');
      if (items != run.counters.end() && slash != std::string::npos)
        opens_[std::stoi(name.substr(slash + 1))][name.substr(0, slash)] = items->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (ours_ > 0 && theirs_ > 0) std::printf("core file system (zip) / unzip -p throughput: %.2fx\n", ours_ / theirs_);
    for (auto& [entries, rates] : opens_) {
      const double ours = rates["BM_CoreFileSystemZipOpenByName"];
      for (const char* peer : {"BM_LibzipNameLocate", "BM_MinizipLocateFile"})
        if (ours > 0 && rates[peer] > 0)
          std::printf("opens by name, %d entries: core file system / %s %.2fx\n", entries,
                      peer[3] == 'L' ? "libzip zip_name_locate" : "minizip unzLocateFile (scans)", ours / rates[peer]);
    }
  }

 private:
  double ours_ = 0, theirs_ = 0;
  std::map<int, std::map<std::string, double>> opens_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (g_archiveMade) {
    std::remove(TheArchive().path.c_str());
    rmdir(TheArchive().path.substr(0, TheArchive().path.rfind('/')).c_str());
  }
  for (const auto& named : NamedArchives()) {
    const std::string& path = named.second.path;
    std::remove(path.c_str());
    rmdir(path.substr(0, path.rfind('/')).c_str());
  }
  return 0;
}
