"""The package as users and their tools see it: its version, its type stubs
checked against the built module by mypy's stubtest, and help() on it."""

import os
import pydoc
import subprocess
import sys

import pytest

import ebom

HERE = os.path.dirname(os.path.abspath(__file__))


def test_version_is_the_projects():
    source = os.environ.get("EBOM_SOURCE_DIR", os.path.join(HERE, "..", ".."))
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
        assert "project(EBOM VERSION %s " % ebom.__version__ in f.read()


def test_package_is_typed():
    package = os.path.dirname(ebom.__file__)
    assert os.path.isfile(os.path.join(package, "py.typed"))
    assert os.path.isfile(os.path.join(package, "_ebom.pyi"))


def test_stubs_match_the_module():
    try:
        import mypy.stubtest  # noqa: F401
    except ImportError:
        pytest.skip("mypy is not installed for %s (Debian: mypy, in scripts/install-deps.sh)" % sys.executable)
    run = subprocess.run([sys.executable, "-m", "mypy.stubtest", "ebom", "--allowlist",
                          os.path.join(HERE, "stubtest-allowlist.txt")],
                         capture_output=True, text=True, cwd=os.path.dirname(os.path.dirname(ebom.__file__)))
    assert run.returncode == 0, run.stdout + run.stderr


@pytest.mark.parametrize("name", ["Product", "Instance", "Reference", "Document", "Attribute", "TechObject",
                                  "Finding", "ValidationReport", "BomRow", "Change", "WhereUsed", "load",
                                  "validate", "bom", "diff", "export", "where_used", "product"])
def test_every_public_name_has_a_docstring(name):
    doc = getattr(ebom, name).__doc__
    assert doc and doc.strip() and not doc.startswith(name + "("), name


def test_help_is_readable():
    text = pydoc.render_doc(ebom, renderer=pydoc.plaintext)
    assert "E-BOM files from Python" in text
    assert "class Product" in text
    assert "__version__" not in text or ebom.__version__ in text
