"""validate from Python gives the tool's findings."""

import json
import subprocess

import ebom

BROKEN = ('<E-BOM Version="0.2"><Exposition><Structure><Root Identifier="R">'
          '<Child Identifier="c"><RefLink Id="nope"/></Child></Root></Structure></Exposition></E-BOM>')


def test_validate_reports_the_tool_s_findings(tmp_path, tool, gearbox_file):
    broken = tmp_path / "broken.xml"
    broken.write_text(BROKEN)
    expected = json.loads(subprocess.run([tool, "validate", "--format", "json", str(broken)],
                                         capture_output=True, text=True).stdout)[0]
    report = ebom.validate(broken)
    assert report.failed() and report.errors == expected["counts"]["error"] > 0
    assert (report.warnings, report.infos) == (expected["counts"]["warning"], expected["counts"]["info"])
    assert [(f.code, f.severity, f.message, f.line, f.column, f.path, f.instance_path) for f in report.findings] == [
        (f["code"], f["severity"], f["message"], f["line"], f["column"], f["path"], f.get("instancePath") or None)
        for f in expected["findings"]]
    assert any(f.instance_path for f in report.findings)
    assert "REFLINK_UNRESOLVED" in {f.code for f in report.findings}

    clean = ebom.validate(gearbox_file)
    assert (clean.errors, clean.warnings, clean.findings) == (0, 0, [])
    assert not clean.failed(strict=True)


def test_an_unreadable_file_is_a_report_not_an_exception(tmp_path):
    report = ebom.validate(tmp_path / "missing.xml")
    assert report.failed() and report.findings[0].code == "FILE_UNREADABLE"
    codes = {code for code, _, _ in ebom.finding_codes()}
    assert {"XML_MALFORMED", "REFLINK_UNRESOLVED", "LAYOUT"} <= codes
