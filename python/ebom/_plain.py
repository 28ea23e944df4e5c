"""Results as plain values: dicts, lists, strings and numbers, which pickle,
print as JSON and cross process boundaries (a Dask cluster, a
multiprocessing pool) where the native objects cannot."""

from . import _ebom


def plain(value):
    """value with every result object of the module turned into a dict of its
    fields (in the order the object lists them), tuples into lists, and lists
    and dicts walked; other values as they are."""
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    kind = type(value)
    if kind in _RESULT_TYPES:
        return {name: plain(getattr(value, name)) for name in _fields(kind)}
    return value


def _fields(kind):
    return [name for name, member in vars(kind).items() if isinstance(member, property)]


def _to_dict(self):
    """This result as a plain dict (see ebom.plain)."""
    return plain(self)


def _refuse_pickle(self, protocol=None):
    raise TypeError(
        "an ebom.Product cannot be pickled: it is a view of a file loaded in this process. "
        "Send its path (product.path) and load it where it is needed, or plain values: "
        "product.to_dict() (its JSON product) or results through ebom.plain(...).")


# The values a product is read into (Attribute, Data, ...) and the results of
# validate, bom, diff and where_used. Documents, references and instances
# are views of a loaded product and stay with it.
_RESULT_TYPES = (
    _ebom.Attribute,
    _ebom.ObjectLink,
    _ebom.Data,
    _ebom.PtdLink,
    _ebom.TechObject,
    _ebom.Representation,
    _ebom.BomRow,
    _ebom.BomChange,
    _ebom.Change,
    _ebom.WhereUsed,
    _ebom.WhereUsedParent,
    _ebom.Finding,
    _ebom.ValidationReport,
)

for _kind in _RESULT_TYPES:
    setattr(_kind, "to_dict", _to_dict)
setattr(_ebom.Product, "__reduce_ex__", _refuse_pickle)
