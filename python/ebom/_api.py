"""The functions of the package and the exceptions they raise."""

import json
import os
from typing import Optional, Union

from . import _ebom
from ._ebom import Product


class Error(Exception):
    """A failure of the E-BOM module; ``message`` says what and where."""

    def __init__(self, message: str):
        super().__init__(message)
        self.message = message


class LoadError(Error):
    """A file could not be loaded.

    ``reason`` is the kind of failure ("cannot open", "not well-formed XML",
    "not an E-BOM file", ...), ``path`` the file, ``line`` and ``column`` the
    place in it where the parser gave one (else None).
    """

    def __init__(self, message: str, reason: str, path: str, line: Optional[int] = None,
                 column: Optional[int] = None):
        super().__init__(message)
        self.reason = reason
        self.path = path
        self.line = line
        self.column = column


class ExportError(Error):
    """An export was refused; ``message`` names the item at fault (its JSON pointer)."""


def _fspath(path) -> str:
    return os.fsdecode(os.fspath(path))


def load(path) -> Product:
    """Loads the E-BOM file at path through the module's loader. Raises LoadError."""
    path = _fspath(path)
    ok, payload = _ebom.load(path)
    if not ok:
        raise LoadError(payload["message"], payload.get("reason", "failed"), path, payload.get("line"),
                        payload.get("column"))
    return payload


def export(product: Union[dict, str], path, tech_file=None, tech_append: bool = False) -> None:
    """Writes an E-BOM file through the export component, as ``ebom export`` does.

    product is a dict in the tool's JSON product format (docs/product-format.md)
    or that JSON as text; the file written is byte for byte the one the tool
    writes for it. tech_file sends the technological objects to a file of
    their own (tech_append: add them to that existing file). Raises ExportError
    naming the item at fault.
    """
    if isinstance(product, str):
        text = product
    elif isinstance(product, dict):
        try:
            text = json.dumps(product, ensure_ascii=False, allow_nan=False)
        except (TypeError, ValueError) as e:
            raise ExportError(f"product: {e}") from None
    else:
        raise TypeError("export takes a product dict or its JSON text")
    ok, payload = _ebom.export_json(text, "product", _fspath(path),
                                    _fspath(tech_file) if tech_file is not None else None, tech_append)
    if not ok:
        raise ExportError(payload["message"])
