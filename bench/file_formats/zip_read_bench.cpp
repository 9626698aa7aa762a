// Reads every entry of a generated 50 MB archive of 320 deflated files through the zip file
// system (as the core's IFileSystem::Open hands it archive paths), against `unzip -p` on the same
// archive in the same run, and prints the throughput ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "C_ZIP_FileSystem.h"
#include "ff_fixtures.h"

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

const Archive& TheArchive() {
  static Archive archive = [] {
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

void BM_ZipFileSystemReadAll(benchmark::State& state) {
  const Archive& archive = TheArchive();
  C_ZIP_FileSystem* zip = new C_ZIP_FileSystem(nullptr);
  std::vector<char> buffer;
  for (auto _ : state) {
    for (const std::string& name : archive.names) {
      IFile* file = nullptr;
      zip->Open((archive.path + ";" + name).c_str(), FILE_MODE_READ, &file);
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
BENCHMARK(BM_ZipFileSystemReadAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnzipPipe(benchmark::State& state) {
  const Archive& archive = TheArchive();
  const std::string command = "unzip -p '" + archive.path + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip -p failed");
  }
  state.SetBytesProcessed(state.iterations() * archive.bytes);
}
BENCHMARK(BM_UnzipPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the ratio of the two throughputs after the usual console report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end()) continue;
      if (run.benchmark_name().find("ZipFileSystem") != std::string::npos) ours_ = rate->second;
      if (run.benchmark_name().find("Unzip") != std::string::npos) theirs_ = rate->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (ours_ > 0 && theirs_ > 0) std::printf("zip file system / unzip -p throughput: %.2fx\n", ours_ / theirs_);
  }

 private:
  double ours_ = 0, theirs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::remove(TheArchive().path.c_str());
  rmdir(TheArchive().path.substr(0, TheArchive().path.rfind('/')).c_str());
  return 0;
}
