// Records what a CLogger writes, for assertions on message texts and levels.
#pragma once

#include <string>
#include <vector>

#include "CLogger.h"

struct LogCapture {
  explicit LogCapture(CLogger* logger) : logger(logger) {
    logger->SetStderr(false);
    logger->SetSink([this](const LogRecord& record) { records.push_back(record); });
  }
  ~LogCapture() { logger->SetSink(nullptr); }

  // Records whose text contains `part`.
  std::vector<LogRecord> Containing(const std::string& part) const {
    std::vector<LogRecord> found;
    for (const LogRecord& record : records)
      if (record.text.find(part) != std::string::npos) found.push_back(record);
    return found;
  }

  CLogger* logger;
  std::vector<LogRecord> records;
};
