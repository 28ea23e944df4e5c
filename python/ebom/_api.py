"""The functions of the package and the exceptions they raise."""

import json
import os
import warnings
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


def product(path, nearest: bool = False) -> dict:
    """The product of the E-BOM file at path as a dict of the product format
    (docs/product-format.md), as ``ebom to-product`` writes it: ``export`` of
    it writes the same file again.

    A file that holds what the product cannot carry raises Error naming each
    item with its line; with nearest=True the product of the rest is returned
    and each item is reported as a warning. Raises LoadError when the file
    cannot be read.
    """
    path = _fspath(path)
    ok, payload = _ebom.product_json(path, nearest)
    if not ok:
        if payload["reason"] == "not carried":
            raise Error(payload["message"])
        raise LoadError(payload["message"], payload.get("reason", "failed"), path, payload.get("line"),
                        payload.get("column"))
    text, items = payload
    for line, element, reason in items:
        warnings.warn(f"{path}:{line}: {element}: {reason} (not carried)", stacklevel=2)
    return json.loads(text)


def _to_dict(self, nearest: bool = False) -> dict:
    """The product of the file this product was loaded from, as ``ebom.product`` gives it."""
    return product(self.path, nearest)


setattr(Product, "to_dict", _to_dict)


def _loaded(product) -> Product:
    return product if isinstance(product, Product) else load(product)


def _computed(work):
    try:
        return work()
    except _ebom.Failure as e:
        raise Error(str(e)) from None


def bom(product, kind: str = "summary"):
    """The rows of a bill of materials of a loaded product (or of the file at a path).

    kind is "summary" (every reference below the top product with its quantity
    in the whole product), "parts" (leaf parts only: what to buy), "indented"
    (one row per reference under each parent, quantity per parent, with
    ``level`` and ``parent``) or "top" (the first level). Each row has
    ``item``, ``quantity``, ``kind`` ("assembly" or "part"), ``reference``,
    ``name``, ``document`` and ``attributes``; the same rows as ``ebom bom``
    (an item number of more than 1000 levels shortened as the tool writes it).
    Coordinate systems are no BOM items.
    """
    product = _loaded(product)
    return _computed(lambda: _ebom.bom(product, kind))


def diff(old, new, tolerance: float = 1e-6, angle_tolerance: float = 1e-6, bom: bool = False):
    """What changed from old to new (loaded products or paths), as ``ebom diff`` reports it.

    Each change has ``change`` ("instance-added", "attribute-changed", ...),
    ``mark`` ("+", "-", "~"), ``subject`` (an instance path such as
    "Gearbox.1/Shaft.2/Bolt.1", or an identifier), ``field``, ``old_value``,
    ``new_value`` and, for a moved instance, ``translation``, ``distance`` and
    ``angle`` (degrees). tolerance is in the file's length unit,
    angle_tolerance in degrees. With bom=True, the changed quantities of the
    parts lists instead (``reference``, ``old_quantity``, ``new_quantity``,
    ``delta``). An empty list: nothing differs.
    """
    old, new = _loaded(old), _loaded(new)
    if bom:
        return _computed(lambda: _ebom.diff_bom(old, new))
    return _computed(lambda: _ebom.diff(old, new, tolerance, angle_tolerance))


def where_used(product, reference: str):
    """Every place the reference (its identifier) is used: ``paths`` of its
    instances (shortened past 1000 levels, as the tool writes them),
    ``parents`` (assemblies with the quantity in each) and ``total``; None
    when the product has no such reference."""
    product = _loaded(product)
    return _computed(lambda: _ebom.where_used(product, reference))


def validate(path):
    """Checks the file at path as ``ebom validate`` does: the shipped E-BOM
    schema, the module's rules and the writer's layout, in one pass.

    Returns a report with ``findings`` (each with ``code``, ``severity``
    "error", "warning" or "info", ``message``, ``line``, ``column`` and
    ``path`` of element names), the counts ``errors``, ``warnings``, ``infos``,
    and ``failed(strict=False)``. Never raises for a bad file: a file that
    cannot be read is a report with an error finding.
    """
    return _ebom.validate(_fspath(path))


def finding_codes():
    """Every code validate can report: (code, severity, when it is reported)."""
    return _ebom.finding_codes()


def _pointer_token(key: str) -> str:
    # A lone surrogate shows as \ud800 and the like, so that the message prints anywhere.
    key = key.replace("~", "~0").replace("/", "~1")
    return key.encode("utf-8", "backslashreplace").decode("utf-8")


def _lone_surrogate(value):
    """The JSON pointer, "key" or "string", and the code point of the first
    key or string of a JSON value (in document order) holding a surrogate
    code point, which UTF-8 cannot encode; None when there is none."""
    pending = [("", value, None)]
    while pending:
        where, item, key = pending.pop()
        for text, what in ((key, "key"), (item, "string")):
            if isinstance(text, str):
                bad = next((c for c in text if "\ud800" <= c <= "\udfff"), None)
                if bad is not None:
                    return where, what, ord(bad)
        if isinstance(item, dict):
            members = [(f"{where}/{_pointer_token(str(k))}", v, k) for k, v in item.items()]
            pending.extend(reversed(members))
        elif isinstance(item, (list, tuple)):
            pending.extend(reversed([(f"{where}/{i}", v, None) for i, v in enumerate(item)]))
    return None


def _surrogate_refusal(product, text: str, error: UnicodeEncodeError) -> str:
    if not isinstance(product, dict):
        try:
            product = json.loads(text)
        except ValueError:
            return (f"product: character {error.start} of the text is U+{ord(text[error.start]):04X}, "
                    "a lone surrogate, which no E-BOM file can hold")
    found = _lone_surrogate(product)
    if found is None:  # not reached: the text came from these values
        return "product: the text holds a lone surrogate, which no E-BOM file can hold"
    where, what, code = found
    return f"product: {where or '/'}: the {what} holds U+{code:04X}, a lone surrogate, which no E-BOM file can hold"


def export(product: Union[Product, dict, str], path, tech_file=None, tech_append: bool = False) -> None:
    """Writes an E-BOM file through the export component.

    product is a Product that ``load`` returned (written again as the C++
    face exports its value tree: loading the new file gives the same
    product), or a dict in the tool's JSON product format
    (docs/product-format.md) or that JSON as text, for which the file written
    is byte for byte the one ``ebom export`` writes. tech_file sends the
    technological objects to a file of their own (tech_append: add them to
    that existing file). Raises ExportError naming the item at fault.
    """
    tech = _fspath(tech_file) if tech_file is not None else None
    if isinstance(product, Product):
        ok, payload = _ebom.export_product(product, _fspath(path), tech, tech_append)
        if not ok:
            raise ExportError(payload["message"])
        return
    if isinstance(product, str):
        text = product
    elif isinstance(product, dict):
        try:
            text = json.dumps(product, ensure_ascii=False, allow_nan=False)
        except (TypeError, ValueError) as e:
            raise ExportError(f"product: {e}") from None
    else:
        raise TypeError("export takes a loaded Product, a product dict or its JSON text")
    try:
        data = text.encode("utf-8")
    except UnicodeEncodeError as e:
        raise ExportError(_surrogate_refusal(product, text, e)) from None
    ok, payload = _ebom.export_json(data, "product", _fspath(path), tech, tech_append)
    if not ok:
        raise ExportError(payload["message"])
