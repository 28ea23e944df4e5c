#!/usr/bin/env python3
"""ebom.load beside the module's LoadFile, a bare Xerces-C SAX parse of the same file and lxml.

    python3 python/bench/load_bench.py --build build-bench [--sizes 10000,100000] [--runs 3]

Every case runs in fresh processes (cold, what a one-shot script sees; the
median of --runs) and, for ebom.load, also repeated in this process (warm).
LoadFile and the bare parse are ebom_bench's own cases, run through its
--child mode, so all three read the same file in the same run. A Python
child measures only the load, not the interpreter's start or the import.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

# What every child measures with: the resident memory now and at its peak.
MEMORY = """
import sys, time
def kb(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1])
    return -1
"""

CHILD = MEMORY + """
import ebom
before = kb("VmRSS:")
start = time.perf_counter()
product = ebom.load(sys.argv[1])
seconds = time.perf_counter() - start
print(f"{seconds:.9f} {(kb('VmHWM:') - before) * 1024}")
"""


# The peer a Python user would write instead: lxml parses the file and a walk
# builds the same instance tree (identifier, name, reference, the twelve
# position values, children), with entities and the network off.
LXML_CHILD = MEMORY + """
from lxml import etree
before = kb("VmRSS:")
start = time.perf_counter()
parser = etree.XMLParser(resolve_entities=False, no_network=True, huge_tree=True)
root = etree.parse(sys.argv[1], parser).getroot()
def instance(e):
    position = e.find("Position")
    link = e.find("RefLink")
    return {"id": e.get("Identifier"), "name": e.get("Name"),
            "reference": link.get("Id") if link is not None else None,
            "position": [float(v.text) for v in position] if position is not None else None,
            "children": [instance(c) for c in e.iterfind("Child")]}
tree = [instance(r) for r in root.iter("Root")]
seconds = time.perf_counter() - start
print(f"{seconds:.9f} {(kb('VmHWM:') - before) * 1024}")
"""


def child_figures(command, env=None):
    out = subprocess.run(command, capture_output=True, text=True, env=env, check=True).stdout.split()
    return float(out[0]), float(out[1])


def cold(command, runs, env=None):
    figures = [child_figures(command, env) for _ in range(runs)]
    return statistics.median(s for s, _ in figures), figures[0][1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="build directory with bench/ and python/")
    parser.add_argument("--sizes", default="10000,100000")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    bench = os.path.join(args.build, "bench", "ebom_bench")
    generate = os.path.join(args.build, "bench", "ebom_generate")
    python_dir = os.path.join(args.build, "python")
    env = dict(os.environ, PYTHONPATH=python_dir)
    sys.path.insert(0, python_dir)
    import ebom  # noqa: E402 - from the build tree named on the command line

    rows = []
    with tempfile.TemporaryDirectory() as work:
        for n in (int(s) for s in args.sizes.split(",")):
            path = os.path.join(work, f"assembly-{n}.xml")
            subprocess.run([generate, "--instances", str(n), "--repeated", "0.05", path], check=True,
                           stdout=subprocess.DEVNULL)
            mb = os.path.getsize(path) / 1e6
            bare, _ = cold([bench, "--child", "BareParse", str(n), f"--dir={work}"], args.runs)
            load_file, load_file_peak = cold([bench, "--child", "LoadFile", str(n), f"--dir={work}"], args.runs)
            py_cold, py_peak = cold([sys.executable, "-c", CHILD, path], args.runs, env)
            warm = []
            for _ in range(args.runs):
                start = time.perf_counter()
                ebom.load(path)
                warm.append(time.perf_counter() - start)
            py_warm = min(warm)
            rows.append(("BareParse", n, mb, bare, None, bare, None))
            rows.append(("LoadFile", n, mb, load_file, None, bare, load_file_peak))
            rows.append(("ebom.load (Python)", n, mb, py_cold, py_warm, bare, py_peak, load_file))
            try:
                lxml_cold, lxml_peak = cold([sys.executable, "-c", LXML_CHILD, path], args.runs)
                rows.append(("lxml parse and walk (peer)", n, mb, lxml_cold, None, bare, lxml_peak, load_file))
            except subprocess.CalledProcessError:
                print("lxml is not installed: its row is left out (Debian: python3-lxml)", file=sys.stderr)

    print("\n| case | instances | file MB | µs/instance cold | × bare cold | × LoadFile cold | "
          "µs/instance warm | peak MB |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for row in rows:
        name, n, mb, seconds, warm, bare = row[:6]
        peak = row[6]
        load_file = row[7] if len(row) > 7 else None
        print(f"| {name} | {n:,} | {mb:.1f} | {seconds / n * 1e6:.2f} | {seconds / bare:.2f} | "
              f"{'' if load_file is None else f'{seconds / load_file:.2f}'} | "
              f"{'' if warm is None else f'{warm / n * 1e6:.2f}'} | "
              f"{'' if peak is None else f'{peak / 1e6:.0f}'} |")
    met = all(row[3] <= 2 * row[7] for row in rows if len(row) > 7 and row[0].startswith("ebom"))
    print(f"\nebom.load <= 2x LoadFile (cold): {'met' if met else 'MISSED'}")


if __name__ == "__main__":
    main()
