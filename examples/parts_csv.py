#!/usr/bin/env python3
"""Prints the parts list of an E-BOM file as CSV: what to buy to build the product.

    python3 examples/parts_csv.py gearbox.xml > parts.csv

Needs the module `ebom` on the path (PYTHONPATH=build/python in the build tree).
"""

import csv
import sys

import ebom


def main(argv):
    if len(argv) != 2:
        print("usage: parts_csv.py FILE.xml", file=sys.stderr)
        return 2
    try:
        rows = ebom.bom(ebom.load(argv[1]), kind="parts")
    except ebom.Error as e:
        print(f"parts_csv.py: {e}", file=sys.stderr)
        return 1
    out = csv.writer(sys.stdout, lineterminator="\n")
    out.writerow(["Item", "Quantity", "Reference", "Name", "Document"])
    for row in rows:
        out.writerow([row.item, row.quantity, row.reference, row.name, row.document])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
