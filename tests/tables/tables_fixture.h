#ifndef BRIMVALE_TESTS_TABLES_TABLES_FIXTURE_H_
#define BRIMVALE_TESTS_TABLES_TABLES_FIXTURE_H_

// The lines host (LINEL, ELINEL, COMODI in D1:FILE12) with a customer file beside it: CUSTL, its
// index CUSTK and an index of text keys CODES in D1:CUST12 (its data file CUSTDB), all in the
// links file.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hostbuilder/customer_file.h"
#include "hostbuilder/index_builder.h"
#include "lines/lines_fixture.h"
#include "state/process_state.h"

namespace brimvale::testing {

class TablesTest : public LinesTest {
 public:
  explicit TablesTest(Shares where = Shares::kInMemory) : LinesTest(where) {}

  void SetUp() override {
    LinesTest::SetUp();
    host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"},
                           {":D1:ELINEL", "D1:FILE12"},
                           {":D1:COMODI", "D1:FILE12"},
                           {":D1:CUSTL", "D1:CUST12"},
                           {":D1:CUSTK", "D1:CUST12"},
                           {":D1:CODES", "D1:CUST12"}});
  }

  // Writes lines 12 (record 1), 2000 (record 2, live but not a line), 5 (record 4) with record 3
  // deleted, and customers_ as CUSTL records with records 5 and 11 deleted; CUSTK with
  // leaf_fill slots per block. Starts the data layer, which loads the links.
  void WriteTablesHost(int32_t customers = 40, int32_t leaf_fill = 4) {
    std::string five = LineRecord(5);
    five[27] = 'C';
    WriteHost({{1, LineRecord(12)}, {2, LineRecord(2000)}, {4, five}}, {3},
              {ComodiKey(12, 'A'), ComodiKey(5, 'C')});
    customers_ = hostbuilder::SampleCustomers(customers);
    auto& data = host().DataFile("D1:CUST12");
    custk_depth_ = hostbuilder::PlaceCustomerFiles(data, 1, customers_, {5, 11}, leaf_fill);
    // An index of text keys, some of which read as hexadecimal too.
    // DELT is the start of the name of the customer in record 4.
    std::vector<hostbuilder::IndexEntry> codes;
    for (const auto& [code, record] : std::vector<std::pair<const char*, int32_t>>{
             {"AB", 1}, {"ABC", 2}, {"CAFE", 3}, {"DELT", 4}, {"ZZ", 4}}) {
      std::string key(code);
      key.resize(4, '\0');
      codes.push_back({key, record});
    }
    hostbuilder::IndexOptions options;
    options.key_length = 4;
    hostbuilder::PlaceIndex(data, "CODES", 200, hostbuilder::BuildIndex(codes, options));
    data.Write();
  }

  // The record number each customer was written at.
  static int32_t CustomerRecordNumber(size_t index) {
    int32_t record = static_cast<int32_t>(index) + 1;
    if (record >= 5) ++record;
    if (record >= 11) ++record;
    return record;
  }

  std::vector<hostbuilder::Customer> customers_;
  int32_t custk_depth_ = 0;
};

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_TABLES_TABLES_FIXTURE_H_
