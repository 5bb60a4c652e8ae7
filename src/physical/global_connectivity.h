#ifndef BRIMVALE_PHYSICAL_GLOBAL_CONNECTIVITY_H_
#define BRIMVALE_PHYSICAL_GLOBAL_CONNECTIVITY_H_

// mGlobalConnectivity: the share file routines. Every higher layer reaches the host's files
// through these six. Offsets are 0-based bytes; data are byte strings.

#include <cstdint>
#include <memory>
#include <string>

#include "physical/c_open_file.h"

namespace brimvale {

// Resolves FileName in place (a name without a backslash becomes
// "\\" + mUNCDrive + "\KELDLNK\" + mDirectory + "\" + name), then returns the open-file table's
// descriptor for it, or opens it and returns a new descriptor (the table keeps its own copy).
// Returns nullptr for a missing, hidden, system or directory entry or a file that cannot be
// opened, and when there is no open-file table (nothing is opened then: no table could own the
// file). Raises only the errors of reading the system values (91 when there is no cSystem). In
// read-only mode the file is opened for reading only.
std::shared_ptr<cOpenFile> iOpenFile(std::string& FileName);

// Reads BytesToRead bytes at Position. The buffer starts as blanks; bytes past the end of the file
// stay blanks. Sets Orb to false first. Raises 91 for a null descriptor, 5 for a negative count,
// 63 for a negative position, 52 when the descriptor's file is no longer open.
std::string iReadFile(const std::shared_ptr<cOpenFile>& OpenFile, int32_t BytesToRead,
                      int32_t Position, bool& Orb);

// The same read into dest[0 .. BytesToRead), for callers that keep their own buffer (the key
// engine's cursor). Same errors.
void iReadFileInto(const std::shared_ptr<cOpenFile>& OpenFile, int32_t BytesToRead,
                   int32_t Position, bool& Orb, char* dest);

// The same read into dest, resized to BytesToRead after the checks: a caller that reads record
// after record into one string allocates once. Same errors; dest is unspecified when it raises.
void iReadFileInto(const std::shared_ptr<cOpenFile>& OpenFile, int32_t BytesToRead,
                   int32_t Position, bool& Orb, std::string& dest);

// Writes Data at Position (stored in OpenFile->Position when 0 or more; a negative Position
// writes at the stored one). Sets Orb to false first. Raises -10 "iwriteFile"
// "OpenFile parameter is undefined" for a null descriptor, and in read-only mode the refusal
// below, naming the file's path.
void iWriteFile(const std::shared_ptr<cOpenFile>& OpenFile, const std::string& Data,
                int32_t Position, bool& Orb);

// In read-only mode raises kErrPermissionDenied with source and the description
// "The data layer is read-only: <name> is not written"; does nothing otherwise. Every write
// routine asks before it touches anything.
void RefuseWriteWhenReadOnly(const std::string& name, const char* source);

// Block n is the 512 bytes at n * 512; overflow raises 6 before any I/O.
std::string iBlockReadFile(const std::shared_ptr<cOpenFile>& OpenFile, int32_t BlockNumber,
                           bool& Orb);
void iBlockWriteFile(const std::shared_ptr<cOpenFile>& OpenFile, int32_t BlockNumber,
                     const std::string& Record, bool& Orb);

// Closes the file whose table key is FileName and removes it from the table; nothing when absent.
void iCloseFile(const std::string& FileName);

// Length in bytes of the descriptor's file (used by PhysLogicalOpen).
int64_t iFileLength(const std::shared_ptr<cOpenFile>& OpenFile);

}  // namespace brimvale

#endif  // BRIMVALE_PHYSICAL_GLOBAL_CONNECTIVITY_H_
