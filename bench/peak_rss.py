#!/usr/bin/env python3
"""Peak memory of sy-render against --jobs.

Runs sy-render at 1920x1080 (the default run's outputs: PNG frames and
overlays, gt.txt, the y4m) with --jobs 1, the core count, 64 and 1024, and
prints each run's peak resident memory (the kernel's own figure, from
wait4) and wall time. Memory follows the frames in flight, which a budget
bounds, not the threads: the script fails when a run passes the budget.

    bench/peak_rss.py [--sy-render build/native/tools/sy-render] [--frames 100]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

BUDGET_MIB = 512


def run(sy_render, frames, size, jobs, out_dir):
    args = [sy_render, "--frames", str(frames), "--size", size, "--quiet",
            "--jobs", str(jobs), "--out-dir", out_dir]
    start = time.monotonic()
    child = subprocess.Popen(args)
    _, status, usage = os.wait4(child.pid, 0)
    took = time.monotonic() - start
    code = child.returncode = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{' '.join(args)}: exit {code}")
    return usage.ru_maxrss / 1024, took  # ru_maxrss is in KiB on Linux


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sy-render",
                        default=os.path.join(here, "..", "build", "native", "tools", "sy-render"))
    parser.add_argument("--frames", type=int, default=100)
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--jobs", type=int, nargs="*",
                        default=[1, os.cpu_count() or 1, 64, 1024])
    o = parser.parse_args()
    print(f"sy-render --frames {o.frames} --size {o.size}, {os.cpu_count()} cores, budget {BUDGET_MIB} MiB")
    print("| --jobs | peak RSS, MiB | wall, s |")
    print("|---|---|---|")
    over = []
    scratch = tempfile.mkdtemp(prefix="sy-peak-rss-", dir=os.environ.get("SY_BENCH_DIR"))
    try:
        for jobs in o.jobs:
            out_dir = os.path.join(scratch, f"jobs{jobs}")
            peak, took = run(o.sy_render, o.frames, o.size, jobs, out_dir)
            shutil.rmtree(out_dir)
            print(f"| {jobs} | {peak:.0f} | {took:.1f} |", flush=True)
            if peak > BUDGET_MIB:
                over.append(jobs)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    if over:
        sys.exit(f"peak memory above {BUDGET_MIB} MiB with --jobs {over}")


if __name__ == "__main__":
    main()
