#include "bb/c_business_basic.h"

#include "bb/data_layer_startup.h"
#include "codec/dates.h"
#include "codec/field_codec.h"
#include "codec/text_helpers.h"
#include "keyed/key_search.h"
#include "keyed/locks.h"
#include "keyed/record_access.h"
#include "logical/logical_open.h"
#include "physical/global_connectivity.h"
#include "state/process_state.h"

namespace brimvale {

std::shared_ptr<cBusinessBasic> cBusinessBasic::Create() {
  DataLayerStartup();
  return std::shared_ptr<cBusinessBasic>(new cBusinessBasic());
}

cBusinessBasic::~cBusinessBasic() { DataLayerTeardown(); }

int32_t cBusinessBasic::Unpack(std::string& OpCode, std::string_view Data, int32_t Position) {
  return brimvale::Unpack(OpCode, Data, Position);
}

void cBusinessBasic::Pack(std::string& OpCode, std::string& Data, int32_t value, int32_t Position) {
  brimvale::Pack(OpCode, Data, value, Position);
}
void cBusinessBasic::Pack(std::string_view OpCode, std::string& Data, int32_t value,
                          int32_t Position) {
  brimvale::Pack(OpCode, Data, value, Position);
}

void cBusinessBasic::PackDate(std::string_view OpCode, std::string& Data, int32_t Position,
                              const DateTime& value) {
  brimvale::PackDate(OpCode, Data, Position, value);
}

DateTime cBusinessBasic::UnPackDate(std::string_view OpCode, std::string_view Data,
                                    int32_t Position) {
  return brimvale::UnPackDate(OpCode, Data, Position);
}

std::string cBusinessBasic::Crm(std::string& Source) {
  return brimvale::Crm(Source, Process().code_alphabet);
}
std::string cBusinessBasic::Crm(std::string_view Source) {
  std::string copy(Source);
  return brimvale::Crm(copy, Process().code_alphabet);
}

int32_t cBusinessBasic::Max(int32_t Var1, int32_t Var2) { return brimvale::Max(Var1, Var2); }
int32_t cBusinessBasic::Min(int32_t Var1, int32_t Var2) { return brimvale::Min(Var1, Var2); }

std::string cBusinessBasic::Ucm(std::string& Source) {
  return brimvale::Ucm(Source, Process().code_alphabet);
}
std::string cBusinessBasic::Ucm(std::string_view Source) {
  std::string copy(Source);
  return brimvale::Ucm(copy, Process().code_alphabet);
}

void cBusinessBasic::StrPos(int32_t& Location, std::string_view Source, std::string_view Target) {
  brimvale::StrPos(Location, Source, Target);
}

std::string cBusinessBasic::Trun(std::string_view Source, int32_t flgRemoveControlCharacters) {
  return brimvale::Trun(Source, flgRemoveControlCharacters);
}

std::string cBusinessBasic::ReadFile(const OpenFileArgument& OpenFile, int32_t BytesToRead,
                                     int32_t Position, OrbArgument Orb) {
  return iReadFile(OpenFile.Resolve(), BytesToRead, Position, Orb.get());
}

void cBusinessBasic::WriteFile(const OpenFileArgument& OpenFile, const std::string& Data,
                               int32_t Position, OrbArgument Orb) {
  iWriteFile(OpenFile.Resolve(), Data, Position, Orb.get());
}

std::string cBusinessBasic::BlockReadFile(const OpenFileArgument& OpenFile, int32_t BlockNumber,
                                          OrbArgument Orb) {
  return iBlockReadFile(OpenFile.Resolve(), BlockNumber, Orb.get());
}

void cBusinessBasic::BlockWriteFile(const OpenFileArgument& OpenFile, int32_t BlockNumber,
                                    const std::string& Record, OrbArgument Orb) {
  iBlockWriteFile(OpenFile.Resolve(), BlockNumber, Record, Orb.get());
}

std::shared_ptr<cOpenFile> cBusinessBasic::OpenFile(std::string& FileName) {
  return iOpenFile(FileName);
}
std::shared_ptr<cOpenFile> cBusinessBasic::OpenFile(std::string_view FileName) {
  std::string copy(FileName);
  return iOpenFile(copy);
}

int32_t cBusinessBasic::KLength(const LogicalFileArgument& LogicalFile, OrbArgument Orb) {
  return brimvale::KLength(LogicalFile.Resolve(), Orb.get());
}

void cBusinessBasic::CloseFile(const OpenFileArgument& FileName) {
  std::shared_ptr<cOpenFile> file = FileName.Resolve();
  if (!file) RaiseStandard(kErrObjectNotSet);
  iCloseFile(file->Path);
}

void cBusinessBasic::F() { brimvale::F(); }

void cBusinessBasic::H(const std::string& Data) { brimvale::H(Data); }

std::shared_ptr<cLogicalFile> cBusinessBasic::LogicalOpen(const std::string& FileName) {
  return brimvale::LogicalOpen(FileName);
}

std::shared_ptr<cLogicalFile> cBusinessBasic::PhysLogicalOpen(std::string& FileName,
                                                              const std::string& FileType,
                                                              int32_t RecordLength,
                                                              LastRecordArgument LastRecord) {
  return brimvale::PhysLogicalOpen(FileName, FileType, RecordLength, LastRecord.get());
}
std::shared_ptr<cLogicalFile> cBusinessBasic::PhysLogicalOpen(std::string_view FileName,
                                                              const std::string& FileType,
                                                              int32_t RecordLength,
                                                              LastRecordArgument LastRecord) {
  std::string copy(FileName);
  return brimvale::PhysLogicalOpen(copy, FileType, RecordLength, LastRecord.get());
}

std::string cBusinessBasic::LreadFile(const LogicalFileArgument& LogicalFile, int32_t RecordNumber,
                                      OrbArgument Orb) {
  return brimvale::LreadFile(LogicalFile.Resolve(), RecordNumber, Orb.get());
}

void cBusinessBasic::LreadFileInto(const LogicalFileArgument& LogicalFile, int32_t RecordNumber,
                                   std::string& Record, OrbArgument Orb) {
  brimvale::LreadFileInto(LogicalFile.Resolve(), RecordNumber, Record, Orb.get());
}

void cBusinessBasic::LwriteFile(const LogicalFileArgument& LogicalFile, int32_t RecordNumber,
                                const std::string& Data, OrbArgument Orb) {
  brimvale::LwriteFile(LogicalFile.Resolve(), RecordNumber, Data, Orb.get());
}

int32_t cBusinessBasic::KCount(const LogicalFileArgument& LogicalFile, OrbArgument Orb) {
  return brimvale::KCount(LogicalFile.Resolve(), Orb.get());
}

std::shared_ptr<cSystem> cBusinessBasic::VornSys() const { return Process().system; }

DateTime cBusinessBasic::Now() { return brimvale::Now(); }

int32_t cBusinessBasic::PhysicalLock(const std::string& FileName, int32_t Position,
                                     int32_t LockLength) {
  return brimvale::PhysicalLock(FileName, Position, LockLength);
}

int32_t cBusinessBasic::LogicalLock(const LogicalFileArgument& LogicalFile, int32_t RecordNumber) {
  return brimvale::LogicalLock(LogicalFile.Resolve(), RecordNumber);
}

int32_t cBusinessBasic::ReleaseLock(int32_t LockNumber) {
  return brimvale::ReleaseLock(LockNumber);
}

void cBusinessBasic::DelRec(const LogicalFileArgument& LogicalFile, int32_t RecordNumber,
                            OrbArgument Orb) {
  brimvale::DelRec(LogicalFile.Resolve(), RecordNumber, Orb.get());
}

void cBusinessBasic::GetRec(const LogicalFileArgument& LogicalFile, int32_t& RecordNumber,
                            OrbArgument Orb) {
  brimvale::GetRec(LogicalFile.Resolve(), RecordNumber, Orb.get());
}

void cBusinessBasic::InitFile(const LogicalFileArgument& LogicalFile, int32_t KeyLength,
                              bool DuplicateKeys, int32_t BlockingFactor, OrbArgument Orb) {
  brimvale::InitFile(LogicalFile.Resolve(), KeyLength, DuplicateKeys, BlockingFactor, Orb.get());
}

void cBusinessBasic::KFind(const LogicalFileArgument& LogicalFile, std::string& Buff,
                           std::string& Key, int32_t& Rec, OrbArgument Orb) {
  brimvale::KFind(LogicalFile.Resolve(), Buff, Key, Rec, Orb.get());
}

void cBusinessBasic::KLast(const LogicalFileArgument& LogicalFile, std::string& Buff,
                           std::string& Key, int32_t& Rec, OrbArgument Orb) {
  brimvale::KLast(LogicalFile.Resolve(), Buff, Key, Rec, Orb.get());
}

void cBusinessBasic::KNext(const LogicalFileArgument& LogicalFile, std::string& Buff,
                           std::string& Key, int32_t& Rec, OrbArgument Orb) {
  brimvale::KNext(LogicalFile.Resolve(), Buff, Key, Rec, Orb.get());
}

void cBusinessBasic::KPrev(const LogicalFileArgument& LogicalFile, std::string& Buff,
                           std::string& Key, int32_t& Rec, OrbArgument Orb) {
  brimvale::KPrev(LogicalFile.Resolve(), Buff, Key, Rec, Orb.get());
}

std::vector<std::string> cBusinessBasic::Split(std::string Expression, std::string Delimiter,
                                               int32_t Limit, int32_t Compare) {
  return brimvale::Split(Expression, Delimiter, Limit, Compare);
}

int32_t cBusinessBasic::Sys(int32_t value) {
  // Only the terminal id needs the system values (and raises 91 without them).
  return brimvale::Sys(value, value == 4 ? CurrentSystem().TerminalID : std::string());
}

void cBusinessBasic::Stma(const Variant& Var1, VariantArgument Var2, VariantArgument Var3,
                          VariantArgument Var4, VariantArgument Var5, VariantArgument Var6) {
  brimvale::Stma(Process().code_alphabet, Var1, Var2.get(), &Var3.get(), &Var4.get(), &Var5.get(),
                 &Var6.get());
}

}  // namespace brimvale
