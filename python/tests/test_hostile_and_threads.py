"""Hostile files raise LoadError and never crash or hang the interpreter;
several threads load and export at once."""

import os
import random
import subprocess
import sys
import threading
import textwrap

import pytest

import ebom


def ebom_file(body, prolog=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n' + prolog + '<E-BOM Version="0.2">\n'
            '<Document Type="Assembly" Identifier="/p/top.VEKProduct" Name="top" FilePath="/p/top.VEKProduct"/>\n'
            '<Exposition Version="0.2"><Structure><Root Identifier="R" Name="R">' + body +
            '</Root></Structure></Exposition>\n</E-BOM>\n')


def hostile_files(directory, secret):
    """name -> (path, must_be_refused)"""
    laughs = '<!DOCTYPE E-BOM [<!ENTITY l0 "lol">' + "".join(
        f'<!ENTITY l{i} "' + f"&l{i - 1};" * 10 + '">' for i in range(1, 11)) + "]>\n"
    nested = "".join(f'<Child Identifier="C{i}" Name="c">' for i in range(100000)) + "</Child>" * 100000
    valid = ebom_file('<Child Identifier="C1" Name="bolt"><RefLink Id="P"/></Child>')
    rng = random.Random(7)
    cases = {
        "external_entity": (ebom_file("<Child Identifier='x' Name='x'>&leak;</Child>",
                                      f'<!DOCTYPE E-BOM [<!ENTITY leak SYSTEM "file://{secret}">]>\n').encode(), True),
        "external_dtd": (ebom_file("", '<!DOCTYPE E-BOM SYSTEM "http://127.0.0.1:9/E-BOM.dtd">\n').encode(), True),
        "billion_laughs": (ebom_file("<Child Identifier='x' Name='x'>&l10;</Child>", laughs).encode(), True),
        "nested_100000": (ebom_file(nested).encode(), False),
        "invalid_utf8": (ebom_file('<Child Identifier="bad\xc3\x28" Name="x"/>').encode("latin-1"), True),
        "truncated": (valid[: len(valid) // 2].encode(), True),
        "nul_byte": (valid.replace("<Exposition", '<Document Identifier="a\0b"/><Exposition').encode(), True),
        "binary_garbage": (bytes(rng.randrange(256) for _ in range(64 << 10)), True),
        "empty": (b"", True),
        "own_child": (ebom_file('<Child Identifier="A" Name="a"><Child Identifier="B" Name="b">'
                                '<Child Identifier="A" Name="a"/></Child></Child>').encode(), False),
    }
    out = {}
    for name, (content, refused) in cases.items():
        path = os.path.join(directory, name + ".xml")
        with open(path, "wb") as f:
            f.write(content)
        out[name] = (path, refused)
    os.mkdir(os.path.join(directory, "a_directory"))
    out["directory"] = (os.path.join(directory, "a_directory"), True)
    out["missing"] = (os.path.join(directory, "does-not-exist.xml"), True)
    fifo = os.path.join(directory, "fifo.xml")
    os.mkfifo(fifo)
    out["named_pipe"] = (fifo, True)
    return out


def test_hostile_files_raise_load_error_in_a_child_interpreter(tmp_path):
    secret = tmp_path / "secret.txt"
    secret.write_text("SECRET-must-never-be-read")
    files = hostile_files(str(tmp_path), str(secret))
    # A child interpreter, so that a crash or hang shows as such instead of
    # taking the test run down with it.
    script = textwrap.dedent("""
        import sys, ebom
        for name, path in zip(sys.argv[1::2], sys.argv[2::2]):
            try:
                product = ebom.load(path)
                print(name, "read", len(product.instances), flush=True)
            except ebom.LoadError as e:
                assert e.path == path and e.reason and e.message
                print(name, "refused", flush=True)
    """)
    args = [a for name, (path, _) in files.items() for a in (name, path)]
    result = subprocess.run([sys.executable, "-c", script, *args], capture_output=True, text=True, timeout=240)
    assert result.returncode == 0, result.stderr
    outcome = dict(line.split()[:2] for line in result.stdout.splitlines())
    for name, (_, refused) in files.items():
        assert name in outcome, f"{name}: no answer"
        if refused:
            assert outcome[name] == "refused", name
    assert "SECRET" not in result.stdout + result.stderr


def test_threads_load_and_export_at_once(tmp_path, gearbox_dict):
    reference_file = tmp_path / "reference.xml"
    ebom.export(gearbox_dict, reference_file)
    expected_bytes = reference_file.read_bytes()
    expected_paths = [path for path, _ in ebom.load(reference_file).walk()]
    failures = []

    def work(n):
        try:
            for round_ in range(10):
                if n % 2:
                    out = tmp_path / f"out-{n}-{round_}.xml"
                    ebom.export(gearbox_dict, out)
                    if out.read_bytes() != expected_bytes:
                        failures.append(f"thread {n}: export differs")
                else:
                    if [p for p, _ in ebom.load(reference_file).walk()] != expected_paths:
                        failures.append(f"thread {n}: load differs")
        except Exception as e:  # noqa: BLE001 - reported below
            failures.append(f"thread {n}: {e!r}")

    threads = [threading.Thread(target=work, args=(n,)) for n in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=120)
    assert not any(t.is_alive() for t in threads)
    assert failures == []
