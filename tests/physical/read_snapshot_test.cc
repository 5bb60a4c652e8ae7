#include "physical/read_snapshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/host_formats.h"
#include "keyed/keyed_fixture.h"
#include "keyed/record_access.h"
#include "platform/file_errors.h"
#include "platform/platform_wrapper.h"
#include "platform/testing/fault_injection_platform.h"

namespace brimvale {
namespace {

constexpr int32_t kRecordLength = 100;
constexpr int32_t kRecords = 2000;

// Forwards to another platform; every read of a file it opened that touches the locked byte range
// fails as a range that another program locked on the host does (70), and its files may keep
// their identity to themselves, as a backend that cannot tell one does.
class LockingPlatform : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;

  void Lock(uint64_t from, uint64_t to) {
    locked_from_ = from;
    locked_to_ = to;
  }
  void Unlock() { Lock(0, 0); }
  bool tell_identity = true;

  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override {
    return std::make_unique<File>(*this, PlatformWrapper::Open(path, mode), path);
  }

 private:
  class File : public RandomAccessFile {
   public:
    File(LockingPlatform& platform, std::unique_ptr<RandomAccessFile> target, std::string path)
        : platform_(platform), target_(std::move(target)), path_(std::move(path)) {}

    size_t ReadAt(uint64_t offset, size_t n, char* buf) override {
      if (offset < platform_.locked_to_ && platform_.locked_from_ < offset + n) {
        RaiseFileError(kErrPermissionDenied, "Read", path_);
      }
      return target_->ReadAt(offset, n, buf);
    }
    void WriteAt(uint64_t offset, const char* data, size_t n) override {
      target_->WriteAt(offset, data, n);
    }
    uint64_t Size() override { return target_->Size(); }
    std::optional<OpenStatus> StatusAtOpen() override { return target_->StatusAtOpen(); }
    std::optional<FileIdentity> Identity() override {
      return platform_.tell_identity ? target_->Identity() : std::nullopt;
    }

   private:
    LockingPlatform& platform_;
    std::unique_ptr<RandomAccessFile> target_;
    std::string path_;
  };

  uint64_t locked_from_ = 0;
  uint64_t locked_to_ = 0;
};

// Two direct files in one data file (as LINEL and ELINEL lie), every record distinct, read through
// a platform that records each share read and can lock a byte range. On disk: a test shrinks the
// data file in place under an open snapshot, another reaches it through a link.
class ReadSnapshotTest : public testing::KeyedTest {
 protected:
  ReadSnapshotTest() : KeyedTest(testing::Shares::kOnDisk) {}

  void SetUp() override {
    KeyedTest::SetUp();
    const int32_t blocks = kRecords * kRecordLength / host_format::kBlockSize + 2;
    Data().AddLogical({"MAIN", 'L', 1, kRecordLength, kRecords, 0});
    Data().AddLogical({"EXT", 'L', 1 + blocks, kRecordLength, kRecords, 0});
    for (int32_t r = 1; r <= kRecords; ++r) {
      Data().PutRecord("MAIN", r, RecordBytes('M', r));
      Data().PutRecord("EXT", r, RecordBytes('E', r));
    }
    Process().platform = &locking_;
    main_ = Open("MAIN");
    ext_ = Open("EXT");
  }

  void TearDown() override {
    ResetProcess();  // the files were opened through the recorder
    KeyedTest::TearDown();
  }

  static std::string RecordBytes(char kind, int32_t record) {
    std::string bytes = kind + std::to_string(record);
    bytes.resize(kRecordLength, static_cast<char>('a' + record % 26));
    return bytes;
  }

  // Share reads made by call.
  int64_t ReadsOf(const std::function<void()>& call) {
    const size_t before = recorder_.records().size();
    call();
    int64_t reads = 0;
    for (size_t i = before; i < recorder_.records().size(); ++i) {
      reads += recorder_.records()[i].call == IoCall::kRead;
    }
    return reads;
  }

  static std::string Read(const std::shared_ptr<cLogicalFile>& file, int32_t record) {
    bool orb = true;
    return LreadFile(file, record, orb);
  }

  std::filesystem::path DataPath() { return host().LocalPath(Data().data_share_path()); }

  // Where MAIN's record lies in the data file.
  static uint64_t MainOffset(int32_t record) {
    return host_format::kBlockSize + static_cast<uint64_t>(record) * kRecordLength;
  }

  FaultInjectionPlatform recorder_{platform_};
  LockingPlatform locking_{recorder_};
  std::shared_ptr<cLogicalFile> main_;
  std::shared_ptr<cLogicalFile> ext_;
};

TEST_F(ReadSnapshotTest, OutsideASnapshotEveryReadReachesTheShare) {
  EXPECT_FALSE(ReadSnapshot::Active());
  EXPECT_EQ(ReadsOf([&] {
              for (int32_t r = 1; r <= 50; ++r) EXPECT_EQ(Read(main_, r), RecordBytes('M', r));
              for (int i = 0; i < 5; ++i) EXPECT_EQ(Read(main_, 7), RecordBytes('M', 7));
            }),
            55);
  { const ReadSnapshot snapshot; }
  // An ended snapshot keeps nothing.
  EXPECT_EQ(ReadsOf([&] { Read(main_, 7); }), 1);
}

TEST_F(ReadSnapshotTest, ASecondReadOfABlockIsServedWithoutAShareRead) {
  const ReadSnapshot snapshot;
  bool orb = true;
  std::string first;
  EXPECT_EQ(ReadsOf([&] { first = iBlockReadFile(main_->OpenFile, 3, orb); }), 1);
  std::string again;
  EXPECT_EQ(ReadsOf([&] { again = iBlockReadFile(main_->OpenFile, 3, orb); }), 0);
  EXPECT_EQ(again, first);
  // Part of a block held is held too; the next block is not.
  EXPECT_EQ(ReadsOf([&] {
              EXPECT_EQ(iReadFile(main_->OpenFile, 10, 3 * host_format::kBlockSize + 100, orb),
                        first.substr(100, 10));
            }),
            0);
  EXPECT_EQ(ReadsOf([&] { iBlockReadFile(main_->OpenFile, 9, orb); }), 1);
  EXPECT_FALSE(orb);
}

TEST_F(ReadSnapshotTest, InterleavedWalksInOneFileAreReadAhead) {
  const ReadSnapshot snapshot;
  const int64_t reads = ReadsOf([&] {
    for (int32_t r = 1; r <= kRecords; ++r) {
      ASSERT_EQ(Read(main_, r), RecordBytes('M', r)) << r;
      // The extension is read for most records only, as the line test reads it.
      if (r % 7 != 3) {
        ASSERT_EQ(Read(ext_, r), RecordBytes('E', r)) << r;
      }
    }
  });
  // 2 x 200 kB in windows of 16 kB and up, instead of 3,700 reads.
  EXPECT_LE(reads, 20);
}

TEST_F(ReadSnapshotTest, AWriteInASnapshotIsSeenByLaterReads) {
  const ReadSnapshot snapshot;
  for (int32_t r = 1; r <= 40; ++r) Read(main_, r);  // held, read ahead
  const std::string changed = RecordBytes('W', 5);
  bool orb = true;
  LwriteFile(main_, 5, changed, orb);
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(Read(main_, 5), changed); }), 0);
  // The bytes around it are what they were, and the share has the write.
  EXPECT_EQ(Read(main_, 4), RecordBytes('M', 4));
  EXPECT_EQ(Read(main_, 6), RecordBytes('M', 6));
  EXPECT_EQ(DataBytes().substr(5 * kRecordLength + host_format::kBlockSize, kRecordLength),
            changed);

  // A write that fails leaves its bytes unknown: they are read from the share again.
  recorder_.Arm(recorder_.calls(), Fault::kFail);
  EXPECT_EQ(testing::ErrorOf([&] { LwriteFile(main_, 6, RecordBytes('X', 6), orb); }).number(),
            kErrDeviceIo);
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(Read(main_, 6), RecordBytes('M', 6)); }), 1);
}

TEST_F(ReadSnapshotTest, WhatTheSnapshotDoesNotHoldComesFromTheShare) {
  // Without a snapshot: a record past the end of a shrunk file reads as blanks, one of a file
  // gone raises 53.
  const std::string blanks(kRecordLength, ' ');
  std::string alone_past_end;
  int alone_gone = 0;
  const auto shrink = [&] {
    std::filesystem::resize_file(DataPath(), host_format::kBlockSize + 50 * kRecordLength);
  };
  {
    Read(main_, 1);
    shrink();
    alone_past_end = Read(main_, 60);
    recorder_.Arm(recorder_.calls(), Fault::kVanish);
    alone_gone = ErrorNumber([&] { Read(main_, 70); });
  }
  EXPECT_EQ(alone_past_end, blanks);
  EXPECT_EQ(alone_gone, 53);

  // The same with a snapshot holding records 1 and 2 only, after a fresh copy of the file.
  ResetProcess();
  Process().platform = &locking_;
  recorder_.Reset();
  UseSystem("host1", "D1");
  Process().open_files = std::make_shared<cOpenFiles>();
  main_ = Open("MAIN");
  const ReadSnapshot snapshot;
  Read(main_, 1);
  Read(main_, 20);
  shrink();
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(Read(main_, 1), RecordBytes('M', 1)); }), 0);
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(Read(main_, 60), alone_past_end); }), 1);
  recorder_.Arm(recorder_.calls(), Fault::kVanish);
  EXPECT_EQ(ErrorNumber([&] { Read(main_, 70); }), alone_gone);
}

TEST_F(ReadSnapshotTest, MemoryIsBounded) {
  const ReadSnapshot snapshot(64 * 1024);
  for (int32_t r = 1; r <= kRecords; ++r) ASSERT_EQ(Read(main_, r), RecordBytes('M', r));
  // 200 kB went through a 64 kB snapshot: the first records were dropped and are read again,
  // the last ones are still held.
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(Read(main_, 1), RecordBytes('M', 1)); }), 1);
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(Read(main_, kRecords), RecordBytes('M', kRecords)); }), 0);
}

TEST_F(ReadSnapshotTest, SnapshotsNestAndTheOutermostEndsThem) {
  {
    const ReadSnapshot outer;
    Read(main_, 9);
    {
      const ReadSnapshot inner;
      EXPECT_EQ(ReadsOf([&] { Read(main_, 9); }), 0);
    }
    EXPECT_TRUE(ReadSnapshot::Active());
    EXPECT_EQ(ReadsOf([&] { Read(main_, 9); }), 0);
  }
  EXPECT_FALSE(ReadSnapshot::Active());
  EXPECT_EQ(ReadsOf([&] { Read(main_, 9); }), 1);
}

TEST_F(ReadSnapshotTest, AFileOpenedAgainIsReadAgain) {
  const ReadSnapshot snapshot;
  Read(main_, 9);
  const std::string path = main_->OpenFile->Path;
  iCloseFile(path);
  std::string name = path;
  main_->OpenFile = iOpenFile(name);
  ASSERT_NE(main_->OpenFile, nullptr);
  EXPECT_EQ(ReadsOf([&] { Read(main_, 9); }), 1);
}

// A read ahead that fails somewhere in its window (a record locked by another program) is not
// the error of the record asked for: under a snapshot every record reads as it does without one,
// the locked one raises its own error, and the share is asked no more often.
TEST_F(ReadSnapshotTest, AFailingWindowFailsOnlyTheRecordThatHoldsTheError) {
  // Each record's bytes, or the error it raised.
  const auto walk = [&](int32_t last) {
    std::vector<std::string> outcomes;
    for (int32_t r = 1; r <= last; ++r) {
      try {
        outcomes.push_back(Read(main_, r));
      } catch (const BBError& e) {
        outcomes.push_back("error " + std::to_string(e.number()) + " " + e.source() + ": " +
                           e.description());
      }
    }
    return outcomes;
  };
  // In the walk's first window, and in a later, larger one.
  for (const int32_t locked : {20, 700}) {
    SCOPED_TRACE(locked);
    const int32_t last = locked + 200;
    locking_.Lock(MainOffset(locked) + 10, MainOffset(locked) + 11);
    std::vector<std::string> alone;
    const int64_t reads_alone = ReadsOf([&] { alone = walk(last); });
    ASSERT_EQ(alone[static_cast<size_t>(locked - 2)], RecordBytes('M', locked - 1));
    ASSERT_EQ(alone[static_cast<size_t>(locked - 1)],
              "error 70 Read: Permission denied: " + main_->OpenFile->Path);
    ASSERT_EQ(alone[static_cast<size_t>(locked)], RecordBytes('M', locked + 1));

    const ReadSnapshot snapshot;
    std::vector<std::string> under;
    const int64_t reads_under = ReadsOf([&] { under = walk(last); });
    EXPECT_EQ(under, alone);
    EXPECT_LE(reads_under, reads_alone + 1) << "at most the one window that failed";
    // Nothing of the failed window was kept: once the range is free, the record reads.
    locking_.Unlock();
    EXPECT_EQ(Read(main_, locked), RecordBytes('M', locked));
  }
}

// One file opened under two spellings (the server by another name, a link to its folder):
// where the platform tells the files' identity, what one open read serves the other; where it
// cannot, each open reads for itself. Either way a write through one is what the other reads.
TEST_F(ReadSnapshotTest, OneFileUnderTwoSpellingsNeverServesStaleBytes) {
  const std::string path = main_->OpenFile->Path;
#ifdef _WIN32
  // Links need a privilege here: the second spelling is the file's local path.
  const std::string other_path = DataPath().string();
#else
  std::filesystem::create_directory_symlink(share_root_ / "host1", share_root_ / "alias");
  const std::string other_path = "\\\\alias" + path.substr(path.find('\\', 2));
#endif
  iCloseFile(path);
  for (const bool identity : {true, false}) {
    SCOPED_TRACE(identity);
    locking_.tell_identity = identity;
    std::string name = path;
    std::string other_name = other_path;
    const std::shared_ptr<cOpenFile> one = iOpenFile(name);
    const std::shared_ptr<cOpenFile> other = iOpenFile(other_name);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(one->serial, other->serial);
    const auto read = [](const std::shared_ptr<cOpenFile>& file, int32_t record) {
      bool orb = true;
      return iReadFile(file, kRecordLength, static_cast<int32_t>(MainOffset(record)), orb);
    };
    const auto write = [](const std::shared_ptr<cOpenFile>& file, int32_t record,
                          const std::string& bytes) {
      bool orb = true;
      iWriteFile(file, bytes, static_cast<int32_t>(MainOffset(record)), orb);
    };
    const ReadSnapshot snapshot;
    for (int32_t r = 1; r <= 40; ++r) read(one, r);
    EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(read(other, 7), read(one, 7)); }), identity ? 0 : 1);

    const std::string through_other = RecordBytes(identity ? 'O' : 'o', 5);
    write(other, 5, through_other);
    EXPECT_EQ(read(one, 5), through_other);
    const std::string through_one = RecordBytes(identity ? 'N' : 'n', 7);
    write(one, 7, through_one);
    EXPECT_EQ(read(other, 7), through_one);
    iCloseFile(path);
    iCloseFile(other_path);
  }
}

}  // namespace
}  // namespace brimvale
