/*
 * Exercises cBusinessBasic over an in-memory share. A links file maps LINEL, COMODI and GHOST to
 * D1:FILE12, where PlaceFacadeFiles lays out LINEL and COMODI, and a plain 2048-byte file LOOSE
 * sits in D1. SetUp calls Create, which fills the process-wide tables read through Process().
 * TearDown releases the instance before the share fixture goes. The tests cover how names are
 * looked up in the logical file table, physical files reached by name or descriptor, the optional
 * orb flag, the by-reference helpers, and the number, source and description each raised error
 * carries.
 */
#include "bb/c_business_basic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bb/facade_host.h"
#include "codec/host_formats.h"
#include "hostbuilder/direct_file_builder.h"
#include "hostbuilder/index_builder.h"
#include "logical/c_logical_files.h"
#include "physical/c_open_files.h"
#include "state/process_state.h"
#include "support/share_fixture.h"

namespace brimvale {
namespace {

namespace hb = hostbuilder;
using testing::ErrorOf;

// A started data layer over a host with a direct file LINEL (16-byte records), an index COMODI
// and a plain file LOOSE, all in D1:FILE12 -> FILEDB.
class FacadeTest : public testing::ShareTest {
 protected:
  FacadeTest() : ShareTest(testing::Shares::kInMemory) {}

  // The same length is used to lay out LINEL and for whole records written to it. The five-byte
  // write in RecordMembersRaiseTheEnginesErrors fails with kErrRecordLength because it does not
  // match.
  static constexpr int32_t kRecordLength = 16;

  void SetUp() override {
    ShareTest::SetUp();
    UseSystem();
    // The single map line gives the computer PC01 terminal 12, which Sys(4) and the start-up tests
    // rely on.
    host().WriteTtymap({"PC01 12"});
    host().WriteLinksFile(
        {{":D1:LINEL", "D1:FILE12"}, {":D1:COMODI", "D1:FILE12"}, {":D1:GHOST", "D1:FILE12"}});
    auto& data = host().DataFile("D1:FILE12");
    // With 40 keys, COMODI holds the keys 10 to 400. At five to a leaf that makes eight leaves.
    testing::PlaceFacadeFiles(data, kRecordLength, 40);
    data.Write();
    // LOOSE is 2048 bytes of 'x'. Record and block counts in the physical-file tests are worked
    // out from this size.
    host().WriteFile("KELDLNK", "D1\\LOOSE", std::string(2048, 'x'));
    bb_ = cBusinessBasic::Create();
  }

  void TearDown() override {
    // The instance, and with it the process tables, is released before the share fixture is torn
    // down.
    bb_.reset();
    ShareTest::TearDown();
  }

  std::shared_ptr<cBusinessBasic> bb_;
};

TEST_F(FacadeTest, NameOpensOnFirstUseAndReusesTheOpenFile) {
  std::string name = "LINEL";
  std::string record = bb_->LreadFile(name, 1);
  // The record read back holds the placed bytes from offset 2: the two bytes "\0\x07" at 2 and 3,
  // and the text from 4. That is why "THIRD" is read at substr(4, 5).
  EXPECT_EQ(record.substr(2, 2), std::string("\0\x07", 2));
  ASSERT_EQ(Process().logical_files->Count(), 1);
  auto opened = Process().logical_files->Item(1);
  EXPECT_EQ(bb_->LreadFile("linel", 3).substr(4, 5), "THIRD");  // table keys ignore case
  EXPECT_EQ(bb_->LogicalOpen("LINEL"), opened);
  EXPECT_EQ(Process().logical_files->Count(), 1);
  // The name variable is left as it was. OpenFile, by contrast, rewrites its argument to the full
  // path.
  EXPECT_EQ(name, "LINEL");
}

TEST_F(FacadeTest, UnknownNameRaisesFileNotFoundWithTheNameAsGiven) {
  // The four cases are an unknown name, a link whose file is absent, a drive the links file does
  // not carry, and the empty name. The description quotes each one exactly as given.
  const std::string cases[] = {"NOPE", "GHOST", ":D9:LINEL", ""};
  for (const std::string& name : cases) {
    BBError e = ErrorOf([&] { bb_->KCount(name); });
    EXPECT_EQ(e.number(), kErrFileArgument) << name;
    EXPECT_EQ(e.source(), "LogicalOpen");
    EXPECT_EQ(e.description(), "File not Found: \"" + name + "\"");
  }
  // Every member with a logical file argument resolves the same way.
  std::string buff, key;
  int32_t rec = 0;
  const std::vector<std::function<void()>> calls = {
      [&] { bb_->KLength("NOPE"); },
      [&] { bb_->LreadFile("NOPE", 1); },
      [&] { bb_->LwriteFile("NOPE", 1, std::string(kRecordLength, '\0')); },
      [&] { bb_->LogicalLock("NOPE", 1); },
      [&] { bb_->DelRec("NOPE", 1); },
      [&] { bb_->GetRec("NOPE", rec); },
      [&] { bb_->InitFile("NOPE"); },
      [&] { bb_->KFind("NOPE", buff, key, rec); },
      [&] { bb_->KLast("NOPE", buff, key, rec); },
      [&] { bb_->KNext("NOPE", buff, key, rec); },
      [&] { bb_->KPrev("NOPE", buff, key, rec); },
  };
  for (const auto& call : calls) {
    BBError e = ErrorOf(call);
    EXPECT_EQ(e.number(), kErrFileArgument);
    EXPECT_EQ(e.description(), "File not Found: \"NOPE\"");
  }
  // A failed lookup leaves no entry behind in the logical file table.
  EXPECT_EQ(Process().logical_files->Count(), 0);
}

TEST_F(FacadeTest, AnObjectIsUsedWithoutLookup) {
  // A file that no name leads to: only the object itself can reach it.
  auto linel = bb_->LogicalOpen("LINEL");
  // The copy keeps the opened file's data under a FileName that no link carries. Reading through
  // it still works and adds no table entry, so an object argument is never looked up by name.
  auto alias = std::make_shared<cLogicalFile>(*linel);
  alias->FileName = "NOT A LINK";
  EXPECT_EQ(bb_->LreadFile(alias, 3).substr(4, 5), "THIRD");
  EXPECT_EQ(Process().logical_files->Count(), 1);

  // A Variant is taken as its text.
  EXPECT_EQ(bb_->KCount(Variant("COMODI")), 40);
}

// An empty reference is no logical file: it is looked up like a name, the empty one, which no
// link carries.
TEST_F(FacadeTest, AnEmptyReferenceIsLookedUpAndNotFound) {
  std::string buff, key;
  int32_t rec = 0;
  // A null shared_ptr and a nullptr literal are both treated as the empty name.
  const std::shared_ptr<cLogicalFile> none;
  const std::vector<std::function<void()>> calls = {
      [&] { bb_->LreadFile(none, 1); },
      [&] { bb_->LwriteFile(nullptr, 1, std::string(kRecordLength, '\0')); },
      [&] { bb_->KCount(nullptr); },
      [&] { bb_->KLength(none); },
      [&] { bb_->InitFile(none); },
      [&] { bb_->DelRec(none, 1); },
      [&] { bb_->LogicalLock(none, 1); },
      [&] { bb_->KFind(none, buff, key, rec); },
      [&] { bb_->KPrev(nullptr, buff, key, rec); },
  };
  for (const auto& call : calls) {
    BBError e = ErrorOf(call);
    EXPECT_EQ(e.number(), kErrFileArgument);
    EXPECT_EQ(e.source(), "LogicalOpen");
    EXPECT_EQ(e.description(), "File not Found: \"\"");
  }
}

TEST_F(FacadeTest, OrbIsClearedWhenPassedAndOptionalOtherwise) {
  // Key 15 falls between 10 and 20. KFind moves the key on to 20 and reports record -2, the next
  // key's record made negative because the match is not exact.
  std::string buff, key = hb::BigEndian(15, 4);
  int32_t rec = 0;
  bool orb = true;
  bb_->KFind("COMODI", buff, key, rec, orb);
  EXPECT_FALSE(orb);
  EXPECT_EQ(rec, -2);
  EXPECT_EQ(key, hb::BigEndian(20, 4));

  // Omitted, a value, or a variable holding False: the same results.
  for (int variant = 0; variant < 3; ++variant) {
    std::string b, k = hb::BigEndian(15, 4);
    int32_t r = 0;
    bool other = false;
    if (variant == 0) bb_->KFind("COMODI", b, k, r);
    if (variant == 1) bb_->KFind("COMODI", b, k, r, true);
    if (variant == 2) bb_->KFind("COMODI", b, k, r, other);
    EXPECT_EQ(b, buff);
    EXPECT_EQ(k, key);
    EXPECT_EQ(r, rec);
    EXPECT_FALSE(other);
  }

  const std::vector<std::function<void(bool&)>> members = {
      [&](bool& o) { bb_->KLast("COMODI", buff, key, rec, o); },
      [&](bool& o) { bb_->KCount("COMODI", o); },
      [&](bool& o) { bb_->KLength("COMODI", o); },
      [&](bool& o) { bb_->LreadFile("LINEL", 1, o); },
      [&](bool& o) { bb_->LwriteFile("LINEL", 1, bb_->LreadFile("LINEL", 1), o); },
      [&](bool& o) { bb_->ReadFile("LOOSE", 4, 0, o); },
      [&](bool& o) { bb_->WriteFile("LOOSE", "ab", 0, o); },
      [&](bool& o) { bb_->BlockReadFile("LOOSE", 1, o); },
      [&](bool& o) { bb_->BlockWriteFile("LOOSE", 1, "cd", o); },
      [&](bool& o) { bb_->DelRec("LINEL", 3, o); },
      [&](bool& o) { bb_->InitFile("LINEL", 0, false, 0, o); },
  };
  for (size_t i = 0; i < members.size(); ++i) {
    // Each member starts with a true flag and must leave it false.
    bool flag = true;
    members[i](flag);
    EXPECT_FALSE(flag) << "member " << i;
  }
  // Inside a leaf the cursor moves without a read, so nothing clears the flag.
  bool untouched = true;
  // Key 10 matches record 1 exactly. KNext to 20 and KPrev back to 10 both stay within the first
  // leaf of five keys, so rec ends at 1.
  bb_->KFind("COMODI", buff, key = hb::BigEndian(10, 4), rec);
  bb_->KNext("COMODI", buff, key, rec, untouched);
  bb_->KPrev("COMODI", buff, key, rec, untouched);
  EXPECT_TRUE(untouched);
  EXPECT_EQ(rec, 1);
}

TEST_F(FacadeTest, KeyMembersUpdateTheCallersVariables) {
  std::string buff = "short";
  std::string key;
  int32_t rec = 99;
  // An empty key positions at the first key, 10, and reports -1 because the match is not exact.
  // The buffer "short" is resized to kCursorLength.
  bb_->KFind("COMODI", buff, key, rec);
  EXPECT_EQ(buff.size(), static_cast<size_t>(host_format::kCursorLength));
  EXPECT_EQ(rec, -1);
  EXPECT_EQ(key, hb::BigEndian(10, 4));
  bb_->KNext("COMODI", buff, key, rec);
  EXPECT_EQ(rec, 2);
  bb_->KLast("COMODI", buff, key, rec);
  EXPECT_EQ(rec, 40);
  // From the last key, 400 at record 40, KPrev steps to 390 at record 39.
  bb_->KPrev("COMODI", buff, key, rec);
  EXPECT_EQ(rec, 39);
  EXPECT_EQ(key, hb::BigEndian(390, 4));
  EXPECT_EQ(bb_->KLength("COMODI"), 4);
}

TEST_F(FacadeTest, PhysicalNameIsCopiedNeverRewritten) {
  std::string name = "LOOSE";
  // Three bytes are read at byte offset 10, which lies inside the 'x' fill.
  EXPECT_EQ(bb_->ReadFile(name, 3, 10), "xxx");
  bb_->WriteFile(name, "HELLO", 100);
  EXPECT_EQ(bb_->BlockReadFile(name, 0).substr(100, 5), "HELLO");
  // Block 2 is read back at byte 1024, so blocks here are 512 bytes and are numbered from 0.
  bb_->BlockWriteFile(name, 2, "BLOCK");
  EXPECT_EQ(bb_->ReadFile(name, 5, 1024), "BLOCK");
  EXPECT_EQ(name, "LOOSE");
  // All the by-name calls share one table entry, stored under the full UNC path.
  ASSERT_EQ(Process().open_files->Count(), 1);
  EXPECT_EQ(Process().open_files->Item(1)->Path, "\\\\host1\\KELDLNK\\D1\\LOOSE");

  // The OpenFile member itself hands the full path back.
  std::string variable = "LOOSE";
  auto file = bb_->OpenFile(variable);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(variable, "\\\\host1\\KELDLNK\\D1\\LOOSE");
  EXPECT_EQ(bb_->ReadFile(file, 2, 100), "HE");
  // Opening LOOSE again by name gives back the same file number, not a second entry.
  EXPECT_EQ(bb_->OpenFile("LOOSE")->vbFileNumber, file->vbFileNumber);

  // A write at the default position lands where the last positioned write through the
  // descriptor started.
  bb_->WriteFile(file, "AB", 300);
  bb_->WriteFile(file, "CD");
  // The second write, with no position, lands at 300 and overwrites "AB" with "CD".
  EXPECT_EQ(bb_->ReadFile(file, 2, 300), "CD");
}

TEST_F(FacadeTest, PhysicalNameThatCannotBeOpenedFailsInTheOperation) {
  // Each member fails in its own way on a name that cannot be opened. ReadFile and CloseFile raise
  // kErrObjectNotSet, and WriteFile raises kErrFileArgument from iwriteFile.
  EXPECT_EQ(ErrorOf([&] { bb_->ReadFile("MISSING", 1, 0); }).number(), kErrObjectNotSet);
  BBError write = ErrorOf([&] { bb_->WriteFile("MISSING", "x", 0); });
  EXPECT_EQ(write.number(), kErrFileArgument);
  EXPECT_EQ(write.source(), "iwriteFile");
  EXPECT_EQ(write.description(), "OpenFile parameter is undefined");
  EXPECT_EQ(ErrorOf([&] { bb_->CloseFile("MISSING"); }).number(), kErrObjectNotSet);
  // A read of LOOSE with the position omitted opens the file first and then raises
  // kErrBadRecordNumber.
  EXPECT_EQ(ErrorOf([&] { bb_->ReadFile("LOOSE", 1); }).number(), kErrBadRecordNumber);
  // OpenFile reports failure by returning null instead of raising.
  EXPECT_EQ(bb_->OpenFile("MISSING"), nullptr);
  EXPECT_EQ(Process().open_files->Count(), 1);  // LOOSE, opened by the failed default read
}

TEST_F(FacadeTest, CloseFileByNameOrObject) {
  auto file = bb_->OpenFile("LOOSE");
  bb_->CloseFile("LOOSE");
  EXPECT_EQ(Process().open_files->Count(), 0);
  auto again = bb_->OpenFile("LOOSE");
  ASSERT_NE(again, nullptr);
  bb_->CloseFile(again);
  EXPECT_EQ(Process().open_files->Count(), 0);
  // A descriptor that has been closed is refused by later reads.
  EXPECT_NE(ErrorOf([&] { bb_->ReadFile(again, 1, 0); }).number(), 0);
}

TEST_F(FacadeTest, ByReferenceHelpers) {
  std::string code = "c";
  std::string data(4, '\0');
  // Pack stores 1000 (0x3E8) in three bytes from offset 1. Bytes 1 to 3 become 00 03 E8, and the
  // code variable is uppercased in place.
  bb_->Pack(code, data, 1000, 3);
  EXPECT_EQ(code, "C");
  EXPECT_EQ(data, std::string("\0\0\x03\xE8", 4));
  std::string signed_code = "j";
  EXPECT_EQ(bb_->Unpack(signed_code, data, 3), 1000);
  EXPECT_EQ(signed_code, "J");
  EXPECT_EQ(bb_->Unpack("b", data, 4), 0xE8);

  std::string text = "AB";
  EXPECT_EQ(bb_->Crm(text), std::string("\x59\xD8", 2));
  // Crm pads the caller's two-character text to three characters with a blank. A three-character
  // input gives a different result.
  EXPECT_EQ(text, "AB ");
  EXPECT_EQ(bb_->Crm("ABC"), std::string("\x59\xE8", 2));
  std::string packed("\x59", 1);
  EXPECT_EQ(bb_->Ucm(packed), "A5K");
  // Ucm pads the caller's one-byte input to two bytes with a NUL.
  EXPECT_EQ(packed, std::string("\x59\0", 2));

  int32_t location = -1;
  bb_->StrPos(location, "ELINEL", "LINE");
  // StrPos counts from 1, so "LINE" in "ELINEL" starts at 2.
  EXPECT_EQ(location, 2);
  EXPECT_EQ(bb_->Trun(std::string("AB \t\0", 5)), "AB");
  EXPECT_EQ(bb_->Trun("AB  ", 0), "AB");
  EXPECT_EQ(bb_->Max(-1, 1), 1);
  EXPECT_EQ(bb_->Min(-1, 1), -1);
  // Split drops empty pieces, so ",a,,b," gives only "a" and "b".
  EXPECT_EQ(bb_->Split(",a,,b,", ","), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(bb_->Split("a b"), (std::vector<std::string>{"a b"}));  // omitted: empty delimiter

  std::string record(4, '\0');
  bb_->PackDate("C", record, 1, DateTime(1968, 1, 2));
  EXPECT_EQ(record.substr(0, 2), std::string("\0\x02", 2));
  EXPECT_EQ(bb_->UnPackDate("C", record, 1), DateTime(1968, 1, 2));
  Variant day, month(0), dayofmonth(0), year(0), date;
  // Stma 12 turns month, day and year into a day number, and 11 turns it back. Day 2 round-trips
  // to 1, 2, 68 and to the date 1968-01-02.
  bb_->Stma(12, day, month = 1, dayofmonth = 2, year = 68);
  EXPECT_EQ(day.ToLong(), 2);
  bb_->Stma(11, day, month, dayofmonth, year, date);
  EXPECT_EQ(date.ToDate(), DateTime(1968, 1, 2));
  // Inputs may be values; outputs still reach the variables passed.
  bb_->Stma(12, day, 12, 5, 26);
  EXPECT_EQ(day.ToLong(), 21524);
  bb_->Stma(11, 2, month, dayofmonth, year, date);
  EXPECT_EQ(month.ToLong(), 1);
  EXPECT_EQ(dayofmonth.ToLong(), 2);
  EXPECT_EQ(year.ToLong(), 68);
  EXPECT_EQ(date.ToDate(), DateTime(1968, 1, 2));
  // Stma 10 replaces the first four characters of the code alphabet, whether its first argument is
  // "0" or false.
  bb_->Stma(10, "0", "-*#+");
  EXPECT_EQ(Process().code_alphabet.substr(0, 4), "-*#+");
  bb_->Stma(10, false, std::string(",,,,"));
  EXPECT_EQ(Process().code_alphabet.substr(0, 4), ",,,,");
  EXPECT_EQ(bb_->Sys(99), 0);
  EXPECT_EQ(bb_->VornSys(), Process().system);
  Process().system->TerminalID = "17";
  // Sys(4) returns TerminalID as a number. Once the system object is reset, Sys(4) raises
  // kErrObjectNotSet.
  EXPECT_EQ(bb_->Sys(4), 17);
  Process().system.reset();
  EXPECT_EQ(testing::RaisedNumber([&] { bb_->Sys(4); }), kErrObjectNotSet);
}

TEST_F(FacadeTest, LocksAndAllocation) {
  // The three lock members return 0 for these arguments, including the negative ones.
  EXPECT_EQ(bb_->PhysicalLock("LINEL", -5, -1), 0);
  EXPECT_EQ(bb_->LogicalLock("LINEL", 3), 0);
  EXPECT_EQ(bb_->ReleaseLock(12), 0);
  int32_t number = 77;
  BBError e = ErrorOf([&] { bb_->GetRec("LINEL", number); });
  EXPECT_EQ(e.number(), kErrDeviceIo);
  EXPECT_EQ(e.source(), "iGetRec");
  // GetRec raises kErrDeviceIo from iGetRec and leaves the caller's number unchanged.
  EXPECT_EQ(number, 77);
  bb_->F();
  bb_->H("anything");
}

TEST_F(FacadeTest, PhysLogicalOpenWritesLastRecordBack) {
  std::string name = "LOOSE";
  int32_t last = 0;
  // With kBlockSize records the caller's last becomes 3, and the name variable is rewritten to the
  // full path.
  auto whole = bb_->PhysLogicalOpen(name, "L", host_format::kBlockSize, last);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(last, 3);
  EXPECT_EQ(name, "\\\\host1\\KELDLNK\\D1\\LOOSE");
  auto omitted = bb_->PhysLogicalOpen("LOOSE", "L", 256);
  ASSERT_NE(omitted, nullptr);
  // 2048 bytes in 256-byte records make eight records, and LastRecord comes out as 7.
  EXPECT_EQ(omitted->LastRecord, 7);
  EXPECT_EQ(bb_->PhysLogicalOpen("LOOSE", "L", 256, 2)->LastRecord, 2);
  // Each PhysLogicalOpen call adds its own entry, so the three calls leave three entries.
  EXPECT_EQ(Process().logical_files->Count(), 3);
}

TEST_F(FacadeTest, RecordMembersRaiseTheEnginesErrors) {
  // LINEL's last record is 3, so asking for record 4 raises kErrIllegalRecord with the file name
  // and record number in the text.
  BBError range = ErrorOf([&] { bb_->LreadFile("LINEL", 4); });
  EXPECT_EQ(range.number(), kErrIllegalRecord);
  EXPECT_EQ(range.source(), "iLreadFile");
  EXPECT_EQ(range.description(), "Illegal Record Number for File: LINEL and Record:  4");
  BBError length = ErrorOf([&] { bb_->LwriteFile("LINEL", 1, "short"); });
  EXPECT_EQ(length.number(), kErrRecordLength);
  // Record 2 was placed as deleted, so deleting it again raises kErrIllegalRecord from DelRec.
  BBError deleted = ErrorOf([&] { bb_->DelRec("LINEL", 2); });
  EXPECT_EQ(deleted.number(), kErrIllegalRecord);
  EXPECT_EQ(deleted.source(), "DelRec");
  bb_->DelRec("LINEL", 1);
  // After record 1 is deleted, its first bytes unpacked as a J value are 0 or less.
  EXPECT_LE(bb_->Unpack("J", bb_->LreadFile("LINEL", 1), 1), 0);
}

TEST_F(FacadeTest, InstancesShareTheTablesAndReleaseThem) {
  auto second = cBusinessBasic::Create();  // replaces the tables
  // The second Create builds new, empty tables, so nothing is open yet.
  EXPECT_EQ(Process().logical_files->Count(), 0);
  bb_->LogicalOpen("LINEL");
  EXPECT_EQ(second->LogicalOpen("LINEL"), bb_->LogicalOpen("LINEL"));
  // Releasing either instance removes the shared tables. Lookups through the other instance then
  // return null instead of raising.
  second.reset();
  EXPECT_EQ(Process().logical_files, nullptr);
  EXPECT_EQ(bb_->LogicalOpen("LINEL"), nullptr);
}

// Without tables (after a teardown, or when the share did not answer at start-up) a logical file
// is not found and a physical file not opened; what needs an open file still fails.
TEST_F(FacadeTest, WithoutTablesNothingIsFound) {
  bb_.reset();
  ASSERT_EQ(Process().open_files, nullptr);
  auto bb = cBusinessBasic::Create();
  EXPECT_NE(bb->LogicalOpen("LINEL"), nullptr);  // the share answers: tables again
  // Pointing mUNCDrive elsewhere makes the next start-up find no share, so it builds no tables.
  Process().system->mUNCDrive = "elsewhere";
  bb.reset();
  bb = cBusinessBasic::Create();  // the share does not answer: no tables
  ASSERT_EQ(Process().logical_files, nullptr);

  EXPECT_EQ(bb->LogicalOpen("LINEL"), nullptr);
  EXPECT_EQ(bb->OpenFile("LOOSE"), nullptr);
  int32_t last = 0;
  EXPECT_EQ(bb->PhysLogicalOpen("LOOSE", "L", 16, last), nullptr);
  struct Case {
    const char* name;
    std::function<void()> call;
    int32_t number;
    const char* source;
  };
  std::string buff, key;
  int32_t rec = 0;
  const Case cases[] = {
      {"LreadFile", [&] { bb->LreadFile("LINEL", 1); }, -10, "LogicalOpen"},
      {"KCount", [&] { bb->KCount(":D1:COMODI"); }, -10, "LogicalOpen"},
      {"KFind", [&] { bb->KFind("COMODI", buff, key, rec); }, -10, "LogicalOpen"},
      {"ReadFile", [&] { bb->ReadFile("LOOSE", 1, 0); }, kErrObjectNotSet, kRuntimeSource},
      {"WriteFile", [&] { bb->WriteFile("LOOSE", "x", 0); }, -10, "iwriteFile"},
      {"CloseFile", [&] { bb->CloseFile("LOOSE"); }, kErrObjectNotSet, kRuntimeSource},
  };
  for (const Case& c : cases) {
    BBError e = ErrorOf(c.call);
    EXPECT_EQ(e.number(), c.number) << c.name;
    EXPECT_EQ(e.source(), c.source) << c.name;
  }
  // Even without tables, a lookup fails with the same "File not Found" text that an unknown name
  // gives.
  EXPECT_EQ(ErrorOf(cases[0].call).description(), "File not Found: \"LINEL\"");
}

}  // namespace
}  // namespace brimvale
