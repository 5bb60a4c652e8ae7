#include "app/run_report.h"

#include <cstdio>

#include "platform/cp1252.h"

namespace brimvale {

int RunReport::ExitCode() const {
  if (error) return kExitRunEnded;
  return passed ? kExitPassed : kExitNotPassed;
}

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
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
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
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
