#!/usr/bin/env python3
"""A vault of files checked three ways: one tool process per file in turn,
one `ebom validate -j N` over all of them, and the Dask example on a local
cluster of N worker processes.

    python3 python/bench/vault_bench.py --build build-bench [--files 100] [--instances 10000] [--jobs N]

Prints files per second and each way's ratio to the sequential run (the
median of --runs). The files are one generated assembly linked under many
names, so all three read the same bytes from the page cache; the first Dask
row includes the start of its cluster, as a user running the example sees
it, the second the same tasks (validate and parts list per file) on a
cluster that is already up.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command, env=None):
    start = time.perf_counter()
    result = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        raise SystemExit(f"{command[0]} failed ({result.returncode}): {result.stderr[-2000:]}")
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="build directory with tools/, bench/ and python/")
    parser.add_argument("--files", type=int, default=100)
    parser.add_argument("--instances", type=int, default=10000)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    tool = os.path.join(args.build, "tools", "ebom", "ebom")
    generate = os.path.join(args.build, "bench", "ebom_generate")
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    example = os.path.join(source, "examples", "vault_dask.py")
    env = dict(os.environ, PYTHONPATH=os.path.join(args.build, "python"))

    with tempfile.TemporaryDirectory() as work:
        vault = os.path.join(work, "vault")
        os.mkdir(vault)
        first = os.path.join(work, "assembly.xml")
        subprocess.run([generate, "--instances", str(args.instances), first], check=True)
        files = []
        for i in range(args.files):
            files.append(os.path.join(vault, f"p{i:04}.xml"))
            os.link(first, files[-1])

        def sequential():
            start = time.perf_counter()
            for f in files:
                timed([tool, "validate", f])
            return time.perf_counter() - start

        def warm_cluster():
            # The same tasks on a cluster that is already up, as a service
            # that keeps one sees them: the median of three computes.
            sys.path.insert(0, os.path.join(args.build, "python"))
            os.environ["PYTHONPATH"] = env["PYTHONPATH"]
            import dask.bag as db
            from dask.distributed import Client, LocalCluster
            sys.path.insert(0, os.path.dirname(example))
            import vault_dask

            with LocalCluster(n_workers=args.jobs, threads_per_worker=1, processes=True,
                              dashboard_address=None) as cluster, Client(cluster):
                bag = db.from_sequence(files, npartitions=len(files)).map(vault_dask.check)
                bag.compute()  # the workers import the module once
                runs = []
                for _ in range(3):
                    start = time.perf_counter()
                    bag.compute()
                    runs.append(time.perf_counter() - start)
            return statistics.median(runs)

        ways = [
            ("one process per file, in turn", sequential),
            (f"ebom validate -j {args.jobs}", lambda: timed([tool, "validate", "-j", str(args.jobs), "-r", vault])),
            (f"Dask example, {args.jobs} worker processes",
             lambda: timed([sys.executable, example, vault, "--workers", str(args.jobs), "--json"], env)),
            (f"the same tasks on a running cluster of {args.jobs}", warm_cluster),
        ]
        figures = []
        for name, run in ways:
            seconds = statistics.median(run() for _ in range(args.runs))
            figures.append((name, seconds))
            print(f"  {name}: {seconds:.2f} s", file=sys.stderr)

    base = figures[0][1]
    print(f"\n{args.files} files of {args.instances:,} instances, {os.cpu_count()} cores, median of {args.runs}\n")
    print("| way | s | files/s | × sequential |")
    print("|---|---:|---:|---:|")
    for name, seconds in figures:
        print(f"| {name} | {seconds:.2f} | {args.files / seconds:.1f} | {base / seconds:.1f} |")


if __name__ == "__main__":
    main()
