#!/usr/bin/env python3
"""Validates every E-BOM file of a folder and sums their parts lists, on Dask.

    python3 examples/vault_dask.py VAULT/                          # this machine's cores
    python3 examples/vault_dask.py VAULT/ --scheduler tcp://host:8786   # a cluster

Each file is loaded and checked on a worker; only plain results (dicts and
lists) travel back, since a loaded ebom.Product is a view into the worker's
memory. Needs the module `ebom` on every worker's path (PYTHONPATH=build/python
in the build tree) and the files at the same path on every worker (a shared
file system). Prints one line per file, the summed parts list and a summary;
--json prints all of it as one JSON object instead. The exit status is 1 when
a file has errors.
"""

import argparse
import json
import os
import sys
import time

import dask
import dask.bag as db
from dask.distributed import Client, LocalCluster

import ebom


def check(path):
    """The validation report of one file and its parts list, as plain values."""
    report = ebom.validate(path).to_dict()
    try:
        parts = [row.to_dict() for row in ebom.bom(path, kind="parts")]
    except ebom.Error as e:  # a file that cannot be loaded has no parts list
        parts, report["load_error"] = [], e.message
    return {"file": path, "report": report, "parts": parts}


def add_parts(total, result):
    """total (reference -> quantity, name) with the parts of one file added."""
    for row in result["parts"]:
        quantity, name = total.get(row["reference"], (0, row["name"]))
        total[row["reference"]] = (quantity + row["quantity"], name)
    return total


def merge_totals(a, b):
    for reference, (quantity, name) in b.items():
        had, _ = a.get(reference, (0, name))
        a[reference] = (had + quantity, name)
    return a


def e_bom_files(folder):
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.join(root, n) for n in names if n.lower().endswith(".xml")]
    return sorted(found)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--scheduler", help="address of a Dask scheduler; default: a cluster of this machine's cores")
    parser.add_argument("--workers", type=int, help="processes of the local cluster (default: one per core)")
    parser.add_argument("--json", action="store_true", help="print the results as one JSON object")
    args = parser.parse_args(argv[1:])

    files = e_bom_files(args.folder)
    if not files:
        print(f"vault_dask.py: no .xml file below {args.folder}", file=sys.stderr)
        return 2
    started = time.monotonic()
    cluster = None
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
    try:
        # One task per file, in the order of the files; the parts lists are
        # summed on the workers, from the same tasks.
        results = db.from_sequence(files, npartitions=len(files)).map(check)
        per_file, total = dask.compute(results, results.fold(add_parts, merge_totals, initial={}))
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    seconds = time.monotonic() - started

    errors = sum(r["report"]["errors"] for r in per_file)
    warnings = sum(r["report"]["warnings"] for r in per_file)
    parts = [{"reference": k, "name": n, "quantity": q} for k, (q, n) in sorted(total.items())]
    if args.json:
        json.dump({"files": per_file, "parts": parts, "errors": errors, "warnings": warnings}, sys.stdout)
        print()
    else:
        for r in per_file:
            rep = r["report"]
            print(f"{r['file']}: {rep['errors']} errors, {rep['warnings']} warnings, {rep['infos']} infos")
        for p in parts:
            print(f"{p['quantity']:>8}  {p['reference']}  {p['name']}")
    print(f"{len(files)} files, {errors} errors, {warnings} warnings in {seconds:.1f} s", file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
