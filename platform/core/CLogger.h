// The core's log: each record goes to stderr (cp1251 texts shown as UTF-8) and to the log file
// (bytes exactly as given), and to a capture sink when one is set (tests). Entries nest; a line
// added with no entry open is a plain line and a surplus EndEntry is ignored. Texts are never
// used as a format. Thread-safe: the game's mixer thread may log.
#pragma once

#include <ILogger.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

enum class LogRecordKind { Write, BeginEntry, EndEntry, Info, AddLine, Warning, Error };

struct LogRecord {
  LogRecordKind kind;
  int32_t level;     // Info 1, Warning 2, Error 3; AddLine and EndEntry carry the entry's level
  std::string text;  // empty for EndEntry
  int depth;         // entries open around this record
};

class CLogger : public ILogger {
 public:
  typedef std::function<void(const LogRecord&)> Sink;

  CLogger();
  ~CLogger();
  CLogger(const CLogger&) = delete;
  CLogger& operator=(const CLogger&) = delete;

  // Truncates and opens the log file; false when it cannot be created (logging goes on without it).
  bool OpenFile(const std::string& path);
  void CloseFile();
  void SetStderr(bool enabled);
  void SetSink(Sink sink);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;  // the logger lives with the engine; Release never deletes it
  HRESULT Write(const char* text, int32_t level) override;
  HRESULT BeginEntry(const char* text, int32_t level) override;
  HRESULT EndEntry() override;
  HRESULT Info(const char* text) override;
  HRESULT AddLine(const char* text) override;
  HRESULT Warning(const char* text) override;
  HRESULT Error(const char* text) override;

 private:
  void Emit(LogRecordKind kind, int32_t level, const char* text);

  std::mutex mutex_;
  FILE* file_ = nullptr;
  std::string path_;
  bool writeFailed_ = false;  // the file's first failed write has been reported
  bool stderr_ = true;
  Sink sink_;
  std::vector<int32_t> entries_;  // levels of the open entries, outermost first
  int32_t refCount_ = 1;
};
