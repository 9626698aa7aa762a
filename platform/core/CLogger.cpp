/*
 * Implements the core log: every public logging call funnels into Emit, which, under one mutex,
 * tracks the open entries, builds an indent and a label, and writes the record to the log file,
 * stderr and the sink, each when present. The setters take the same mutex, so outputs may change
 * while other threads log.
 */
#include "CLogger.h"

#include "cp1251.h"

namespace {

// Info, Warning and Error have fixed labels; other kinds are labelled by level 0 to 5, so a Write
// at level 4 shows "[fatal]" and one at level 9 shows "[log]".
const char* Label(LogRecordKind kind, int32_t level) {
  switch (kind) {
    case LogRecordKind::Info: return "info";
    case LogRecordKind::Warning: return "warning";
    case LogRecordKind::Error: return "error";
    default: break;
  }
  static const char* const kLevels[] = {"detail", "notice", "minor", "error", "fatal", "leaks"};
  return level >= 0 && level <= 5 ? kLevels[level] : "log";
}

}  // namespace

CLogger::CLogger() = default;

CLogger::~CLogger() { CloseFile(); }

bool CLogger::OpenFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Reopening closes the previous file, and the flag is cleared so the new file gets its own
  // one-time failure report.
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "wb");
  path_ = path;
  writeFailed_ = false;
  return file_ != nullptr;
}

void CLogger::CloseFile() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void CLogger::SetStderr(bool enabled) {
  std::lock_guard<std::mutex> lock(mutex_);
  stderr_ = enabled;
}

void CLogger::SetSink(Sink sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = std::move(sink);
}

HRESULT CLogger::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_ILogger) return E_NOINTERFACE;
  *out = static_cast<ILogger*>(this);
  AddRef();
  return S_OK;
}

ULONG CLogger::AddRef() { return static_cast<ULONG>(__atomic_add_fetch(&refCount_, 1, __ATOMIC_SEQ_CST)); }

ULONG CLogger::Release() { return static_cast<ULONG>(__atomic_sub_fetch(&refCount_, 1, __ATOMIC_SEQ_CST)); }

void CLogger::Emit(LogRecordKind kind, int32_t level, const char* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // EndEntry pops the innermost entry's level and reports it at the depth left after the pop; with
  // no entry open nothing is emitted.
  if (kind == LogRecordKind::EndEntry) {
    if (entries_.empty()) return;
    level = entries_.back();
    entries_.pop_back();
    if (sink_) sink_(LogRecord{kind, level, std::string(), static_cast<int>(entries_.size())});
    return;
  }
  if (kind == LogRecordKind::AddLine && !entries_.empty()) level = entries_.back();
  const std::string body = text ? text : "";
  // Depth is taken before BeginEntry pushes, so the entry's own line sits at its parent's indent:
  // BeginEntry at depth 0 then AddLine gives "[label] text" and "  text".
  const int depth = static_cast<int>(entries_.size());
  if (kind == LogRecordKind::BeginEntry) entries_.push_back(level);

  std::string prefix(static_cast<size_t>(depth) * 2, ' ');
  if (kind != LogRecordKind::AddLine) prefix += std::string("[") + Label(kind, level) + "] ";
  if (file_) {
    // Every step runs even after an earlier one fails, so one short write does not skip the
    // newline or the flush.
    bool written = std::fwrite(prefix.data(), 1, prefix.size(), file_) == prefix.size();
    written = std::fwrite(body.data(), 1, body.size(), file_) == body.size() && written;
    written = std::fputc('\n', file_) != EOF && written;
    written = std::fflush(file_) == 0 && written;
    // Said once, where it can still be read: a full disk would otherwise cost every line silently.
    if (!written && !writeFailed_) {
      writeFailed_ = true;
      std::fprintf(stderr, "[warning] Core: writing the log file \"%s\" failed; lines are missing from it.\n",
                   ToDisplayText(path_).c_str());
    }
  }
  if (stderr_) {
    // Only stderr gets converted text; the file and the sink receive the bytes as given.
    const std::string shown = prefix + ToDisplayText(body) + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stderr);
  }
  if (sink_) sink_(LogRecord{kind, level, body, depth});
}

HRESULT CLogger::Write(const char* text, int32_t level) {
  Emit(LogRecordKind::Write, level, text);
  return S_OK;
}

HRESULT CLogger::BeginEntry(const char* text, int32_t level) {
  Emit(LogRecordKind::BeginEntry, level, text);
  return S_OK;
}

HRESULT CLogger::EndEntry() {
  Emit(LogRecordKind::EndEntry, 0, nullptr);
  return S_OK;
}

HRESULT CLogger::Info(const char* text) {
  Emit(LogRecordKind::Info, LOG_NOTICE, text);
  return S_OK;
}

HRESULT CLogger::AddLine(const char* text) {
  Emit(LogRecordKind::AddLine, LOG_NOTICE, text);
  return S_OK;
}

HRESULT CLogger::Warning(const char* text) {
  Emit(LogRecordKind::Warning, LOG_MINOR, text);
  return S_OK;
}

HRESULT CLogger::Error(const char* text) {
  Emit(LogRecordKind::Error, LOG_ERROR, text);
  return S_OK;
}
