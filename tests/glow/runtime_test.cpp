// The library's file runtime and archive reader: windows, memory files, short reads, strings.
#include "engine_file.h"
#include "glow_archive.h"

#include <gtest/gtest.h>

using namespace GlowParticles;
using namespace GlowParticles::Engine;

namespace {

// Wraps the bytes in a memory file, runs one read on an archive over it and returns the message of
// whichever of the two exception types is thrown, or "ok" when the read completes, so each test
// compares a single string.
std::string ArchiveError(const std::vector<uint8_t>& bytes, const std::function<void(GlowArchive&)>& read) {
    CMemoryFile file(bytes.data(), static_cast<int>(bytes.size()), false);
    GlowArchive archive(file);
    try {
        read(archive);
    } catch (const CException& e) {
        return e.GetMessage();
    } catch (const CGlowException& e) {
        return e.GetExceptionMessage();
    }
    return "ok";
}

TEST(GlowRuntime, ShortReadReportsRequestedAndDeliveredCounts) {
    std::vector<uint8_t> two = {1, 2};
    CMemoryFile file(two.data(), 2, false);
    uint8_t buffer[4];
    // A memory file holding 2 bytes delivers 2 of the 4 requested without throwing. The archive's
    // ReadU32 turns the same shortfall into an error that names both counts.
    EXPECT_EQ(file.Read(buffer, 4), 2);
    EXPECT_EQ(ArchiveError(two, [](GlowArchive& a) { a.ReadU32(); }),
              "Archive serialization error: Cannot read 4 bytes, 2 readed");
}

TEST(GlowRuntime, StringLengthForms) {
    // The cases trace the length forms. A first byte below 255 is the length itself. A first byte
    // of 255 is followed by a 16-bit little-endian length. When those 16 bits are 0xFFFE or
    // 0xFFFF, a 32-bit length follows them.
    struct Case {
        std::vector<uint8_t> bytes;
        std::string expected;
    } cases[] = {
        {{3, 'a', 'b', 'c'}, "abc"},
        {{0}, ""},
        {{255, 2, 0, 'x', 'y'}, "xy"},
        {{255, 0xFE, 0xFF, 2, 0, 0, 0, 'p', 'q'}, "pq"},
        {{255, 0xFF, 0xFF, 1, 0, 0, 0, 'z'}, "z"},
    };
    for (const Case& c : cases) {
        std::string got;
        EXPECT_EQ(ArchiveError(c.bytes, [&](GlowArchive& a) { got = a.ReadString(); }), "ok");
        EXPECT_EQ(got, c.expected);
    }
    // A length beyond the bytes left is a short read, without allocating for it.
    EXPECT_EQ(ArchiveError({255, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}, [](GlowArchive& a) { a.ReadString(); }),
              "Archive serialization error: Cannot read 2147483647 bytes, 1 readed");
    // One byte is left where 5 are asked for. In the case above, the 32-bit length 0xFFFFFFFF is
    // reported as a request for 2147483647 bytes.
    EXPECT_EQ(ArchiveError({5, 'a'}, [](GlowArchive& a) { a.ReadString(); }),
              "Archive serialization error: Cannot read 5 bytes, 1 readed");
    // After the 255 only one byte is left for the 16-bit length, so reading the length itself is
    // the short read.
    EXPECT_EQ(ArchiveError({255, 1}, [](GlowArchive& a) { a.ReadString(); }),
              "Archive serialization error: Cannot read 2 bytes, 1 readed");
}

TEST(GlowRuntime, CountsLargerThanTheBytesLeftAreCorrupt) {
    // ReadCount(4) weighs the count times the element size against the bytes after the count: 2 ×
    // 4 = 8 fits the 8 left, and 3 × 4 = 12 does not. In the last case, 0xFFFFFFFF × 1 exceeds the
    // 0 bytes left.
    EXPECT_EQ(ArchiveError({2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, [](GlowArchive& a) { a.ReadCount(4); }), "ok");
    EXPECT_EQ(ArchiveError({3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, [](GlowArchive& a) { a.ReadCount(4); }),
              "Invalid or corrupted .glow file ");
    EXPECT_EQ(ArchiveError({0xFF, 0xFF, 0xFF, 0xFF}, [](GlowArchive& a) { a.ReadCount(1); }),
              "Invalid or corrupted .glow file ");
}

TEST(GlowRuntime, InFileWindow) {
    std::vector<uint8_t> bytes(25);
    for (int i = 0; i < 25; ++i) bytes[i] = static_cast<uint8_t>(i);
    CMemoryFile inner(bytes.data(), 25, false);
    try {
        // The window starts at offset 10 of 25 bytes, which leaves 15, so the constructor refuses
        // a size of 20 by throwing.
        CInFile window(&inner, 10, 20);
        FAIL() << "window accepted";
    } catch (const CException& e) {
        EXPECT_STREQ(e.GetMessage(), "CInFile : Requested size is invalid (15 < 20)");
    }
    // A size of -1 takes everything from the offset to the end, 15 bytes. Position 0 of the window
    // reads inner byte 10.
    CInFile rest(&inner, 10, -1);
    EXPECT_EQ(rest.GetSize(), 15);
    uint8_t b[32];
    EXPECT_EQ(rest.Read(b, 32), 15);
    EXPECT_EQ(b[0], 10);
    // Seeks past either end clamp to the window's bounds instead of failing: 100 becomes 15 and
    // -100 becomes 0.
    EXPECT_EQ(rest.Seek(100, 0), 15);
    EXPECT_EQ(rest.Tell(), 15);
    EXPECT_EQ(rest.Seek(-100, 1), 0);
}

TEST(GlowRuntime, MemoryFileSeeksOutsideReadNothingAndWritesCopyBorrowedBlocks) {
    std::vector<uint8_t> bytes = {1, 2, 3};
    CMemoryFile file(bytes.data(), 3, false);
    uint8_t b[4] = {};
    // Positions before the start or past the end both read 0 bytes.
    file.Seek(-2, 0);
    EXPECT_EQ(file.Read(b, 1), 0);
    file.Seek(10, 0);
    EXPECT_EQ(file.Read(b, 1), 0);
    file.Seek(1, 0);
    // The file was handed the caller's block with false, so the write changes only the file's own
    // copy. The vector keeps 2, while a read back from the file sees 9.
    EXPECT_EQ(file.Write("\x09", 1), 1);
    EXPECT_EQ(bytes[1], 2) << "the borrowed block stays untouched";
    file.Seek(0, 0);
    EXPECT_EQ(file.Read(b, 4), 3);
    EXPECT_EQ(b[1], 9);

    CMemoryFile grown;
    std::vector<uint8_t> block(200, 7);
    // Writing 200 bytes to an empty file gives it a capacity of 256 while its size stays 200.
    EXPECT_EQ(grown.Write(block.data(), 200), 200);
    EXPECT_EQ(grown.GetCapacity(), 256);
    EXPECT_EQ(grown.GetSize(), 200);
}

TEST(GlowRuntime, DiskPathsLongerThan259CharactersAreRefused) {
    // Disk files are allowed before any Open. Each open below then returns false: a 300-character
    // path, a missing file and a null name.
    CFile::AllowDiskFiles();
    CFile file;
    EXPECT_FALSE(file.Open(std::string(300, 'a').c_str()));
    EXPECT_FALSE(file.Open("/nonexistent/x.glow"));
    EXPECT_FALSE(file.Open(nullptr));
}

} // namespace
