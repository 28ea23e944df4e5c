"""The BOM kinds, the diff and where-used from Python give what the tool gives."""

import json
import subprocess

import pytest

import ebom


def tool_json(tool, *args):
    result = subprocess.run([tool, *args], capture_output=True, text=True)
    assert result.returncode in (0, 1), result.stderr
    return json.loads(result.stdout)


def attributes(rows):
    return [{"name": a.name, "value": a.value, "type": a.type} for a in rows]


@pytest.mark.parametrize("kind", ["summary", "parts", "indented", "top"])
def test_every_bom_kind_is_the_tool_s(gearbox_file, tool, kind):
    expected = tool_json(tool, "bom", "--kind", kind, "--format", "json", str(gearbox_file))
    rows = ebom.bom(ebom.load(gearbox_file), kind)
    got = [{"level": r.level, "item": r.item, "parent": r.parent, "quantity": r.quantity, "kind": r.kind,
            "reference": r.reference, "name": r.name, "document": r.document,
            "attributes": attributes(r.attributes)} for r in rows]
    fields = set().union(*(row.keys() for row in expected))
    assert len(got) == len(expected) > 0
    assert [{k: v for k, v in row.items() if k in fields} for row in got] == expected
    assert ebom.bom(str(gearbox_file), kind)[0].item == rows[0].item  # a path does as well


def test_bom_refuses_an_unknown_kind(gearbox_file):
    with pytest.raises(ValueError):
        ebom.bom(ebom.load(gearbox_file), "everything")


def test_diff_is_the_tool_s(tmp_path, gearbox_file, tool):
    changed = tmp_path / "changed.xml"
    text = gearbox_file.read_text(encoding="utf-8")
    # Another identifier for every Bolt.1 (renamed instances) and a
    # translation value of the first Bolt.2 changed (a moved instance).
    text = text.replace('Identifier = "Bolt.1"', 'Identifier = "Bolt.9"')
    first, rest = text.split('Identifier = "Bolt.2"', 1)
    rest = rest.replace("<T3>118.000000000000000</T3>", "<T3>119.000000000000000</T3>", 1)
    text = first + 'Identifier = "Bolt.2"' + rest
    changed.write_text(text, encoding="utf-8")

    expected = tool_json(tool, "diff", "--format", "json", str(gearbox_file), str(changed))["changes"]
    changes = ebom.diff(gearbox_file, changed)
    assert {c["change"] for c in expected} >= {"instance-renamed", "instance-moved"}
    assert [(c.change, c.mark, c.subject) for c in changes] == [
        (c["change"], c["mark"], c["subject"]) for c in expected]
    moved = next(c for c in changes if c.change == "instance-moved")
    assert moved.distance == pytest.approx(1.0) and moved.translation[2] == pytest.approx(1.0)
    # Beyond the tolerance only: a looser one hides the move.
    assert not any(c.change == "instance-moved" for c in ebom.diff(gearbox_file, changed, tolerance=2.0))

    product = ebom.load(gearbox_file)
    assert ebom.diff(product, product) == []
    assert ebom.diff(product, changed, bom=True) == []  # quantities did not change


def test_where_used_is_the_tool_s(gearbox_file, tool):
    expected = tool_json(tool, "where-used", "--format", "json", str(gearbox_file), "BoltM8x25")
    places = ebom.where_used(ebom.load(gearbox_file), "BoltM8x25")
    assert (places.reference, places.total, places.paths) == (
        expected["reference"], expected["total"], expected["paths"])
    assert [(p.reference, p.quantity, p.instances) for p in places.parents] == [
        (p["reference"], p["quantity"], p["instances"]) for p in expected["parents"]]
    assert ebom.where_used(ebom.load(gearbox_file), "NoSuchReference") is None


def test_the_example_script_lists_the_parts(gearbox_file):
    import os
    import sys
    from conftest import SOURCE_DIR

    script = os.path.join(SOURCE_DIR, "examples", "parts_csv.py")
    result = subprocess.run([sys.executable, script, str(gearbox_file)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    parts = ebom.bom(ebom.load(gearbox_file), "parts")
    assert lines[0] == "Item,Quantity,Reference,Name,Document"
    assert len(lines) == 1 + len(parts)
    assert lines[1].split(",")[:3] == [parts[0].item, str(parts[0].quantity), parts[0].reference]
    missing = subprocess.run([sys.executable, script, "/no/such.xml"], capture_output=True, text=True)
    assert missing.returncode == 1 and "cannot open" in missing.stderr


def chain(levels, prefix):
    """A product nested levels deep: instance PREFIX<i> of reference P below each."""
    body = "".join(f'<Child Identifier="{prefix}{i}" Name="n">\n<RefLink Id="P"/>\n' for i in range(levels))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<E-BOM Version="0.2">\n<Exposition Version="0.2"><Structure>\n'
            '<Root Identifier="R" Name="R">\n' + body + "</Child>" * levels +
            '</Root>\n<Reference Identifier="P" Name="p"/></Structure></Exposition>\n</E-BOM>\n')


def test_deep_paths_and_item_numbers_are_the_tool_s(tmp_path, tool):
    deep, renamed = tmp_path / "deep.xml", tmp_path / "renamed.xml"
    deep.write_text(chain(1010, "N"), encoding="utf-8")
    renamed.write_text(chain(1010, "M"), encoding="utf-8")
    product = ebom.load(deep)

    rows = ebom.bom(product, "indented")
    expected = tool_json(tool, "bom", "--kind", "indented", "--format", "json", str(deep))
    assert [(r.level, r.item) for r in rows] == [(r["level"], r["item"]) for r in expected]
    assert rows[-1].item == "1." * 6 + "...(992 levels)" + ".1" * 12

    paths = tool_json(tool, "where-used", "--format", "json", str(deep), "P")["paths"]
    assert ebom.where_used(product, "P").paths == paths
    walked = [path for path, _ in product.walk()]
    assert walked == ["R"] + paths
    assert walked[-1] == "R/N0/N1/N2/N3/N4/...(993 levels)/" + "/".join(f"N{i}" for i in range(998, 1010))

    expected = tool_json(tool, "diff", "--format", "json", str(deep), str(renamed))["changes"]
    changes = ebom.diff(product, renamed)
    assert len(changes) == 1010
    assert [(c.subject, c.old_path) for c in changes] == [(c["subject"], c["oldPath"]) for c in expected]
