#ifndef BRIMVALE_BB_C_BUSINESS_BASIC_H_
#define BRIMVALE_BB_C_BUSINESS_BASIC_H_

// cBusinessBasic: the Business Basic file and field interface. This is the header a program
// includes to work with the host's files.
//
// Getting started. The data layer reads its configuration from qVXCatalog.ini in the temporary
// directory (TEMP): call InitializeVBB() (declared in bb/initialize_vbb.h, included below) once;
// it fills the system values (server, data directory) and starts the process-wide instance. Share
// paths "\\server\share\rest" are mapped below the directory named by BRIMVALE_SHARE_ROOT. Then
// create an instance with cBusinessBasic::Create() and call its members:
//
//   brimvale::InitializeVBB();
//   auto bb = brimvale::cBusinessBasic::Create();
//   std::shared_ptr<brimvale::cLogicalFile> lines = bb->LogicalOpen("LINEL");
//   for (int32_t i = 1; lines && i <= lines->LastRecord; ++i) {
//     std::string record = bb->LreadFile("LINEL", i);
//     if (bb->Unpack("J", record, 1) > 0) { ... bb->Unpack("C", record, 3) ... }
//   }
//
// Instances. An instance holds no file state: every instance works on the process's shared
// tables (links, open files, logical files), so two instances behave as one data layer. Creating
// an instance runs the data layer start-up, which replaces those tables with new, empty ones;
// releasing one (when its last reference goes) releases the tables for every instance. One
// thread, one call at a time.
//
// Errors. Every failure raises BBError (platform/error.h) with a number, a source and a
// description, passed on unchanged from the layer that raised it; the facade catches nothing.
// The facade's own error is -10, source "LogicalOpen", description
//   File not Found: "<the name as given>"
// raised when a logical file given by name cannot be found. Standard numbers: 5 invalid
// argument, 6 overflow, 11 division by zero, 13 type mismatch, 63 bad record number, 91 object
// not set (for instance no configuration, or a read through a file that could not be opened).
//
// File arguments. Where a member takes a logical file it accepts a cLogicalFile or a name
// (LogicalFileArgument): an object is used as it is; a name goes through LogicalOpen,
// which finds it in the logical-file table or opens it and keeps it there. An empty reference
// (nullptr) is no object: it is looked up as the empty name, which raises -10. Where a member takes
// a physical file it accepts a cOpenFile or a file name (OpenFileArgument): a copy of the name goes
// through iOpenFile, which finds or opens the file; a name that cannot be opened fails in the
// operation (91 for a read, -10 "iwriteFile" for a write). The caller's argument is never changed.
//
// Orb. The optional transport flag of the file members (True when omitted). Pass a bool variable
// and it comes back False once a read or write was made with it; pass a value or leave it out and
// nothing of yours changes. It never changes a result.
//
// Record strings are std::string, one byte per character; positions are 1-based. Numbers are
// signed 32-bit.
//
// Read snapshots. Every read goes to the share as it is made, unless a read snapshot is running:
//
//   {
//     brimvale::cBusinessBasic::ReadSnapshot snapshot;  // the host as of about now
//     ... LreadFile, KFind, KNext ...
//   }
//
// Under a snapshot, reads may be served from what was already read during it: walks over records
// in order are read ahead in large windows, and blocks read before (an index's header and upper
// blocks) are not read again. Over a network, where every share read is a round trip, this makes
// a listing of a file or a test of the data many times faster. What a snapshot promises: a read
// returns bytes as they were read from the share during the snapshot, or as a write through this
// process's data layer during it left them; whatever it does not hold is read from the share, with
// the same results and errors as without a snapshot (a file that shrank or vanished, a failing
// share); its memory is bounded; it ends with its scope (snapshots nest, the outermost one
// counts). What it does not promise: changes made by another program during the snapshot may or
// may not be seen. Use it for a read of the host at one moment, not to watch another writer.
// Details in physical/read_snapshot.h.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bb/file_arguments.h"
#include "bb/initialize_vbb.h"
#include "bb/optional_ref.h"
#include "codec/date_time.h"
#include "codec/field_codec.h"
#include "codec/variant.h"
#include "logical/c_logical_file.h"
#include "physical/c_open_file.h"
#include "physical/read_snapshot.h"
#include "platform/error.h"
#include "state/c_system.h"

namespace brimvale {

class cBusinessBasic {
 public:
  // A read snapshot over the whole data layer (see above); every instance shares it.
  using ReadSnapshot = brimvale::ReadSnapshot;

  // Runs the data layer start-up (checks the system share, identifies this computer, loads the
  // links file, creates new tables) and returns the instance. Needs the system values of
  // InitializeVBB. Raises 91 when there are no system values or the terminal map is missing, and
  // the links file's errors; then no instance exists and no teardown runs. When the share does
  // not answer, the start-up ends early without an error and creates no tables: logical files
  // are then not found (nullptr, or -10 from the members that take a name), physical files not
  // opened, and operations that need a table raise 91.
  //
  // Read-only mode (Process().read_only set before Create, for inspectors): every host file is
  // opened for reading only, a missing links file raises 53 naming its path, a missing directory
  // or data file is not created (the logical file is not found), and every write (WriteFile,
  // BlockWriteFile, LwriteFile, InitFile, DelRec) raises 70 "The data layer is read-only: <file>
  // is not written" before it touches anything.
  static std::shared_ptr<cBusinessBasic> Create();

  cBusinessBasic(const cBusinessBasic&) = delete;
  cBusinessBasic& operator=(const cBusinessBasic&) = delete;
  // Runs the teardown: releases the tables (closing every open file), whichever instance created
  // them. Raises nothing.
  ~cBusinessBasic();

  // ---- Field codec ----------------------------------------------------------------------------

  // The binary field of type OpCode ("B", "C", "D" unsigned 1-3 bytes; "I", "J", "K" signed
  // 1-3 bytes; "L" signed 4 bytes; big-endian; any letter case) at Position of Data.
  // Changes: a caller's OpCode variable is upper-cased. Raises: 100 "UnPack" Unknown OpCode =
  // "X"; 31 "UnPack" when the field runs past the end of Data; 5 for a Position below 1.
  int32_t Unpack(std::string& OpCode, std::string_view Data, int32_t Position);
  // (Inline: record loops call it for every field.)
  int32_t Unpack(std::string_view OpCode, std::string_view Data, int32_t Position) {
    return brimvale::Unpack(OpCode, Data, Position);
  }

  // Writes the low bytes of value as the field of type OpCode at Position of Data (no range
  // check: 300 as "B" stores 44). Changes: Data in place (never its length); a caller's OpCode
  // variable is upper-cased. Raises (writing nothing): 100 "Pack", 31 "Pack", 5 as Unpack.
  void Pack(std::string& OpCode, std::string& Data, int32_t value, int32_t Position);
  void Pack(std::string_view OpCode, std::string& Data, int32_t value, int32_t Position);

  // ---- Dates ----------------------------------------------------------------------------------

  // Writes the date part of value at Position of Data in the form OpCode (exact, upper case):
  // "C"/"J" day number from 12/31/1967 in 2 bytes (1/1/1968 at midnight is 0), "D"/"K" MMDDYY in
  // 3 bytes, "R" YYMMDD in 3 bytes; any other code writes nothing. Changes: Data in place.
  // Raises: 31 "Pack" when the field does not fit, 5 for a Position below 1, 6 for a day number
  // the 2-byte field cannot hold.
  void PackDate(std::string_view OpCode, std::string& Data, int32_t Position,
                const DateTime& value);

  // The date stored at Position in the form OpCode, at midnight. Never raises: anything that is
  // not a date (past the end of Data, 0, an unknown code) gives 1/1/1968.
  DateTime UnPackDate(std::string_view OpCode, std::string_view Data, int32_t Position);

  // ---- Packed text and helpers ----------------------------------------------------------------

  // Packs text over the code alphabet " ,/.0123456789A-Z", three characters to two bytes;
  // other characters (lower case among them) count as blanks. Changes: a caller's Source is
  // padded with blanks to a multiple of 3 (the string_view form packs a padded copy).
  std::string Crm(std::string& Source);
  std::string Crm(std::string_view Source);

  // The larger and the smaller of two numbers.
  int32_t Max(int32_t Var1, int32_t Var2);
  int32_t Min(int32_t Var1, int32_t Var2);

  // Unpacks two bytes to three characters (Crm's inverse; two zero bytes give three blanks).
  // Changes: a caller's odd-length Source gets one zero byte appended.
  std::string Ucm(std::string& Source);
  std::string Ucm(std::string_view Source);

  // Location = the 1-based position of Target in Source (case-sensitive), 0 when absent or
  // Source is empty; an empty Target gives 1.
  void StrPos(int32_t& Location, std::string_view Source, std::string_view Target);

  // Source without trailing characters: with flgRemoveControlCharacters 0 blanks only,
  // otherwise NUL, tab, LF, CR and blanks. Leading characters stay.
  std::string Trun(std::string_view Source, int32_t flgRemoveControlCharacters = 1);

  // ---- Physical files --------------------------------------------------------------------------

  // BytesToRead bytes at the 0-based byte Position of the file; bytes past the end of the file
  // read as blanks. Changes: Orb becomes False. Raises: 91 when there is no file (a name that
  // cannot be opened), 5 for a negative count, 63 for a negative Position (the default -1: give a
  // position), 52 when the descriptor's file was closed, and file-system errors.
  std::string ReadFile(const OpenFileArgument& OpenFile, int32_t BytesToRead, int32_t Position = -1,
                       OrbArgument Orb = {});

  // Writes Data at the 0-based byte Position; a Position of 0 or more is remembered in the
  // descriptor's Position, and a negative one (the default) writes at the remembered one.
  // Changes: Orb becomes False; the descriptor's Position. Raises: -10 "iwriteFile" "OpenFile
  // parameter is undefined" when there is no file, 52 for a closed descriptor, file-system errors.
  void WriteFile(const OpenFileArgument& OpenFile, const std::string& Data, int32_t Position = -1,
                 OrbArgument Orb = {});

  // The 512 bytes of block BlockNumber (bytes BlockNumber * 512 on). Changes: Orb becomes
  // False. Raises as ReadFile, and 6 when the offset overflows 32 bits.
  std::string BlockReadFile(const OpenFileArgument& OpenFile, int32_t BlockNumber,
                            OrbArgument Orb = {});

  // Writes Record, as given (not cut or filled to 512 bytes), at BlockNumber * 512.
  // Changes: Orb becomes False. Raises as WriteFile, and 6 when the offset overflows.
  void BlockWriteFile(const OpenFileArgument& OpenFile, int32_t BlockNumber,
                      const std::string& Record, OrbArgument Orb = {});

  // The open-file table's descriptor of FileName, opening the file when it is not open yet (a
  // name without a backslash lies in the data directory: "\\" + server + "\KELDLNK\" + directory
  // + "\" + name). nullptr when it does not exist or cannot be opened, and when there is no
  // open-file table. Changes: a caller's FileName variable becomes the full share path. Raises 91
  // without system values.
  std::shared_ptr<cOpenFile> OpenFile(std::string& FileName);
  std::shared_ptr<cOpenFile> OpenFile(std::string_view FileName);

  // ---- Key length ----------------------------------------------------------------------------

  // The key length of an index file (its slot size minus 4). Changes: Orb becomes False.
  // Raises: -10 "LogicalOpen" for an unknown name, the physical layer's errors.
  int32_t KLength(const LogicalFileArgument& LogicalFile, OrbArgument Orb = {});

  // ---- Physical files, continued ---------------------------------------------------------------

  // Closes a physical file and removes it from the open-file table (by its Path). A name is
  // first found or opened through iOpenFile, then closed. Logical files holding the descriptor
  // keep it, but I/O through it is refused afterwards. Raises 91 when there is no such file.
  void CloseFile(const OpenFileArgument& FileName);

  // Does nothing.
  void F();

  // Has no effect.
  void H(const std::string& Data);

  // ---- Logical files --------------------------------------------------------------------------

  // The logical file of that name: from the logical-file table, or found through the links
  // file (":" + directory + ":" + name, or the name itself when it starts with ":") and the
  // directory file it names, then kept in the table under FileName. nullptr when there is no link
  // or no directory entry, or no tables (the facade's members raise -10 then). An entry whose data
  // file cannot be opened comes back without OpenFile. Raises 91 without system values.
  std::shared_ptr<cLogicalFile> LogicalOpen(const std::string& FileName);

  // A whole physical file as one logical file of type FileType with RecordLength bytes per
  // record, entered in the logical-file table without a key (every call adds one). nullptr when
  // the file cannot be opened. Changes: a caller's FileName variable becomes the full path; a
  // caller's LastRecord of 0 (the default) becomes length / RecordLength - 1. Raises 11 for a zero
  // RecordLength with LastRecord 0.
  std::shared_ptr<cLogicalFile> PhysLogicalOpen(std::string& FileName, const std::string& FileType,
                                                int32_t RecordLength,
                                                LastRecordArgument LastRecord = {});
  std::shared_ptr<cLogicalFile> PhysLogicalOpen(std::string_view FileName,
                                                const std::string& FileType, int32_t RecordLength,
                                                LastRecordArgument LastRecord = {});

  // ---- Records --------------------------------------------------------------------------------

  // The RecordLength bytes of record RecordNumber (bytes past the end of the data file read as
  // blanks). Changes: Orb becomes False. Raises: -10 "LogicalOpen" for an unknown name; 81
  // "iLreadFile" "Illegal Record Number for File: <FileName> and Record: <n>" unless
  // 1 <= RecordNumber <= LastRecord; the physical layer's errors.
  std::string LreadFile(const LogicalFileArgument& LogicalFile, int32_t RecordNumber,
                        OrbArgument Orb = {});
  // LreadFile into Record, reusing its storage, for loops over many records. Same errors; Record
  // is unspecified when it raises.
  void LreadFileInto(const LogicalFileArgument& LogicalFile, int32_t RecordNumber,
                     std::string& Record, OrbArgument Orb = {});

  // Replaces record RecordNumber with Data. Changes: the record; Orb becomes False. Raises,
  // writing nothing: -10 "LogicalOpen"; 81 "iLwriteFile" as LreadFile; 36 "iLwriteFile" "Illegal
  // Data length for this record.  Size is: <len> and should be <RecordLength>".
  void LwriteFile(const LogicalFileArgument& LogicalFile, int32_t RecordNumber,
                  const std::string& Data, OrbArgument Orb = {});

  // The number of keys of an index file. Changes: Orb becomes False. Raises: -10 "LogicalOpen",
  // the physical layer's errors, the engine's damaged-index error.
  int32_t KCount(const LogicalFileArgument& LogicalFile, OrbArgument Orb = {});

  // ---- System ---------------------------------------------------------------------------------

  // The shared system values (server mUNCDrive, data directory mDirectory, terminal id,
  // computer name, address); nullptr before InitializeVBB.
  std::shared_ptr<cSystem> VornSys() const;

  // The current date and time of this computer's clock.
  DateTime Now();

  // ---- Locks (this system grants none) --------------------------------------------------------

  // Asks for a lock on LockLength bytes at Position of FileName. Returns 0 (no lock).
  int32_t PhysicalLock(const std::string& FileName, int32_t Position, int32_t LockLength);

  // Asks for a lock on record RecordNumber of a logical file. Returns 0 (no lock). Raises -10
  // "LogicalOpen" for an unknown name, 6 when the record's offset overflows.
  int32_t LogicalLock(const LogicalFileArgument& LogicalFile, int32_t RecordNumber);

  // Releases a lock. Returns 0.
  int32_t ReleaseLock(int32_t LockNumber);

  // ---- Direct files ---------------------------------------------------------------------------

  // Deletes record RecordNumber of a direct file: it becomes zero bytes on the free list.
  // Changes: the record and the file header; Orb becomes False. Raises: -10 "LogicalOpen"; 81
  // "iLreadFile" for a number out of range; 81 "DelRec" "Attempt to delete a deleted record".
  void DelRec(const LogicalFileArgument& LogicalFile, int32_t RecordNumber, OrbArgument Orb = {});

  // Would allocate a record of a direct file into RecordNumber under a lock on record zero;
  // as no lock is ever granted it raises 57 "iGetRec" "Could not obtain a Lock on Record Zero of
  // <FileName>" and changes nothing. Also -10 "LogicalOpen" for an unknown name.
  void GetRec(const LogicalFileArgument& LogicalFile, int32_t& RecordNumber, OrbArgument Orb = {});

  // Makes the file empty in place: type "I" gets an index header for KeyLength-byte keys
  // (DuplicateKeys allowed or not, BlockingFactor percent fill) and an empty root leaf; type "L"
  // a direct-file header and LastRecord zero records; other types nothing. Changes: the file; Orb
  // becomes False. Raises -10 "LogicalOpen", 11 for an index with KeyLength -4, write errors.
  void InitFile(const LogicalFileArgument& LogicalFile, int32_t KeyLength = 0,
                bool DuplicateKeys = false, int32_t BlockingFactor = 0, OrbArgument Orb = {});

  // ---- Key search -----------------------------------------------------------------------------
  // The position between calls lives in the caller's cursor Buff (544 bytes). Rec 0 means "no
  // key". All four change Buff, Key and Rec as stated, and Orb becomes False. They raise -10
  // "LogicalOpen" for an unknown name, the physical layer's errors and the engine's
  // damaged-index error.

  // Positions on the first key not below Key (cut or padded with zero bytes to the key
  // length, in Key). Exact match: Rec = its record. Otherwise Rec = minus the record of the next
  // greater key and Key = that key; above every key Rec 0 and Key all bytes 255. A block number
  // beyond the file shows the critical message "Index is returning information out of Range.
  // File: <name> LastRec: <n>" and gives Rec 0.
  void KFind(const LogicalFileArgument& LogicalFile, std::string& Buff, std::string& Key,
             int32_t& Rec, OrbArgument Orb = {});

  // Positions on the last key: Key and Rec. An empty index: Rec 0, Key unchanged.
  void KLast(const LogicalFileArgument& LogicalFile, std::string& Buff, std::string& Key,
             int32_t& Rec, OrbArgument Orb = {});

  // The key after the cursor into Key and Rec; past the last key Rec 0 (Key and Buff then
  // unchanged). Buff must come from KFind, KLast, KNext or KPrev on the same index.
  void KNext(const LogicalFileArgument& LogicalFile, std::string& Buff, std::string& Key,
             int32_t& Rec, OrbArgument Orb = {});

  // The key before the cursor into Key and Rec; before the first key Rec 0 and Buff as it
  // was.
  void KPrev(const LogicalFileArgument& LogicalFile, std::string& Buff, std::string& Key,
             int32_t& Rec, OrbArgument Orb = {});

  // ---- More helpers ---------------------------------------------------------------------------

  // The pieces of Expression between occurrences of Delimiter (Compare 0 case-sensitive, 1
  // not), at most Limit pieces (-1 all, 0 none, n the last holding the rest), dropping every piece
  // that is empty or still holds Delimiter. An omitted (empty) Delimiter splits nothing.
  std::vector<std::string> Split(std::string Expression, std::string Delimiter = std::string(),
                                 int32_t Limit = -1, int32_t Compare = 0);

  // System values: 1 day, 2 month, 3 year of today, 4 terminal id as a number, 28 today as
  // MMDDYY, 128 as YYMMDD, 152 today's day number; others 0. Raises for 4: 91 without system
  // values, 13 when the terminal id is not a number.
  int32_t Sys(int32_t value);

  // Conversions selected by Var1: 10 (Var2 0, Var3 a 4-character text) replaces the first
  // four characters of the code alphabet until the next Create; 11 day number Var2 to date Var6
  // with month Var3, day Var4, two-digit year Var5; 12 month Var3, day Var4, year Var5 to day
  // number Var2. Var2 counts as 0 for 10 when it is empty, a number 0, False or a text reading 0.
  // Arguments may be Variant variables, which receive the outputs, or values (inputs such as
  // Stma(12, day, 12, 5, 26)), whose outputs are dropped; omitted ones are empty. Changes: the
  // output variables. Raises 13 for parts that are not numbers or not a date.
  void Stma(const Variant& Var1, VariantArgument Var2, VariantArgument Var3 = {},
            VariantArgument Var4 = {}, VariantArgument Var5 = {}, VariantArgument Var6 = {});

 private:
  cBusinessBasic() = default;
};

}  // namespace brimvale

#endif  // BRIMVALE_BB_C_BUSINESS_BASIC_H_
