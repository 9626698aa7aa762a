// Windows-1251 to UTF-8, checked against the C library's converter for every assigned byte.
#include <gtest/gtest.h>
#include <iconv.h>
#include <kvr_win32_host.h>

#include <string>

// Byte 0 is left out because it would end the C string at once.
TEST(Cp1251, EveryByteAsIconvConvertsIt) {
  iconv_t converter = iconv_open("UTF-8", "CP1251");
  // iconv_open returns (iconv_t)-1 when the C library lacks the conversion.
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1251 converter in this C library";
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == 0x98) continue;  // unassigned in Windows-1251
    char in[2] = {static_cast<char>(byte), 0};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    // iconv lowers outLeft by each byte it writes, so sizeof out - outLeft is the length of the
    // UTF-8 sequence.
    size_t inLeft = 1, outLeft = sizeof out;
    ASSERT_NE(iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << byte;
    EXPECT_EQ(KvrCp1251ToUtf8(in), std::string(out, sizeof out - outLeft)) << "byte " << byte;
  }
  iconv_close(converter);
}

TEST(Cp1251, TextsAndEdgeCases) {
  EXPECT_EQ(KvrCp1251ToUtf8("\xD4\xF3\xD4\xEB"), "ФуФл");
  EXPECT_EQ(KvrCp1251ToUtf8("plain ASCII"), "plain ASCII");
  EXPECT_EQ(KvrCp1251ToUtf8("\x98"), "\xEF\xBF\xBD");  // U+FFFD
  EXPECT_EQ(KvrCp1251ToUtf8(""), "");
  // A null pointer is taken as empty text.
  EXPECT_EQ(KvrCp1251ToUtf8(nullptr), "");
}
