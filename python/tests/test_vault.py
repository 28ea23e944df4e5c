"""Results as plain values, and the vault example on a local Dask cluster of
processes giving what the tool gives file by file."""

import copy
import json
import os
import pickle
import subprocess
import sys

import pytest

import ebom
from conftest import EXAMPLE, SOURCE_DIR


def tool_json(tool, *args):
    result = subprocess.run([tool, *args], capture_output=True, text=True)
    assert result.returncode in (0, 1), result.stderr
    return json.loads(result.stdout)


def test_results_are_plain_values_that_pickle(gearbox_file, tmp_path):
    product = ebom.load(gearbox_file)
    changed = tmp_path / "changed.xml"
    changed.write_bytes(gearbox_file.read_bytes().replace(b'Value = "EN-GJL-250"', b'Value = "EN-GJL-300"'))
    results = {
        "report": ebom.validate(tmp_path / "missing.xml").to_dict(),
        "rows": ebom.plain(ebom.bom(product, "indented")),
        "changes": ebom.plain(ebom.diff(product, ebom.load(changed))),
        "bom changes": ebom.plain(ebom.diff(product, ebom.load(changed), bom=True)),
        "where used": ebom.where_used(product, "BoltM8x25").to_dict(),
        "tech objects": ebom.plain(product.tech_objects),
    }
    assert pickle.loads(pickle.dumps(results)) == results
    json.dumps(results)  # nothing but dicts, lists, texts, numbers and None

    report = results["report"]
    assert report["errors"] == 1 and report["findings"][0]["severity"] == "error"
    assert set(report["findings"][0]) == {"code", "severity", "message", "line", "column", "path", "instance_path"}
    first = results["rows"][0]
    assert first["attributes"] and set(first["attributes"][0]) == {"name", "value", "type"}
    assert [c["field"] for c in results["changes"]] == ["Material"]
    assert results["where used"]["total"] > 0 and results["where used"]["parents"][0]["quantity"] > 0


def test_a_product_refuses_to_pickle_and_says_what_to_send(gearbox_file):
    with pytest.raises(TypeError, match=r"send its path \(product\.path\)|Send its path \(product\.path\)"):
        pickle.dumps(ebom.load(gearbox_file))


def make_vault(folder, tool, count):
    """count products below folder (some in a subfolder), each the example
    with another number of bolts, and one file that is no E-BOM file."""
    with open(EXAMPLE, encoding="utf-8") as f:
        example = json.load(f)
    (folder / "sub").mkdir(parents=True)
    for i in range(count):
        product = copy.deepcopy(example)
        for reference in product["references"].values():
            instances = reference.get("instances", [])
            bolts = [x for x in instances if x.get("reference") == "BoltM8x25"]
            for extra in bolts[: i % (len(bolts) + 1)]:
                instances.remove(extra)
        source = folder / f"p{i}.json"
        source.write_text(json.dumps(product), encoding="utf-8")
        out = folder / ("sub" if i % 3 == 0 else "") / f"p{i}.xml"
        subprocess.run([tool, "export", str(source), "-o", str(out)], check=True)
        source.unlink()
    (folder / "sub" / "broken.xml").write_text("<E-BOM><unclosed", encoding="utf-8")


def test_the_vault_example_on_a_local_cluster_is_the_tool_file_by_file(tmp_path, tool):
    pytest.importorskip("dask.bag")
    pytest.importorskip("distributed")
    vault = tmp_path / "vault"
    make_vault(vault, tool, 8)
    script = os.path.join(SOURCE_DIR, "examples", "vault_dask.py")
    run = subprocess.run([sys.executable, script, str(vault), "--workers", "2", "--json"],
                         capture_output=True, text=True, timeout=240)
    assert run.returncode == 1, run.stderr  # the broken file has an error
    got = json.loads(run.stdout)
    assert "9 files, 1 errors" in run.stderr

    files = sorted(str(p) for p in vault.rglob("*.xml"))
    assert [r["file"] for r in got["files"]] == files
    total = {}
    for result in got["files"]:
        expected = tool_json(tool, "validate", "--format", "json", result["file"])[0]
        report = result["report"]
        assert [report["errors"], report["warnings"], report["infos"]] == [
            expected["counts"]["error"], expected["counts"]["warning"], expected["counts"]["info"]]
        assert [(f["code"], f["line"], f["column"]) for f in report["findings"]] == [
            (f["code"], f.get("line"), f.get("column")) for f in expected["findings"]]
        if report["errors"]:
            assert result["parts"] == []
            continue
        rows = tool_json(tool, "bom", "--kind", "parts", "--format", "json", result["file"])
        assert [(r["reference"], r["quantity"]) for r in result["parts"]] == [
            (r["reference"], r["quantity"]) for r in rows]
        for r in rows:
            total[r["reference"]] = total.get(r["reference"], 0) + r["quantity"]
    assert {p["reference"]: p["quantity"] for p in got["parts"]} == total
    assert len({r["parts"][-1]["quantity"] for r in got["files"] if r["parts"]}) > 1  # the files differ
