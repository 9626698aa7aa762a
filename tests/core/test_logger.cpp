/*
 * Tests CLogger: nested entries and the depth and level they give their lines, one record per call
 * of each kind, the exact text of the log file, record counting under several threads,
 * QueryInterface, and the cp1251 and UTF-8 helpers. LogCapture collects each record's kind, text,
 * depth and level for comparison.
 */
#include <IEvent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "CLogger.h"
#include "cp1251.h"
#include "log_capture.h"

namespace {

// Binary mode, so the bytes compare exactly as written.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(Logger, EntriesNestAndLinesJoinTheOpenEntry) {
  CLogger logger;
  LogCapture capture(&logger);
  logger.BeginEntry("Creating new device...", LOG_NOTICE);
  logger.BeginEntry("Parameters:", LOG_DETAIL);
  logger.AddLine("width: 800");
  logger.EndEntry();
  logger.AddLine("done");
  logger.EndEntry();
  logger.EndEntry();                        // surplus: ignored
  logger.AddLine("Renderer initialized.");  // no entry open: a plain line

  const auto& r = capture.records;
  // Three entry records, three lines and one surplus EndEntry that adds nothing: seven records.
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0].kind, LogRecordKind::BeginEntry);
  EXPECT_EQ(r[0].depth, 0);
  EXPECT_EQ(r[1].text, "Parameters:");
  EXPECT_EQ(r[1].depth, 1);
  EXPECT_EQ(r[2].text, "width: 800");
  // A line sits one level deeper than the entry it joins.
  EXPECT_EQ(r[2].depth, 2);
  EXPECT_EQ(r[2].level, LOG_DETAIL);  // the inner entry's level
  EXPECT_EQ(r[3].kind, LogRecordKind::EndEntry);
  EXPECT_EQ(r[4].text, "done");
  EXPECT_EQ(r[4].depth, 1);
  EXPECT_EQ(r[4].level, LOG_NOTICE);
  EXPECT_EQ(r[5].kind, LogRecordKind::EndEntry);
  EXPECT_EQ(r[6].kind, LogRecordKind::AddLine);
  EXPECT_EQ(r[6].depth, 0);
}

TEST(Logger, EachOperationGivesOneRecordOfItsKindAndLevel) {
  CLogger logger;
  LogCapture capture(&logger);
  logger.Write("w", LOG_LEAKS);
  logger.Info("i");
  logger.Warning("x");
  logger.Error("e");
  // Info, Warning and Error use fixed levels, while Write keeps the level it is given.
  const std::vector<std::pair<LogRecordKind, int32_t>> expected = {{LogRecordKind::Write, LOG_LEAKS},
                                                                   {LogRecordKind::Info, LOG_NOTICE},
                                                                   {LogRecordKind::Warning, LOG_MINOR},
                                                                   {LogRecordKind::Error, LOG_ERROR}};
  ASSERT_EQ(capture.records.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(capture.records[i].kind, expected[i].first);
    EXPECT_EQ(capture.records[i].level, expected[i].second);
  }
}

TEST(Logger, FileHoldsTextsVerbatimWithNesting) {
  const std::string path = testing::TempDir() + "logger_verbatim.log";
  {
    CLogger logger;
    logger.SetStderr(false);
    ASSERT_TRUE(logger.OpenFile(path));
    logger.Write("%s %n %d", LOG_NOTICE);              // never a format
    logger.BeginEntry("\xD4\xF3\xD4\xEB", LOG_ERROR);  // cp1251 bytes stay bytes in the file
    logger.AddLine("file: x.cpp");
    logger.EndEntry();
    logger.Write(nullptr, LOG_DETAIL);
  }
  // Each line is "[level] text", lines inside an entry are indented two spaces, and a null text
  // writes an empty one.
  EXPECT_EQ(ReadFile(path), "[notice] %s %n %d\n[error] \xD4\xF3\xD4\xEB\n  file: x.cpp\n[detail] \n");
}

TEST(Logger, ManyThreadsLogWithoutLosingRecords) {
  CLogger logger;
  LogCapture capture(&logger);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&logger] {
      for (int i = 0; i < 500; ++i) logger.Write("line", LOG_DETAIL);
    });
  for (std::thread& thread : threads) thread.join();
  // 4 threads of 500 writes each: 2000 records.
  EXPECT_EQ(capture.records.size(), 2000u);
}

TEST(Logger, QueryInterfaceAnswersILoggerOnly) {
  CLogger logger;
  // Non-null start value, to see it cleared when the interface is refused.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(logger.QueryInterface(IID_ILogger, &out), S_OK);
  EXPECT_EQ(out, static_cast<ILogger*>(&logger));
  EXPECT_EQ(logger.QueryInterface(IID_IEvent, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(logger.QueryInterface(IID_ILogger, nullptr), E_FAIL);
}

TEST(Cp1251, GameTextsBecomeUtf8AndUtf8StaysAsItIs) {
  EXPECT_EQ(Cp1251ToUtf8("\xD4\xF3\xD4\xEB"), "ФуФл");
  EXPECT_EQ(Cp1251ToUtf8("\xCA\xE0\xEA \xCF\xEE\xEF\xD0\xA8\xEC?"), "Как ПопРЁм?");
  EXPECT_EQ(Cp1251ToUtf8("abc"), "abc");
  // ToDisplayText leaves valid UTF-8 as it is and converts any other text as cp1251.
  EXPECT_EQ(ToDisplayText("ФуФл"), "ФуФл");
  EXPECT_EQ(ToDisplayText("\xD4\xF3\xD4\xEB"), "ФуФл");
  EXPECT_FALSE(IsValidUtf8("\xC0\x80"));  // overlong
  EXPECT_FALSE(IsValidUtf8("\xE2\x82"));  // cut short
}

}  // namespace
