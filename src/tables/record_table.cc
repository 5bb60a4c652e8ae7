#include "tables/record_table.h"

#include <utility>

#include "lines/cls_lines.h"
#include "lines/line_properties.h"
#include "lines/line_walk.h"
#include "state/process_state.h"
#include "tables/layout_file.h"
#include "tables/line_layout.h"
#include "tables/table_files.h"
#include "tables/value_text.h"

namespace brimvale {

namespace {

constexpr const char* kSource = "RecordTable";

}  // namespace

RecordTable::RecordTable(cBusinessBasic& bb, const std::string& name, std::optional<Layout> layout)
    : bb_(bb), name_(name), layout_(std::move(layout)) {
  file_ = OpenDataFile(name_, kSource);
  if (!layout_) {
    columns_ = {{"text", ColumnType::kText}, {"hex", ColumnType::kText}};
    return;
  }
  int32_t length = file_->RecordLength;
  if (!layout_->extension.empty()) {
    extension_ = OpenDataFile(layout_->extension, kSource);
    length += extension_->RecordLength;
  }
  CheckLayoutFits(*layout_, length);
  if (layout_->line_record) {
    columns_ = LineColumns();
    line_ = std::make_unique<clsLines>();
  } else {
    for (const LayoutField& field : layout_->fields) {
      columns_.push_back({field.name, ColumnTypeOf(field)});
    }
  }
}

RecordTable::~RecordTable() = default;

int32_t RecordTable::last_record() const { return file_->LastRecord; }

const std::string& RecordTable::source_path() const { return file_->OpenFile->Path; }

bool RecordTable::IsLive(const std::string& bytes) const {
  if (file_->FileType != "L") return true;
  const int32_t in_use = bb_.Unpack("J", bytes, 1);
  if (layout_ && layout_->line_record) {
    return in_use > 0 && bb_.Unpack("C", bytes, 3) < kFirstLineNotListed;
  }
  return in_use > 0;
}

bool RecordTable::Read(int32_t record, std::vector<Variant>& values, bool decode_dead) {
  bb_.LreadFileInto(file_, record, record_, true);
  const bool live = IsLive(record_);
  if (live || decode_dead) Decode(record, values);
  return live;
}

void RecordTable::Decode(int32_t record, std::vector<Variant>& values) {
  values.clear();
  if (!layout_) {
    values.emplace_back(record_);
    values.emplace_back(HexOf(record_));
    return;
  }
  const std::string* bytes = &record_;
  if (extension_) {
    bb_.LreadFileInto(extension_, record, joined_, true);
    joined_.insert(0, record_);
    bytes = &joined_;
  }
  if (line_) {
    // The joined record read above is what clsLines::Read reads: decoded here, it is not read
    // again.
    line_->Unpack(*bytes);
    line_->RecNo = record;
    LinePropertyValues(*line_, values);
    return;
  }
  const std::string& alphabet = Process().code_alphabet;
  for (const LayoutField& field : layout_->fields) {
    values.push_back(DecodeField(field, *bytes, alphabet));
  }
}

}  // namespace brimvale
