"""E-BOM files from Python: load, export and inspect them through the E-BOM module.

    import ebom
    product = ebom.load("gearbox.xml")
    for path, instance in product.walk():
        print(path, instance.reference.name if instance.reference else "")

Every function calls the module itself (the same loader and export component
that the ``ebom`` tool drives); nothing of the file format is implemented
here. Loads and exports release the GIL, so threads can work on several files
at once.
"""

from ._ebom import (
    Attribute,
    BomChange,
    BomRow,
    Change,
    Data,
    Document,
    Finding,
    Instance,
    ObjectLink,
    Product,
    PtdLink,
    Reference,
    Representation,
    TechObject,
    ValidationReport,
    WhereUsed,
)
from ._api import (Error, ExportError, LoadError, bom, diff, export, finding_codes, load, product, validate,
                   where_used)
from ._plain import plain
from ._version import __version__

__all__ = [
    "Attribute",
    "BomChange",
    "BomRow",
    "Change",
    "Data",
    "Document",
    "Error",
    "Finding",
    "ExportError",
    "Instance",
    "LoadError",
    "ObjectLink",
    "Product",
    "PtdLink",
    "Reference",
    "Representation",
    "TechObject",
    "ValidationReport",
    "WhereUsed",
    "bom",
    "diff",
    "export",
    "finding_codes",
    "load",
    "plain",
    "product",
    "validate",
    "where_used",
    "__version__",
]
