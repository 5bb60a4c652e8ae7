/*
 * Exercises the record-level routines on logical files built by the test host. It covers reading
 * and writing records at byte offsets taken from a file's block position and record length, and
 * the error numbers, sources and texts for bad record numbers, bad lengths, absent files and
 * 32-bit overflow. It also covers InitFile's layouts for index and direct files. Each test builds
 * its files in the fixture's Data() image, opens them with Open and compares the raw bytes from
 * DataBytes() before and after a call. The delete tests check that DelRec chains its free list
 * exactly as hostbuilder writes it for the same history, and the lock test shows that the lock
 * calls grant nothing.
 */
#include "keyed/record_access.h"

#include <gtest/gtest.h>

#include <functional>

#include "codec/host_formats.h"
#include "keyed/key_search.h"
#include "keyed/locks.h"
#include "keyed_fixture.h"

namespace brimvale::testing {
namespace {

using hostbuilder::DirectFileContents;
using hostbuilder::LiveRecord;
using hostbuilder::LogicalFileEntry;

// Adds one helper to KeyedTest so several tests share the same four-record plain file.
class RecordAccessTest : public KeyedTest {
 protected:
  // A plain record file of 4 records of 100 bytes at block 3; record n is filled with 'a' + n.
  std::shared_ptr<cLogicalFile> PlainFile() {
    // Records 0 and 5 are also put, outside the legal range 1–4, so the bytes on both sides of
    // that range are known.
    Data().AddLogical({"PLAIN", 'P', 3, 100, 4});
    for (int32_t n = 0; n <= 5; ++n) {
      Data().PutRecord("PLAIN", n, std::string(100, static_cast<char>('a' + n)));
    }
    return Open("PLAIN");
  }
};

TEST_F(RecordAccessTest, ReadsAndWritesRecordsAtTheirOffsets) {
  auto file = PlainFile();
  bool orb = true;
  // Record 1 is read from byte 3 * 512 + 1 * 100 = 1636, and orb is cleared on success.
  EXPECT_EQ(LreadFile(file, 1, orb), std::string(100, 'b'));
  EXPECT_FALSE(orb);
  EXPECT_EQ(LreadFile(file, 4, orb), std::string(100, 'e'));  // LastRecord

  LwriteFile(file, 2, std::string(100, 'Z'), orb);
  std::string bytes = DataBytes();
  // Record 0 fills the first 100 bytes of block 3 and records 1 and 3 sit on either side of record
  // 2, so the write covered exactly bytes 1736–1835 and nothing else.
  EXPECT_EQ(bytes.substr(3 * host_format::kBlockSize, 100), std::string(100, 'a'));
  EXPECT_EQ(bytes.substr(1636, 100), std::string(100, 'b'));  // record 1 at 1636
  EXPECT_EQ(bytes.substr(1736, 100), std::string(100, 'Z'));
  EXPECT_EQ(bytes.substr(1836, 100), std::string(100, 'd'));
}

TEST_F(RecordAccessTest, ReadingIntoOneStringReusesItsStorage) {
  auto file = PlainFile();
  bool orb = true;
  std::string record(300, '?');  // longer than a record: cut to the record length
  LreadFileInto(file, 3, record, orb);
  EXPECT_EQ(record, std::string(100, 'd'));
  EXPECT_FALSE(orb);
  const char* storage = record.data();
  LreadFileInto(file, 1, record, orb);
  EXPECT_EQ(record, std::string(100, 'b'));
  // The second read reuses the buffer the first one sized, so the data pointer stays the same;
  // building a fresh string would fail this check.
  EXPECT_EQ(record.data(), storage);
  // Record 5 lies past LastRecord 4, so it is refused like any illegal number.
  EXPECT_EQ(ErrorOf([&] { LreadFileInto(file, 5, record, orb); }).number(), kErrIllegalRecord);
}

TEST_F(RecordAccessTest, RefusesBadNumbersLengthsAndMissingFiles) {
  auto file = PlainFile();
  const std::string before = DataBytes();
  bool orb = true;
  struct Case {
    int32_t record;
    std::string tail;
  };
  // Zero, negative and one past LastRecord are all illegal; the tail is the number as formatted
  // into the message, with 0 and 5 getting a leading blank.
  for (const Case& c : {Case{0, " 0"}, Case{-3, "-3"}, Case{5, " 5"}}) {
    BBError read = ErrorOf([&] { LreadFile(file, c.record, orb); });
    EXPECT_EQ(read.number(), kErrIllegalRecord);
    EXPECT_EQ(read.source(), "iLreadFile");
    EXPECT_EQ(read.description(), "Illegal Record Number for File: PLAIN and Record: " + c.tail);
    BBError write = ErrorOf([&] { LwriteFile(file, c.record, std::string(100, 'x'), orb); });
    EXPECT_EQ(write.number(), kErrIllegalRecord);
    EXPECT_EQ(write.source(), "iLwriteFile");
    // Reads and writes share one message text and differ only in the source name.
    EXPECT_EQ(write.description(), read.description());
  }
  // A 99-byte write to a 100-byte record is refused, and the message gives both lengths.
  BBError length = ErrorOf([&] { LwriteFile(file, 1, std::string(99, 'x'), orb); });
  EXPECT_EQ(length.number(), kErrRecordLength);
  EXPECT_EQ(length.source(), "iLwriteFile");
  EXPECT_EQ(length.description(),
            "Illegal Data length for this record.  Size is:  99 and should be  100");
  // None of the refused writes changed a byte of the data file.
  EXPECT_EQ(DataBytes(), before);

  std::shared_ptr<cLogicalFile> none;
  int32_t rec = 0;
  std::string buff, key;
  struct Missing {
    std::function<void()> call;
    const char* source;
  };
  // Each routine listed checks its file for null first; InitFile reports under iLwriteFile, and
  // the others, including the lock and key-search calls, report under iLreadFile.
  const Missing missing[] = {
      {[&] { LreadFile(none, 1, orb); }, "iLreadFile"},
      {[&] { LwriteFile(none, 1, "", orb); }, "iLwriteFile"},
      {[&] { InitFile(none, 4, false, 0, orb); }, "iLwriteFile"},
      {[&] { GetRec(none, rec, orb); }, "iLreadFile"},
      {[&] { DelRec(none, 1, orb); }, "iLreadFile"},
      {[&] { LogicalLock(none, 1); }, "iLreadFile"},
      {[&] { KFind(none, buff, key, rec, orb); }, "iLreadFile"},
      {[&] { KNext(none, buff, key, rec, orb); }, "iLreadFile"},
      {[&] { KPrev(none, buff, key, rec, orb); }, "iLreadFile"},
      {[&] { KLast(none, buff, key, rec, orb); }, "iLreadFile"},
      {[&] { KCount(none, orb); }, "iLreadFile"},
      {[&] { KLength(none, orb); }, "iLreadFile"},
  };
  for (const Missing& m : missing) {
    BBError e = ErrorOf(m.call);
    EXPECT_EQ(e.number(), kErrFileArgument);
    EXPECT_EQ(e.source(), m.source);
    EXPECT_EQ(e.description(), "LogicalFile parameter is undefined");
  }
}

TEST_F(RecordAccessTest, OffsetsThatLeave32BitsOverflow) {
  auto file = PlainFile();
  file->Position = 4194304;  // * 512 = 2^31
  bool orb = true;
  // The lock call computes the same byte offset as the read, so it overflows the same way.
  EXPECT_EQ(ErrorOf([&] { LreadFile(file, 1, orb); }).number(), kErrOverflow);
  EXPECT_EQ(ErrorOf([&] { LogicalLock(file, 1); }).number(), kErrOverflow);
  file->Position = 0;
  // With position 0 the record offset alone must overflow: 21474837 * 100 = 2147483700, just above
  // 2147483647, while the number itself passes the LastRecord check.
  file->LastRecord = 2147483647;
  EXPECT_EQ(ErrorOf([&] { LreadFile(file, 21474837, orb); }).number(), kErrOverflow);
  // A negative position is refused before any write instead of landing elsewhere.
  file->Position = -1;
  const std::string before = DataBytes();
  EXPECT_EQ(ErrorOf([&] { LwriteFile(file, 1, std::string(100, 'x'), orb); }).number(),
            kErrBadRecordNumber);
  EXPECT_EQ(DataBytes(), before);
}

TEST_F(RecordAccessTest, InitFileLaysOutIndexAndDirectFiles) {
  // Four files share one image: an index of 512-byte blocks at block 1, a direct file at 30, an
  // empty direct file at 60, and a type 'X' file over 300 bytes of 'q'.
  Data().AddLogical({"IDX", 'I', 1, host_format::kBlockSize, 20});
  Data().AddLogical({"DIR", 'L', 30, 100, 3});
  Data().AddLogical({"EMPTY", 'L', 60, 100, 0});
  Data().AddLogical({"OTHER", 'X', 50, 100, 2});
  Data().Place(50 * host_format::kBlockSize, std::string(300, 'q'));
  auto idx = Open("IDX");
  bool orb = true;
  InitFile(idx, 4, true, 50, orb);
  EXPECT_FALSE(orb);
  std::string bytes = DataBytes();
  EXPECT_EQ(bytes.substr(host_format::kBlockSize, 16),
            std::string("\0\x08\0\x3F\0\x14\0\x02\0\x01\0\0\xFF\xFF\0\0", 16));
  // Past the 16-byte header, the rest of block 1 (bytes 528–1023) is zeroed.
  EXPECT_EQ(bytes.substr(528, 496), std::string(496, '\0'));
  EXPECT_EQ(bytes.substr(1024, host_format::kBlockSize),
            std::string("\0\x01", 2) + std::string(510, '\xFF'));

  // The stored fill value follows the factor: 100 gives 63, 250 gives 126 and 99 gives 0, each
  // written as two big-endian bytes then two zero bytes at header offset 10.
  for (auto [factor, fill] : {std::pair{100, 63}, {250, 126}, {99, 0}}) {
    InitFile(idx, 4, false, factor, orb);
    bytes = DataBytes();
    EXPECT_EQ(bytes.substr(host_format::kBlockSize + 10, 4),
              hostbuilder::BigEndian(fill, 2) + std::string(2, '\0'));
  }
  InitFile(idx, 8, false, 100, orb);
  bytes = DataBytes();
  EXPECT_EQ(bytes.substr(host_format::kBlockSize, 4),
            std::string("\0\x0C\0\x2A", 4));  // slot size 12, 42 slots
  // KLength reads back the key length stored by the last InitFile.
  EXPECT_EQ(KLength(idx, orb), 8);
  // A negative key length ends in a division by zero rather than a range error.
  EXPECT_EQ(ErrorOf([&] { InitFile(idx, -4, false, 0, orb); }).number(), kErrDivisionByZero);

  auto dir = Open("DIR");
  // The header block is filled with 'j' and written out, so the test can see which bytes InitFile
  // overwrites.
  Data().Place(30 * host_format::kBlockSize, std::string(host_format::kBlockSize, 'j'));
  Data().Write();
  InitFile(dir, 0, false, 0, orb);
  bytes = DataBytes();
  // The header block is written whole, then the zero records overwrite its tail.
  EXPECT_EQ(bytes.substr(30 * host_format::kBlockSize, 6), "\xFF\xFE\xFF\xFF\xFF\xFF");
  EXPECT_EQ(bytes.substr(30 * host_format::kBlockSize + 6, 506), std::string(506, '\0'));

  auto empty = Open("EMPTY");
  InitFile(empty, 0, false, 0, orb);
  // With LastRecord 0, only the header block at 60 is written, so the image ends after 61 blocks.
  EXPECT_EQ(DataBytes().size(), 61u * 512u);  // only the header block

  auto other = Open("OTHER");
  const std::string before = DataBytes();
  // A type 'X' file is neither laid out nor refused, and the image is left as it was.
  InitFile(other, 4, true, 100, orb);
  EXPECT_EQ(DataBytes(), before);
}

TEST_F(RecordAccessTest, DelRecChainsTheFreeListAsTheBuilderDoes) {
  Data().AddLogical({"DIRF", 'L', 2, 64, 10});
  auto file = Open("DIRF");
  bool orb = true;
  // The 10-record direct file is laid out empty, and then only records 5 and 9 are written live.
  InitFile(file, 0, false, 0, orb);
  LwriteFile(file, 5, LiveRecord(64, "five"), orb);
  LwriteFile(file, 9, LiveRecord(64, "nine", 3), orb);

  // Record 4 was laid out but never written live, so DelRec treats it as already deleted and
  // reports under its own source; record 11 is past LastRecord and fails earlier, in the read.
  BBError never = ErrorOf([&] { DelRec(file, 4, orb); });
  EXPECT_EQ(never.number(), kErrIllegalRecord);
  EXPECT_EQ(never.source(), "DelRec");
  EXPECT_EQ(never.description(), "Attempt to delete a deleted record");
  EXPECT_EQ(ErrorOf([&] { DelRec(file, 11, orb); }).source(), "iLreadFile");

  // Deleting 5 and then 9 pushes each onto the free list: header bytes 2–5 name 9, record 9's
  // bytes 2–5 name 5, and record 5 holds -1, which ends the chain.
  DelRec(file, 5, orb);
  DelRec(file, 9, orb);
  // A second delete of 9 finds it already deleted.
  EXPECT_EQ(ErrorOf([&] { DelRec(file, 9, orb); }).source(), "DelRec");
  std::string bytes = DataBytes();
  const size_t base = 2 * host_format::kBlockSize;
  EXPECT_EQ(bytes.substr(base, 16), std::string("\xFF\xFE\0\0\0\x09\0\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(LreadFile(file, 9, orb), std::string("\0\0\0\0\0\x05", 6) + std::string(58, '\0'));
  EXPECT_EQ(LreadFile(file, 5, orb),
            std::string("\0\0\xFF\xFF\xFF\xFF", 6) + std::string(58, '\0'));
  EXPECT_EQ(file->ActiveCount(), 0);

  // The builder's direct file with the same history is byte for byte what the engine left.
  DirectFileContents contents;
  contents.record_length = 64;
  contents.last_record = 10;
  contents.deleted = {5, 9};
  contents.highest_used = 0;
  // Built with the same record length, LastRecord and deletion order, the builder's bytes must
  // equal what the engine left.
  std::string built = hostbuilder::BuildDirectFile(contents);
  EXPECT_EQ(bytes.substr(base, built.size()), built);
}

TEST_F(RecordAccessTest, BuiltDirectFileDeletesOntoItsFreeList) {
  DirectFileContents contents;
  contents.record_length = 20;
  contents.last_record = 6;
  // Records 1 and 4 are live, and 2 then 6 are deleted, so the free list runs 6, then 2, then -1.
  contents.records = {{1, LiveRecord(20, "one")}, {4, LiveRecord(20, "four")}};
  contents.deleted = {2, 6};
  hostbuilder::PlaceDirectFile(Data(), "DIRB", 4, contents);
  auto file = Open("DIRB");
  bool orb = true;
  EXPECT_EQ(file->ActiveCount(), 2);
  EXPECT_EQ(file->HighUsedRecord(), 6);
  EXPECT_EQ(LreadFile(file, 4, orb), LiveRecord(20, "four"));
  // Deleting 4 makes it the new head: header bytes 2–5 become 4, bytes 10–13 drop from 2 to 1, and
  // record 4 links to the old head 6.
  DelRec(file, 4, orb);
  std::string header = DataBytes().substr(4 * host_format::kBlockSize, 16);
  EXPECT_EQ(header.substr(2, 4), hostbuilder::BigEndian(4, 4));
  EXPECT_EQ(header.substr(10, 4), hostbuilder::BigEndian(1, 4));
  EXPECT_EQ(LreadFile(file, 4, orb).substr(2, 4), hostbuilder::BigEndian(6, 4));
  EXPECT_EQ(LreadFile(file, 6, orb).substr(2, 4), hostbuilder::BigEndian(2, 4));
  // Record 2, the first one deleted, still ends the chain with -1.
  EXPECT_EQ(LreadFile(file, 2, orb).substr(2, 4), hostbuilder::BigEndian(-1, 4));
}

TEST_F(RecordAccessTest, LocksGrantNothingSoGetRecFails) {
  auto file = PlainFile();
  file->Position = 2;
  EXPECT_EQ(LogicalLock(file, 3), 0);
  EXPECT_EQ(PhysicalLock("X", -5, -1), 0);
  EXPECT_EQ(ReleaseLock(-7), 0);
  EXPECT_EQ(ReleaseLock(12), 0);
  int32_t record = 42;
  bool orb = true;
  const std::string before = DataBytes();
  // GetRec must lock record zero first, so it fails there with kErrDeviceIo, leaves the record
  // number as it was and writes nothing.
  BBError e = ErrorOf([&] { GetRec(file, record, orb); });
  EXPECT_EQ(e.number(), kErrDeviceIo);
  EXPECT_EQ(e.source(), "iGetRec");
  EXPECT_EQ(e.description(), "Could not obtain a Lock on Record Zero of PLAIN");
  EXPECT_EQ(record, 42);
  EXPECT_EQ(DataBytes(), before);
}

}  // namespace
}  // namespace brimvale::testing
