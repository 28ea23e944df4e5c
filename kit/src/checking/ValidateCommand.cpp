/*
 * Checks a list of files and prints their findings as text or as one JSON array. Run hands two
 * callbacks to FileBatch: the first validates one file and stores its counts, the second prints
 * that file's text and tallies failures. Text travels in the batch result, whereas JSON reports
 * wait in a vector until the batch has ended. A closing summary and the exit status follow.
 */
#include "ebomkit/ValidateCommand.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>

#include "ebomkit/FileBatch.h"
#include "ebomkit/JsonWriter.h"
#include "ebomkit/Progress.h"
#include "ebomkit/ReadingInput.h"
#include "ebomkit/ToolError.h"

namespace ebomkit {
namespace {

// Plural by adding an s, for zero too: "0 errors", "1 error", "2 errors". It suits only nouns that
// form their plural that way.
std::string Counted(size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

// A finding with a place reads "FILE:12:5: error CODE: message". The last line takes its totals
// from the report's counters, not from the length of the list, and is printed even without
// findings.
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

// Writes a complete object, so the caller must have written the key it belongs to.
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

// Writes the fields without the braces: the caller opens and closes the object. Line and column
// are written even when 0, where the text form leaves them out.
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

// The result is an array even for one file, and an empty one for none. "valid" uses the same
// Failed(strict) as the exit status, so the two agree.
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
                         const std::string& version, std::ostream& out, unsigned jobs) {
  const auto start = std::chrono::steady_clock::now();
  const bool json = format == "json";
  // JSON keeps every report for the one array at the end; text prints each
  // file's as soon as it and those before it are done.
  std::vector<ValidationReport> reports(json ? files.size() : 0);
  // Each file's counts, written by the thread that checks it.
  std::vector<size_t> errors(files.size()), warnings(files.size());
  size_t failed = 0;
  // One file shows the bytes checked; several, how many files are done.
  const bool bytes = files.size() == 1;
  PrintedOutput printed(out);
  std::optional<FilesProgress> done;
  if (files.size() > 1) done.emplace("validate", files.size());
  const int status = FileBatch::Run(
      files.size(), jobs,
      [&](size_t i) {
        ValidationReport report;
        if (files[i] == "-") {
          // Lives until the validation has returned, because the descriptor being read is obtained
          // from it.
          ReadingInput input(files[i]);  // standard input
          report = EbomValidator::ValidateDescriptor(input.Descriptor(), input.Name(), bytes);
        } else {
          report = EbomValidator::ValidateFile(files[i], bytes);
        }
        BatchResult r;
        r.status = report.Failed(strict) ? kExitFailed : kExitOk;
        // The counts are copied before the report may be moved away below. Each call writes only
        // its own index in vectors sized beforehand, so the calls need no lock among themselves.
        errors[i] = report.errors;
        warnings[i] = report.warnings;
        if (json) {
          reports[i] = std::move(report);
        } else {
          std::ostringstream text;
          PrintText(report, text);
          r.out = text.str();
        }
        return r;
      },
      [&](size_t i, const BatchResult& r) {
        // Empty for JSON, which is printed after the batch. This callback changes the failure
        // count without a lock, so it relies on being called one at a time; passing i + 1 as the
        // number done also relies on file order.
        printed.Stream() << r.out;
        std::cerr << r.err;
        if (r.status != kExitOk) ++failed;
        if (done) done->Done(i + 1);
      });
  done.reset();
  if (json) PrintJson(reports, strict, version, printed.Stream());
  if (files.size() == 1) {
    printed.Summary("the findings of " + ShownPath(files[0] == "-" ? "standard input" : files[0]) + " (" +
                    Counted(errors[0], "error") + ", " + Counted(warnings[0], "warning") + ")");
  } else if (files.size() > 1) {
    size_t e = 0, w = 0;
    // Totals over the files: 2 errors in one and 1 in another give "2 files, 2 failed, 3 errors, 0
    // warnings in 0.4 s" if both failed.
    for (size_t i = 0; i < files.size(); ++i) e += errors[i], w += warnings[i];
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ostringstream summary;
    summary.precision(1);
    summary << std::fixed << files.size() << " files, " << failed << " failed, " << Counted(e, "error") << ", "
            << Counted(w, "warning") << " in " << seconds << " s";
    ShowSummary(summary.str());
  }
  // Whatever status other than kExitOk the batch returns, the caller sees kExitFailed.
  return status == kExitOk ? kExitOk : kExitFailed;
}

}  // namespace ebomkit
