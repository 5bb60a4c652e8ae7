// Random sequences of InitFile, LwriteFile, DelRec, GetRec and reads on a direct file, checked
// after every step against a plain model of the file: its header (marker, free-list head, highest
// used record, active count), its records, and the bytes around it, which no operation may touch.
// A re-open in the middle of a sequence must read what the model holds.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/host_formats.h"
#include "keyed/record_access.h"
#include "keyed_fixture.h"

namespace brimvale::testing {
namespace {

using hostbuilder::BigEndian;

constexpr int32_t kPosition = 2;  // the file starts at block 2 of its data file
constexpr int32_t kLastRecord = 24;
constexpr char kGuard = '\x5A';  // bytes before and after the file

// What the file should hold: the header fields and every record, as the operations leave them.
struct DirectFileModel {
  int32_t record_length = 0;
  int32_t head = -1;
  int32_t highest = 0;
  int32_t active = 0;
  std::vector<std::string> records;  // index 0 unused

  void Init() {
    head = -1;
    highest = 0;
    active = 0;
    records.assign(kLastRecord + 1, std::string(record_length, '\0'));
  }

  static int32_t Marker(const std::string& record) {
    return static_cast<int16_t>((static_cast<uint8_t>(record[0]) << 8) |
                                static_cast<uint8_t>(record[1]));
  }

  // The logical file's bytes from record zero on: the 512-byte header block, overlaid by the
  // records (which cover its tail when they are shorter than a block).
  size_t Size() const {
    return std::max<size_t>(host_format::kBlockSize,
                            static_cast<size_t>(kLastRecord + 1) * record_length);
  }

  std::string Image() const {
    std::string image(Size(), '\0');
    image.replace(0, 16,
                  BigEndian(-2, 2) + BigEndian(head, 4) + BigEndian(highest, 4) +
                      BigEndian(active, 4) + std::string(2, '\0'));
    for (int32_t n = 1; n <= kLastRecord; ++n) {
      image.replace(static_cast<size_t>(n) * record_length, record_length, records[n]);
    }
    return image;
  }
};

class DirectFileModelTest : public KeyedTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    KeyedTest::SetUp();
    model_.record_length = GetParam();
    Data().AddLogical({"MODEL", 'L', kPosition, model_.record_length, kLastRecord});
    // Guard bytes before the file and after its last record.
    Data().Place(0, std::string(kPosition * host_format::kBlockSize, kGuard));
    Data().Place(kPosition * host_format::kBlockSize + model_.Size(), std::string(700, kGuard));
    file_ = Open("MODEL");
  }

  std::string ExpectedDataFile() const {
    return std::string(kPosition * host_format::kBlockSize, kGuard) + model_.Image() +
           std::string(700, kGuard);
  }

  // A record of the file's length with a chosen in-use marker and random payload.
  std::string RandomRecord(std::mt19937& random, int32_t length) {
    static const int32_t kMarkers[] = {-2, -1, 0, 1, 2, 300};
    std::string record(static_cast<size_t>(std::max(length, 0)), '\0');
    for (char& c : record) c = static_cast<char>(random() & 0xFF);
    if (record.size() >= 2) {
      record.replace(0, 2, BigEndian(kMarkers[random() % std::size(kMarkers)], 2));
    }
    return record;
  }

  // A record number mostly in range, sometimes just outside it.
  static int32_t RandomNumber(std::mt19937& random) {
    return static_cast<int32_t>(random() % (kLastRecord + 3)) - 1;  // -1 .. LastRecord + 1
  }

  // Closes the data file and opens the logical file afresh, as another program would see it.
  // (Open() would write the builder's bytes again.)
  void Reopen() {
    std::string path = file_->OpenFile->Path;
    iCloseFile(path);
    auto reopened = std::make_shared<cLogicalFile>(*file_);
    reopened->OpenFile = iOpenFile(path);
    ASSERT_NE(reopened->OpenFile, nullptr);
    file_ = reopened;
  }

  // Names the first byte that differs instead of printing two whole files.
  void CheckAgainstModel(const std::string& step) {
    const std::string actual = DataBytes();
    const std::string expected = ExpectedDataFile();
    if (actual != expected) {
      size_t at = 0;
      while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
      FAIL() << "after " << step << ": data file differs from the model at byte " << at
             << " (file offset " << at - kPosition * host_format::kBlockSize
             << " from record zero; lengths " << actual.size() << " and " << expected.size() << ")";
    }
    EXPECT_EQ(file_->ActiveCount(), model_.active) << step;
    EXPECT_EQ(file_->HighUsedRecord(), model_.highest) << step;
  }

  DirectFileModel model_;
  std::shared_ptr<cLogicalFile> file_;
};

TEST_P(DirectFileModelTest, RandomOperationsKeepFileAndModelInStep) {
  bool orb = true;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    InitFile(file_, 0, false, 0, orb);
    model_.Init();
    CheckAgainstModel("InitFile, seed " + std::to_string(seed));

    for (int step = 0; step < 150; ++step) {
      const int32_t n = RandomNumber(random);
      const bool in_range = n >= 1 && n <= kLastRecord;
      const std::string where = " " + std::to_string(n) + ", seed " + std::to_string(seed) +
                                ", step " + std::to_string(step);
      switch (random() % 10) {
        case 0:
        case 1:
        case 2:
        case 3: {  // LwriteFile, now and then with a record of the wrong length
          int32_t length = model_.record_length;
          if (random() % 8 == 0) length += (random() % 2) ? 1 : -1;
          const std::string record = RandomRecord(random, length);
          if (!in_range) {
            EXPECT_EQ(ErrorOf([&] { LwriteFile(file_, n, record, orb); }).number(),
                      kErrIllegalRecord)
                << where;
          } else if (length != model_.record_length) {
            EXPECT_EQ(ErrorOf([&] { LwriteFile(file_, n, record, orb); }).number(),
                      kErrRecordLength)
                << where;
          } else {
            LwriteFile(file_, n, record, orb);
            model_.records[n] = record;
          }
          CheckAgainstModel("LwriteFile" + where);
          break;
        }
        case 4:
        case 5:
        case 6: {  // DelRec
          if (!in_range) {
            BBError e = ErrorOf([&] { DelRec(file_, n, orb); });
            EXPECT_EQ(e.number(), kErrIllegalRecord) << where;
            EXPECT_EQ(e.source(), "iLreadFile") << where;
          } else if (DirectFileModel::Marker(model_.records[n]) <= 0) {
            BBError e = ErrorOf([&] { DelRec(file_, n, orb); });
            EXPECT_EQ(e.number(), kErrIllegalRecord) << where;
            EXPECT_EQ(e.source(), "DelRec") << where;
          } else {
            DelRec(file_, n, orb);
            std::string freed(model_.record_length, '\0');
            freed.replace(2, 4, BigEndian(model_.head, 4));
            model_.records[n] = freed;
            model_.head = n;
            model_.active = std::max(0, model_.active - 1);
          }
          CheckAgainstModel("DelRec" + where);
          break;
        }
        case 7:  // reads agree with the model, in range or not
          if (in_range) {
            EXPECT_EQ(LreadFile(file_, n, orb), model_.records[n]) << where;
          } else {
            EXPECT_EQ(ErrorOf([&] { LreadFile(file_, n, orb); }).number(), kErrIllegalRecord)
                << where;
          }
          break;
        case 8: {  // GetRec is refused and changes nothing
          int32_t number = 77;
          EXPECT_EQ(ErrorOf([&] { GetRec(file_, number, orb); }).number(), kErrDeviceIo) << where;
          EXPECT_EQ(number, 77);
          CheckAgainstModel("GetRec" + where);
          break;
        }
        default:  // a re-open reads the same records and counts
          Reopen();
          for (int32_t r = 1; r <= kLastRecord; ++r) {
            ASSERT_EQ(LreadFile(file_, r, orb), model_.records[r]) << "record " << r << where;
          }
          CheckAgainstModel("re-open" + where);
          break;
      }
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Records shorter than the header block (they overlay its tail) and longer than it.
INSTANTIATE_TEST_SUITE_P(RecordLengths, DirectFileModelTest, ::testing::Values(40, 600),
                         [](const auto& info) { return "Length" + std::to_string(info.param); });

}  // namespace
}  // namespace brimvale::testing
