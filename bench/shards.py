#!/usr/bin/env python3
"""Dataset shards on one machine: how close M shards at once come to M
times the work of one.

For each M (1, 2, 4, 8 and the core count), a dataset of M x PER_SHARD
sequences, so that every shard has the same number of sequences, is
rendered with sy-render's default --jobs (which, for a dataset, shares the
machine's cores among the M shards):
  - alone: each shard K/M by itself, one after another, each into a
    directory of its own;
  - together: all M shards started at once, as the README's GNU parallel
    example does, into another.
Random scenes differ in cost, so the shards differ too; in the ideal case
all M together finish in the time that the slowest one takes alone.
efficiency = slowest alone / together (1.0 is ideal; the target is 0.85);
speedup = all alone one after another / together (M is ideal). The
processor time of the shards together over theirs alone tells a machine
busy with other work (near 1: the shards waited for cores) from shards
that cost each other work (above 1). It fails when a run fails or the
efficiency is below the target.

    bench/shards.py [--sy-render build/native/tools/sy-render] [--frames 60]
                    [--per-shard 2] [--dir DIR]
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

TARGET = 0.85


def shard_args(sy_render, frames, sequences, k, m, out_dir):
    return [sy_render, "--dataset", str(sequences), "--frames", str(frames),
            "--shard", f"{k}/{m}", "--out-dir", out_dir, "--quiet"]


def timed(commands):
    """Starts every command at once; the wall time until the last ends and
    the processor time (user and system) that they took together."""
    start = time.monotonic()
    children = [subprocess.Popen(c) for c in commands]
    cpu = 0.0
    codes = []
    for child in children:
        _, status, usage = os.wait4(child.pid, 0)
        codes.append(os.waitstatus_to_exitcode(status))
        cpu += usage.ru_utime + usage.ru_stime
    took = time.monotonic() - start
    if any(codes):
        sys.exit(f"shards.py: a shard failed: exit {codes}")
    return took, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--sy-render", default="build/native/tools/sy-render")
    parser.add_argument("--frames", type=int, default=60)
    parser.add_argument("--per-shard", type=int, default=2)
    parser.add_argument("--dir", default=None,
                        help="where the datasets go (default: a temporary directory)")
    args = parser.parse_args()
    cores = os.cpu_count() or 1
    counts = sorted({m for m in (1, 2, 4, 8, cores) if m <= cores})
    scratch = tempfile.mkdtemp(prefix="sy_shards_", dir=args.dir)
    print(f"{cores} online CPUs, {args.per_shard} sequences of {args.frames} "
          f"frames per shard, in {scratch}")
    print("shards  jobs/shard  slowest_alone_s  sum_alone_s  together_s  efficiency  speedup  cpu_together/alone")
    failed = False
    try:
        for m in counts:
            sequences = m * args.per_shard
            together_dir = os.path.join(scratch, f"together{m}")
            alone = []
            alone_cpu = 0.0
            for k in range(1, m + 1):
                alone_dir = os.path.join(scratch, f"alone{m}_{k}")
                took, cpu = timed([shard_args(args.sy_render, args.frames, sequences, k, m, alone_dir)])
                alone.append(took)
                alone_cpu += cpu
                shutil.rmtree(alone_dir)
            together, together_cpu = timed([shard_args(args.sy_render, args.frames, sequences, k, m, together_dir)
                                            for k in range(1, m + 1)])
            shutil.rmtree(together_dir)
            efficiency = max(alone) / together
            failed = failed or efficiency < TARGET
            print(f"{m:6d}  {max(cores // m, 1):10d}  {max(alone):15.2f}  {sum(alone):11.2f}  "
                  f"{together:10.2f}  {efficiency:10.2f}  {sum(alone) / together:7.2f}  "
                  f"{together_cpu / alone_cpu:18.2f}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"target: efficiency >= {TARGET}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
