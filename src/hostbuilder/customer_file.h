#ifndef BRIMVALE_HOSTBUILDER_CUSTOMER_FILE_H_
#define BRIMVALE_HOSTBUILDER_CUSTOMER_FILE_H_

// A customer master file with known fields, for the record layouts' tests and the demo host:
// CUSTL, a direct file of 64-byte records, and CUSTK, an index of 4-byte keys (the customer
// number as "L") pointing into it. The layout that reads it is kCustomerLayout.

#include <cstdint>
#include <string>
#include <vector>

#include "codec/date_time.h"
#include "hostbuilder/host_builder.h"

namespace brimvale::hostbuilder {

struct Customer {
  int32_t number = 0;
  std::string name;      // up to 30 characters, Windows-1252
  std::string city;      // up to 12 characters of the code alphabet
  DateTime opened;       // stored as a day number
  int64_t balance = 0;   // hundredths
  bool taxable = false;  // "Y" or "N"
  DateTime last_order;   // stored as MMDDYY
};

inline constexpr int32_t kCustomerRecordLength = 64;

// The layout file of CUSTL (the text of examples/layouts/CUSTL.layout).
inline constexpr const char* kCustomerLayout =
    "# The customer master file\n"
    "file CUSTL\n"
    "index CUSTK\n"
    "field NUMBER      3  integer L  key\n"
    "field NAME        7  text 30 trim\n"
    "field CITY       37  packed 12\n"
    "field OPENED     45  date J\n"
    "field BALANCE    47  money L 2\n"
    "field TAXABLE    51  flag\n"
    "field LAST_ORDER 52  date D\n";

// n customers, numbered 1001, 1003, 1005, ... with names, cities, dates and balances that vary.
std::vector<Customer> SampleCustomers(int32_t n);

// The record of a customer (in-use marker 1).
std::string CustomerRecord(const Customer& customer);

// Places CUSTL at block custl_block of data_file, with the customers as records 1, 2, ... except
// the record numbers in deleted (left deleted, their customers skipped), and CUSTK after it,
// whose blocks hold leaf_fill slots (0: as many as fit). Returns CUSTK's depth.
int32_t PlaceCustomerFiles(DataFileBuilder& data_file, int32_t custl_block,
                           const std::vector<Customer>& customers,
                           const std::vector<int32_t>& deleted = {}, int32_t leaf_fill = 0);

}  // namespace brimvale::hostbuilder

#endif  // BRIMVALE_HOSTBUILDER_CUSTOMER_FILE_H_
