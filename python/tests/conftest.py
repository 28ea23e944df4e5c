"""Shared fixtures: the built tool, the example product, a scratch directory."""

import json
import os
import subprocess

import pytest

SOURCE_DIR = os.environ.get("EBOM_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
EXAMPLE = os.path.join(SOURCE_DIR, "examples", "gearbox.json")


@pytest.fixture
def tool():
    path = os.environ.get("EBOM_TOOL")
    if not path:
        pytest.skip("EBOM_TOOL names no built ebom tool")
    return path


@pytest.fixture
def gearbox_dict():
    with open(EXAMPLE, encoding="utf-8") as f:
        return json.load(f)


@pytest.fixture
def gearbox_file(tmp_path, tool):
    """The example exported by the tool itself."""
    out = tmp_path / "gearbox.xml"
    subprocess.run([tool, "export", EXAMPLE, "-o", str(out)], check=True)
    return out
