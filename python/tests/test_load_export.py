"""Load and export through the module: the gearbox round trip, failures as
exceptions with their fields."""

import json
import os
import subprocess

import pytest

import ebom

from conftest import SOURCE_DIR


def test_export_from_a_dict_writes_what_the_tool_writes(tmp_path, gearbox_dict, gearbox_file):
    out = tmp_path / "from-python.xml"
    ebom.export(gearbox_dict, out)
    assert out.read_bytes() == gearbox_file.read_bytes()


def attributes(rows):
    return [(a.name, a.value, a.type) for a in rows]


def link(l):
    return None if l is None else {"id": l.id, "sourceId": l.source_id, "relativeId": l.relative_id, "type": l.type}


def data(d):
    return None if d is None else {"application": d.application, "data": d.data}


def as_inspect_json(product):
    """The loaded product in the shape of `ebom inspect --json`."""
    documents = {d: i for i, d in enumerate(product.documents)}
    references = {r: i for i, r in enumerate(product.references)}
    instances = {c: i for i, c in enumerate(product.instances)}

    def attrs(rows):
        return [{"name": n, "value": v, "type": t} for n, v, t in attributes(rows)]

    return {
        "documents": [{
            "identifier": d.identifier, "name": d.name, "filePath": d.file_path, "type": d.type,
            "sourceUuid": d.source_uuid, "exposition": d.exposition,
            "pointsTo": [documents[t] for t in d.points_to],
            "issuedFrom": documents[d.issued_from] if d.issued_from else None,
            "attributes": attrs(d.attributes)} for d in product.documents],
        "references": [{
            "identifier": r.identifier, "name": r.name,
            "reps": [{"identifier": p.identifier, "name": p.name,
                      "shape": None if p.shape_id is None else {"id": p.shape_id, "type": p.shape_type}}
                     for p in r.representations],
            "attributes": attrs(r.attributes)} for r in product.references],
        "components": [{
            "identifier": c.identifier, "name": c.name,
            "reference": references[c.reference] if c.reference else None,
            "position": list(c.position),
            "children": [instances[k] for k in c.children]} for c in product.instances],
        "root": instances[product.root] if product.root else None,
        "techObjects": [{
            "identifier": o.identifier, "name": o.name, "application": o.application, "owner": link(o.owner),
            "data": [data(d) for d in o.data], "attributes": attrs(o.attributes),
            "ptdLinks": [{"name": l.name, "pointedObject": l.pointed_object, "data": data(l.data),
                          "docLink": link(l.doc_link)} for l in o.ptd_links]} for o in product.tech_objects],
    }


def without_empty(value):
    """Drops members that one side writes as null or [] and the other leaves out."""
    if isinstance(value, dict):
        return {k: without_empty(v) for k, v in value.items() if v is not None and v != []}
    if isinstance(value, list):
        return [without_empty(v) for v in value]
    return value


def test_load_reads_what_the_tool_reads(gearbox_file, tool):
    inspected = json.loads(subprocess.run([tool, "inspect", "--json", str(gearbox_file)], check=True,
                                          capture_output=True, text=True).stdout)
    assert without_empty(as_inspect_json(ebom.load(gearbox_file))) == without_empty(inspected)


def test_the_gearbox_loads_back_as_it_went_in(tmp_path, gearbox_dict):
    out = tmp_path / "gearbox.xml"
    ebom.export(gearbox_dict, out)
    product = ebom.load(out)

    # Every position given survives bit for bit, every attribute with its value.
    positions = {instance.position for instance in product.instances}
    given = [tuple(float(v) for v in instance["position"])
             for reference in gearbox_dict["references"].values()
             for instance in reference.get("instances", []) if "position" in instance]
    assert len(given) > 5
    assert all(p in positions for p in given)
    loaded_attributes = {(a.name, a.value) for r in product.references for a in r.attributes}
    for reference in gearbox_dict["references"].values():
        for attribute in reference.get("attributes", []):
            assert (attribute["name"], str(attribute["value"])) in loaded_attributes

    paths = [path for path, _ in product.walk()]
    assert len(paths) == len(product.instances)
    assert any(path.endswith("/Bolt.1") for path in paths)
    assert all(isinstance(i.children, list) and isinstance(i.identifier, str) for i in product.instances)
    assert all(len(i.matrix) == 4 and all(len(row) == 3 for row in i.matrix) for i in product.instances)
    assert product.tech_objects, "the example's technological objects are loaded"
    assert "Instance(identifier=" in repr(product.root)
    assert product.root == product.instances[0] and product.root.children[0] in product.instances


@pytest.mark.parametrize("text, reason, line, column", [
    (None, "cannot open", None, None),
    (b"<E-BOM Version='0.2'>\n  <unclosed>\n</E-BOM>", "not well-formed XML", 3, 3),
    (b"<?xml version='1.0'?><other/>", "not an E-BOM file", None, None),
    (b"<other>\n<a></b></other>", "not an E-BOM file", None, None),
    (b"# E-BOM module\n\n`<ebom/ebom.hpp>` gives programs\n", "not well-formed XML", 1, 1),
    (b"<E-BOM Version='0.1'></E-BOM>", "unsupported version", None, None),
    (b"<E-BOM Version='0.2'><Document Name='b\xf5\x80\x80\x80t'/></E-BOM>", "invalid UTF-8", 1, None),
    (b'{"product": {}}', "JSON, not XML", None, None),
])
def test_a_failed_load_raises_load_error_with_its_fields(tmp_path, text, reason, line, column):
    path = tmp_path / "bad.xml"
    if text is not None:
        path.write_bytes(text)
    with pytest.raises(ebom.LoadError) as caught:
        ebom.load(path)
    e = caught.value
    assert (e.path, e.reason) == (str(path), reason)
    if line is not None:
        assert e.line == line
    if column is not None:
        assert e.column == column
    assert str(path) in str(e) and e.message == str(e)


@pytest.mark.parametrize("change, pointer", [
    (lambda p: p["product"].__setitem__("reference", "NoSuchReference"), "/product"),
    (lambda p: p["product"].__setitem__("position", [1, 0, 0]), "/product/position"),
])
def test_a_refused_export_raises_export_error_naming_the_item(tmp_path, gearbox_dict, change, pointer):
    change(gearbox_dict)
    out = tmp_path / "refused.xml"
    with pytest.raises(ebom.ExportError) as caught:
        ebom.export(gearbox_dict, out)
    assert pointer in caught.value.message
    assert not out.exists()


@pytest.mark.parametrize("change, refusal", [
    (lambda p: p["product"].__setitem__("name", "a\ud800b"), "/product/name: the string holds U+D800"),
    (lambda p: p["references"]["Shaft"]["instances"][2].__setitem__("name", "\udfff"),
     "/references/Shaft/instances/2/name: the string holds U+DFFF"),
    (lambda p: p["references"].__setitem__("Bo/lt\udc00", {"kind": "part"}),
     "/references/Bo~1lt\\udc00: the key holds U+DC00"),
])
def test_a_lone_surrogate_is_refused_with_its_pointer(tmp_path, gearbox_dict, change, refusal):
    change(gearbox_dict)
    out = tmp_path / "surrogate.xml"
    for product in (gearbox_dict, json.dumps(gearbox_dict, ensure_ascii=False)):
        with pytest.raises(ebom.ExportError) as caught:
            ebom.export(product, out)
        assert refusal in caught.value.message
        assert caught.value.message.encode("utf-8")  # the message holds no surrogate itself
    assert not out.exists()


def test_export_refuses_what_is_not_a_product(tmp_path, gearbox_dict):
    gearbox_dict["product"]["position"] = [float("nan")] * 12
    with pytest.raises(ebom.ExportError):
        ebom.export(gearbox_dict, tmp_path / "nan.xml")
    with pytest.raises(ebom.ExportError, match=r"character 6 of the text is U\+D800"):
        ebom.export('{"a": \ud800', tmp_path / "x.xml")
    with pytest.raises(TypeError):
        ebom.export(42, tmp_path / "x.xml")


def test_a_loaded_product_exports_to_a_file_that_loads_the_same(tmp_path, gearbox_file):
    first = ebom.load(gearbox_file)
    again = tmp_path / "again.xml"
    ebom.export(first, again)
    second = ebom.load(again)
    assert ebom.diff(first, second) == []
    assert [(path, i.name, i.position) for path, i in first.walk()] == [
        (path, i.name, i.position) for path, i in second.walk()]
    assert without_empty(as_inspect_json(second)) == without_empty(as_inspect_json(first))


def test_texts_heavy_in_escapes_export_validate_and_load_back(tmp_path):
    # Well over a thousand escaped characters: every reader takes them all.
    marks = "&<>\"'" * 40
    product = {"product": {"reference": "Top", "name": "Top " + marks},
               "references": {"Top": {"kind": "assembly", "document": "/p/Top.VEKProduct",
                                      "instances": [{"reference": "P", "id": f"P.{i}", "name": marks}
                                                    for i in range(100)]},
                              "P": {"kind": "part", "document": "/p/P&<>.VEKPart",
                                    "attributes": [{"name": "R&D", "value": marks}]}}}
    out = tmp_path / "marks.xml"
    ebom.export(product, out)
    assert out.read_text(encoding="utf-8").count("&amp;") > 4000
    loaded = ebom.load(out)
    assert loaded.root.name == "Top " + marks
    assert [i.name for i in loaded.root.children] == [marks] * 100
    assert not ebom.validate(out).findings


def test_a_loaded_product_deeper_than_an_export_takes_is_refused_and_nothing_written(tmp_path):
    levels = 300
    body = "".join(f'<Child Identifier="N{i}" Name="n">' for i in range(levels))
    deep = tmp_path / "deep.xml"
    deep.write_text('<?xml version="1.0"?>\n<E-BOM Version="0.2"><Exposition Version="0.2"><Structure>'
                    '<Root Identifier="R" Name="R">' + body + "</Child>" * levels +
                    "</Root></Structure></Exposition></E-BOM>\n", encoding="utf-8")
    product = ebom.load(deep)
    out = tmp_path / "out.xml"
    with pytest.raises(ebom.ExportError) as caught:
        ebom.export(product, out)
    assert caught.value.message == f'{deep}: instance "N256": assemblies nested more than 256 levels deep'
    assert not out.exists()


def test_product_gives_what_to_product_writes(tmp_path, tool, gearbox_file):
    written = subprocess.run([tool, "to-product", str(gearbox_file)], check=True, capture_output=True, text=True)
    expected = json.loads(written.stdout)
    assert ebom.product(gearbox_file) == expected
    assert ebom.load(gearbox_file).to_dict() == expected
    # And the dict exports the same file again.
    again = tmp_path / "again.xml"
    ebom.export(expected, again)
    assert again.read_bytes() == gearbox_file.read_bytes()


def test_product_of_a_file_from_elsewhere(tmp_path):
    fixture = os.path.join(SOURCE_DIR, "kit", "tests", "data", "to-product", "elsewhere.xml")
    with pytest.raises(ebom.Error, match=r"elsewhere.xml:21: Note: the export writes no \"Note\"") as refused:
        ebom.product(fixture)
    assert not isinstance(refused.value, ebom.LoadError)
    with pytest.warns(UserWarning, match=r"elsewhere.xml:9: Child: has an attribute \"Color\""):
        nearest = ebom.product(fixture, nearest=True)
    assert nearest["references"]["P"]["attributes"] == [{"name": "Material", "value": "steel", "type": "String"}]
    with pytest.raises(ebom.LoadError) as missing:
        ebom.product(tmp_path / "missing.xml")
    assert missing.value.reason == "cannot open"
