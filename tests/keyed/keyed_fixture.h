#ifndef BRIMVALE_TESTS_KEYED_KEYED_FIXTURE_H_
#define BRIMVALE_TESTS_KEYED_KEYED_FIXTURE_H_

// A share tree with one data file (D1:KEYS12 -> KEYSDB) whose logical files the tests open as
// cLogicalFile objects of their own, without the links file.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hostbuilder/direct_file_builder.h"
#include "hostbuilder/index_builder.h"
#include "logical/c_logical_file.h"
#include "physical/c_open_files.h"
#include "physical/global_connectivity.h"
#include "platform/error.h"
#include "state/process_state.h"
#include "support/share_fixture.h"

namespace brimvale::testing {

class KeyedTest : public ShareTest {
 protected:
  explicit KeyedTest(Shares where = Shares::kInMemory) : ShareTest(where) {}

  void SetUp() override {
    ShareTest::SetUp();
    UseSystem("host1", "D1");
    Process().open_files = std::make_shared<cOpenFiles>();
  }

  hostbuilder::DataFileBuilder& Data() { return host().DataFile("D1:KEYS12"); }

  // Writes the data file and opens the logical file as its directory entry describes it.
  std::shared_ptr<cLogicalFile> Open(const std::string& name) {
    Data().Write();
    const hostbuilder::LogicalFileEntry& entry = Data().Entry(name);
    std::string path = Data().data_share_path();
    auto file = std::make_shared<cLogicalFile>();
    file->FileName = name;
    file->FileType = std::string(1, entry.type);
    file->OpenFile = iOpenFile(path);
    EXPECT_NE(file->OpenFile, nullptr);
    file->Position = entry.position;
    file->RecordLength = entry.record_length;
    file->LastRecord = entry.last_record;
    return file;
  }

  // The data file's bytes as they are on the share now.
  std::string DataBytes() { return host().ReadFile("KELDLNK", "D1\\KEYSDB"); }

  // Overwrites bytes of the open data file at a byte offset.
  static void Patch(const std::shared_ptr<cLogicalFile>& file, int32_t offset,
                    const std::string& bytes) {
    bool orb = true;
    iWriteFile(file->OpenFile, bytes, offset, orb);
  }
};

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_KEYED_KEYED_FIXTURE_H_
