// Lists the live lines of the LINE master file: number, short name, name and record number.
//
// Configuration as for the connection test: qVXCatalog.ini in the directory named by TEMP, and
// BRIMVALE_SHARE_ROOT naming the directory that holds the shares.

#include <cstdint>
#include <iostream>
#include <string>

#include "bb/c_business_basic.h"

int main() {
  try {
    brimvale::InitializeVBB();
    std::shared_ptr<brimvale::cBusinessBasic> bb = brimvale::cBusinessBasic::Create();
    std::shared_ptr<brimvale::cLogicalFile> linel = bb->LogicalOpen("LINEL");
    if (!linel) {
      std::cerr << "LINEL not found\n";
      return 1;
    }
    for (int32_t i = 1; i <= linel->LastRecord; ++i) {
      std::string record = bb->LreadFile("LINEL", i);
      if (bb->Unpack("J", record, 1) <= 0) continue;  // deleted or never used
      const int32_t line = bb->Unpack("C", record, 3);
      if (line >= 1000) continue;
      std::cout << line << '\t' << bb->Ucm(record.substr(4, 2)) << '\t'
                << bb->Ucm(record.substr(6, 20)) << '\t' << i << '\n';
    }
  } catch (const brimvale::BBError& e) {
    std::cerr << "error " << e.number() << " in " << e.source() << ": " << e.description() << '\n';
    return 2;
  }
  return 0;
}
