// A logger that records every call as one line: "begin <level> <text>", "line <text>",
// "info <text>", "warning <text>", "error <text>", "end".
#pragma once

#include <string>
#include <vector>

#include <ILogger.h>

class CaptureLogger : public ILogger {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ILogger)) return E_NOINTERFACE;
    *out = static_cast<ILogger*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }
  HRESULT Write(const char* text, int32_t level) override { return Add("write " + std::to_string(level), text); }
  HRESULT BeginEntry(const char* text, int32_t level) override { return Add("begin " + std::to_string(level), text); }
  HRESULT EndEntry() override {
    lines.push_back("end");
    return S_OK;
  }
  HRESULT Info(const char* text) override { return Add("info", text); }
  HRESULT AddLine(const char* text) override { return Add("line", text); }
  HRESULT Warning(const char* text) override { return Add("warning", text); }
  HRESULT Error(const char* text) override { return Add("error", text); }

  // Index of the first line equal to `line` at or after `from`, or -1.
  int Find(const std::string& line, int from = 0) const {
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
      if (lines[i] == line) return i;
    return -1;
  }
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
  }

  std::vector<std::string> lines;
  ULONG count = 1;

 private:
  HRESULT Add(const std::string& kind, const char* text) {
    lines.push_back(kind + " " + text);
    return S_OK;
  }
};
