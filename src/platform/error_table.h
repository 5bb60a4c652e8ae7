#ifndef BRIMVALE_PLATFORM_ERROR_TABLE_H_
#define BRIMVALE_PLATFORM_ERROR_TABLE_H_

// Every error number the system raises or looks for, named once: X(name, number, description).
// The description is the platform's standard text for the number; the numbers without one are the
// system's own, always raised with a description that says what failed (their routine is named in
// the comment), and any number not listed reads "Application-defined or object-defined error".
#define BRIMVALE_ERROR_TABLE(X)                                                                 \
  /* A file a call names is not found, or no file was given (LogicalOpen, iwriteFile...). */    \
  X(kErrFileArgument, -10, "")                                                                  \
  X(kErrInvalidCall, 5, "Invalid procedure call or argument")                                   \
  X(kErrOverflow, 6, "Overflow")                                                                \
  X(kErrSubscript, 9, "Subscript out of range")                                                 \
  X(kErrDivisionByZero, 11, "Division by zero")                                                 \
  X(kErrTypeMismatch, 13, "Type mismatch")                                                      \
  /* A field past the end of the record string (Pack, UnPack). */                               \
  X(kErrFieldPastEnd, 31, "")                                                                   \
  /* A record of the wrong length for its file (iLwriteFile). */                                \
  X(kErrRecordLength, 36, "")                                                                   \
  /* A step of the run failed in a way the run cannot go on from (the run sequence). */         \
  X(kErrInternal, 51, "")                                                                       \
  X(kErrBadFileNumber, 52, "Bad file name or number")                                           \
  X(kErrFileNotFound, 53, "File not found")                                                     \
  X(kErrFileAlreadyOpen, 55, "File already open")                                               \
  X(kErrDeviceIo, 57, "Device I/O error")                                                       \
  X(kErrDiskFull, 61, "Disk full")                                                              \
  X(kErrBadRecordNumber, 63, "Bad record number")                                               \
  X(kErrTooManyFiles, 67, "Too many files")                                                     \
  X(kErrPermissionDenied, 70, "Permission denied")                                              \
  X(kErrPathFileAccess, 75, "Path/File access error")                                           \
  X(kErrPathNotFound, 76, "Path not found")                                                     \
  /* A record number outside the file, or a deleted record where a live one is needed. */       \
  X(kErrIllegalRecord, 81, "")                                                                  \
  /* An index file whose bytes do not hold together (the key operations). */                    \
  X(kErrIndexDamaged, 82, "")                                                                   \
  X(kErrObjectNotSet, 91, "Object variable or With block variable not set")                     \
  /* A field code that is not one of the known codes (Pack, UnPack). */                         \
  X(kErrUnknownOpCode, 100, "")                                                                 \
  X(kErrDuplicateKey, 457, "This key is already associated with an element of this collection") \
  /* The line test could not open the LINE master file (its own number, logged at line 90). */  \
  X(kErrCouldNotOpen, 919, "")

#endif  // BRIMVALE_PLATFORM_ERROR_TABLE_H_
