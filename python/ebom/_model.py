"""The product as Python objects: what ``ebom.load`` returns.

Objects refer to each other directly (an instance to its reference and its
children, a document to the documents it points to); the repr of each shows
its own fields and only names what it refers to, so that printing an object
never walks the whole product.
"""

from dataclasses import dataclass, field
from typing import List, Optional, Tuple

Position = Tuple[float, float, float, float, float, float, float, float, float, float, float, float]
IDENTITY: Position = (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0)


@dataclass(frozen=True)
class Attribute:
    name: str
    value: str
    type: str = ""


@dataclass(frozen=True)
class ObjectLink:
    id: str
    source_id: str = ""
    relative_id: str = ""
    type: str = ""


@dataclass(frozen=True)
class Data:
    application: str
    data: str


@dataclass(eq=False)
class Document:
    identifier: str
    name: str
    file_path: str
    type: str
    source_uuid: str
    exposition: bool
    attributes: List[Attribute] = field(default_factory=list)
    points_to: List["Document"] = field(default_factory=list, repr=False)
    issued_from: Optional["Document"] = field(default=None, repr=False)


@dataclass(frozen=True)
class Representation:
    identifier: str
    name: str
    shape_id: Optional[str] = None
    shape_type: Optional[str] = None


@dataclass(eq=False)
class Reference:
    identifier: str
    name: str
    representations: List[Representation] = field(default_factory=list)
    attributes: List[Attribute] = field(default_factory=list)
    document_path: Optional[str] = None


@dataclass(eq=False)
class Instance:
    """One component of the instance tree: the top product or an instance below it.

    ``position`` holds the twelve values of the position matrix: entries 0-8
    the linear (rotation) part, 9-11 the translation, relative to the parent.
    """

    identifier: str
    name: str
    position: Position
    reference: Optional[Reference] = field(default=None, repr=False)
    children: List["Instance"] = field(default_factory=list, repr=False)

    @property
    def matrix(self) -> List[List[float]]:
        """The position as four rows of three: the rotation's rows, then the translation."""
        p = self.position
        return [list(p[0:3]), list(p[3:6]), list(p[6:9]), list(p[9:12])]

    def __repr__(self) -> str:
        reference = self.reference.identifier if self.reference else None
        return (f"Instance(identifier={self.identifier!r}, name={self.name!r}, "
                f"reference={reference!r}, children={len(self.children)})")


@dataclass(eq=False)
class PtdLink:
    name: str
    pointed_object: Optional[str] = None
    data: Optional[Data] = None
    doc_link: Optional[ObjectLink] = None


@dataclass(eq=False)
class TechObject:
    identifier: str
    name: str
    application: str
    owner: Optional[ObjectLink] = None
    data: List[Data] = field(default_factory=list)
    attributes: List[Attribute] = field(default_factory=list)
    ptd_links: List[PtdLink] = field(default_factory=list)


@dataclass(eq=False)
class Product:
    """Everything the loader read from one file, in the loader's order."""

    path: str
    root: Optional[Instance]
    instances: List[Instance] = field(repr=False)
    references: List[Reference] = field(repr=False)
    documents: List[Document] = field(repr=False)
    tech_objects: List[TechObject] = field(repr=False)

    def walk(self):
        """Yields (path, instance) depth first from the top product; path is the
        identifiers joined by "/". Each instance is visited once even where a
        file makes one the child of several (or of itself)."""
        if self.root is None:
            return
        seen = set()
        stack = [(self.root.identifier, self.root)]
        while stack:
            path, instance = stack.pop()
            if id(instance) in seen:
                continue
            seen.add(id(instance))
            yield path, instance
            for child in reversed(instance.children):
                stack.append((path + "/" + child.identifier, child))

    def __repr__(self) -> str:
        return (f"Product(path={self.path!r}, root={self.root!r}, instances={len(self.instances)}, "
                f"references={len(self.references)}, documents={len(self.documents)}, "
                f"tech_objects={len(self.tech_objects)})")


def _attributes(rows):
    return [Attribute(*row) for row in rows]


def _link(row):
    return ObjectLink(*row) if row is not None else None


def build_product(path: str, raw: dict) -> Product:
    """Turns the binding's plain tuples into linked objects."""
    documents = [Document(identifier, name, file_path, type_, uuid, exposition, _attributes(attributes))
                 for identifier, name, file_path, type_, uuid, exposition, _, _, attributes in raw["documents"]]
    for document, row in zip(documents, raw["documents"]):
        document.points_to = [documents[i] for i in row[6]]
        document.issued_from = documents[row[7]] if row[7] is not None else None

    references = [Reference(identifier, name, [Representation(*rep) for rep in reps], _attributes(attributes),
                            document_path)
                  for identifier, name, reps, attributes, document_path in raw["references"]]

    instances = [Instance(identifier, name, tuple(position),
                          references[reference] if reference is not None else None)
                 for identifier, name, position, reference, _ in raw["components"]]
    for instance, row in zip(instances, raw["components"]):
        instance.children = [instances[i] for i in row[4]]

    tech_objects = []
    for identifier, name, application, owner, data, attributes, links in raw["tech_objects"]:
        tech_objects.append(TechObject(
            identifier, name, application, _link(owner), [Data(*d) for d in data], _attributes(attributes),
            [PtdLink(link_name, pointed, Data(*link_data) if link_data is not None else None, _link(doc_link))
             for link_name, pointed, link_data, doc_link in links]))

    root = instances[raw["root"]] if raw["root"] is not None else None
    return Product(path, root, instances, references, documents, tech_objects)
