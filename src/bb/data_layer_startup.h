#ifndef BRIMVALE_BB_DATA_LAYER_STARTUP_H_
#define BRIMVALE_BB_DATA_LAYER_STARTUP_H_

namespace brimvale {

// Runs when a cBusinessBasic is created: resets the code alphabet, checks that the system share
// answers, identifies this computer in cSystem (name, address, terminal number) and creates the
// links, open-file and logical-file tables, replacing those of any earlier instance. Reports each
// step in List1. Ends early without an error when the share does not answer; raises 91 when the
// terminal map cannot be opened, the read error of a map that was opened, and the links table's
// error when LINKSFILE cannot be read (or, in read-only mode, does not exist).
void DataLayerStartup();

// Runs when a cBusinessBasic is released: releases the open-file table (closing its files), the
// links table and the logical-file table, whichever instance created them. Raises nothing.
void DataLayerTeardown();

}  // namespace brimvale

#endif  // BRIMVALE_BB_DATA_LAYER_STARTUP_H_
