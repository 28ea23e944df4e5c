#include "ebomkit/ValidateCommand.h"

#include "ebomkit/JsonWriter.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {
namespace {

std::string Counted(size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

void ValidateCommand::PrintText(const ValidationReport& report, std::ostream& out) {
  for (const Finding& f : report.findings) {
    // A finding about the whole file has no place in it: "FILE: error ...".
    out << report.file << ":";
    if (f.line != 0) out << f.line << ":" << f.column << ":";
    out << " " << SeverityName(f.severity) << " " << f.code << ": " << f.message << "\n";
  }
  out << report.file << ": " << Counted(report.errors, "error") << ", " << Counted(report.warnings, "warning")
      << ", " << Counted(report.infos, "info") << "\n";
}

void ValidateCommand::WriteCountsJson(const ValidationReport& report, JsonWriter& json) {
  json.BeginObject();
  json.Key("error");
  json.Integer(static_cast<long long>(report.errors));
  json.Key("warning");
  json.Integer(static_cast<long long>(report.warnings));
  json.Key("info");
  json.Integer(static_cast<long long>(report.infos));
  json.EndObject();
}

void ValidateCommand::WriteFindingFieldsJson(const Finding& f, JsonWriter& json) {
  json.Field("code", f.code);
  json.Field("severity", SeverityName(f.severity));
  json.Field("message", f.message);
  json.Key("line");
  json.Integer(static_cast<long long>(f.line));
  json.Key("column");
  json.Integer(static_cast<long long>(f.column));
  json.Field("path", f.path);
  json.Field("instancePath", f.instancePath);
}

void ValidateCommand::PrintJson(const std::vector<ValidationReport>& reports, bool strict,
                                const std::string& version, std::ostream& out) {
  JsonWriter json(out);
  json.BeginArray();
  for (const ValidationReport& report : reports) {
    json.BeginObject();
    json.Field("file", report.file);
    json.Key("tool");
    json.BeginObject();
    json.Field("name", "ebom");
    json.Field("version", version);
    json.EndObject();
    json.Key("valid");
    json.Bool(!report.Failed(strict));
    json.Key("counts");
    WriteCountsJson(report, json);
    json.Key("findings");
    json.BeginArray();
    for (const Finding& f : report.findings) {
      json.BeginObject();
      WriteFindingFieldsJson(f, json);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Finish();
}

int ValidateCommand::Run(const std::vector<std::string>& files, const std::string& format, bool strict,
                         const std::string& version, std::ostream& out) {
  bool failed = false;
  PrintedOutput printed(out);
  std::vector<ValidationReport> reports;
  size_t errors = 0, warnings = 0;
  for (const std::string& file : files) {
    ValidationReport report;
    if (file == "-") {
      ReadingInput input(file);  // standard input
      report = EbomValidator::ValidateDescriptor(input.Descriptor(), input.Name(), true);
    } else {
      report = EbomValidator::ValidateFile(file, true);
    }
    failed = failed || report.Failed(strict);
    errors += report.errors;
    warnings += report.warnings;
    if (format == "json") {
      reports.push_back(std::move(report));
    } else {
      PrintText(report, printed.Stream());  // as each file is done
    }
  }
  if (format == "json") PrintJson(reports, strict, version, printed.Stream());
  printed.Summary("the findings of " + Counted(files.size(), "file") + " (" + Counted(errors, "error") + ", " +
                  Counted(warnings, "warning") + ")");
  return failed ? kExitFailed : kExitOk;
}

}  // namespace ebomkit
