#include "app/run_report.h"

#include <cstdio>

#include "platform/cp1252.h"

namespace brimvale {

int RunReport::ExitCode() const {
  if (error) return kExitRunEnded;
  return passed ? kExitPassed : kExitNotPassed;
}

namespace {

std::string Escaped(unsigned char code) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
  return escaped;
}

}  // namespace

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    const auto byte = static_cast<unsigned char>(c);
    const auto next = static_cast<unsigned char>(i + 1 < utf8.size() ? utf8[i + 1] : 0);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += Escaped(byte);
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
          // A C1 control (the host's unassigned bytes decode to them): a terminal showing the
          // JSON must not obey it.
          out += Escaped(next);
          ++i;
        } else {
          out.push_back(c);
        }
    }
  }
  out += "\"";
  return out;
}

namespace {

std::string HostString(const std::string& host_text) { return JsonString(Cp1252ToUtf8(host_text)); }

}  // namespace

std::string ToJson(const RunReport& report) {
  std::string out = "{";
  for (size_t list = 0; list < report.lists.size(); ++list) {
    out += "\"List" + std::to_string(list + 1) + "\": [";
    const auto& lines = report.lists[list];
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out += ", ";
      out += HostString(lines[i]);
    }
    out += "], ";
  }
  out += "\"Label2\": " + HostString(report.label2) + ", ";
  out += "\"lblOS\": " + HostString(report.lbl_os) + ", ";
  out += "\"error\": ";
  if (report.error) {
    out += "{\"number\": " + std::to_string(report.error->number) +
           ", \"source\": " + HostString(report.error->source) +
           ", \"description\": " + HostString(report.error->description) +
           ", \"detail\": " + HostString(report.error->detail) + "}";
  } else {
    out += "null";
  }
  out += ", \"verdict\": " + HostString(report.verdict);
  out += "}";
  return out;
}

}  // namespace brimvale
