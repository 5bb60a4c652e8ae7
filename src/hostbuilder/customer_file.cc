#include "hostbuilder/customer_file.h"

#include <algorithm>

#include "codec/dates.h"
#include "codec/field_codec.h"
#include "codec/text_helpers.h"
#include "hostbuilder/direct_file_builder.h"
#include "hostbuilder/index_builder.h"
#include "state/process_state.h"

namespace brimvale::hostbuilder {

std::vector<Customer> SampleCustomers(int32_t n) {
  static const char* const kNames[] = {"ACME TOOLS",     "BOLT & NUT CO",   "CAF\xC9 SUPPLY",
                                       "DELTA HARDWARE", "EAST SIDE PARTS", "FERRO METALS"};
  static const char* const kCities[] = {"SPRINGFIELD", "RIVERTON", "OAKDALE", "LAKEVIEW"};
  std::vector<Customer> customers;
  for (int32_t i = 0; i < n; ++i) {
    Customer c;
    c.number = 1001 + 2 * i;
    c.name = std::string(kNames[i % 6]) + (i < 6 ? "" : " " + std::to_string(i));
    c.city = kCities[i % 4];
    c.opened = DateTime(2001 + i % 20, 1 + i % 12, 1 + i % 28);
    c.balance = (i % 3 == 2 ? -1 : 1) * (12345 + 1111 * int64_t{i});
    c.taxable = i % 2 == 0;
    c.last_order = DateTime(2026, 1 + (i * 5) % 12, 1 + (i * 7) % 28);
    customers.push_back(c);
  }
  return customers;
}

std::string CustomerRecord(const Customer& c) {
  std::string record(kCustomerRecordLength, '\0');
  Pack("J", record, 1, 1);
  Pack("L", record, c.number, 3);
  std::string name = c.name;
  name.resize(30, ' ');
  record.replace(6, 30, name);
  std::string city = c.city;
  city.resize(12, ' ');
  record.replace(36, 8, Crm(city, kDefaultCodeAlphabet));
  PackDate("J", record, 45, c.opened);
  Pack("L", record, static_cast<int32_t>(c.balance), 47);
  record[50] = c.taxable ? 'Y' : 'N';
  PackDate("D", record, 52, c.last_order);
  return record;
}

int32_t PlaceCustomerFiles(DataFileBuilder& data_file, int32_t custl_block,
                           const std::vector<Customer>& customers,
                           const std::vector<int32_t>& deleted, int32_t leaf_fill) {
  DirectFileContents contents;
  contents.record_length = kCustomerRecordLength;
  contents.deleted = deleted;
  std::vector<IndexEntry> keys;
  int32_t record = 0;
  for (const Customer& customer : customers) {
    ++record;
    while (std::find(deleted.begin(), deleted.end(), record) != deleted.end()) ++record;
    contents.records[record] = CustomerRecord(customer);
    std::string key(4, '\0');
    Pack("L", key, customer.number, 1);
    keys.push_back({key, record});
  }
  contents.last_record = record;
  for (int32_t number : deleted) contents.last_record = std::max(contents.last_record, number);
  PlaceDirectFile(data_file, "CUSTL", custl_block, contents);
  std::sort(keys.begin(), keys.end(),
            [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
  IndexOptions options;
  options.key_length = 4;
  options.leaf_fill = leaf_fill;
  const IndexImage image = BuildIndex(keys, options);
  // The index follows the records, block-aligned.
  const int32_t custl_blocks = (contents.last_record + 1) * kCustomerRecordLength / 512 + 1;
  PlaceIndex(data_file, "CUSTK", custl_block + custl_blocks, image);
  return image.depth;
}

}  // namespace brimvale::hostbuilder
