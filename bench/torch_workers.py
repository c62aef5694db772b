#!/usr/bin/env python3
"""Frames per second of sypolygon.torch's Dataset through a DataLoader with
1, 2, 4 and 8 workers, against render() alone; and each worker's memory
over a long run.

Speed: a dataset of --sequences sequences (default 24, which 1, 2, 4 and 8
workers share evenly) of the default scene size and length (640x480, 100
frames), read with batch_size=None. render() alone renders the same
sequences in this process and touches nothing more. Each round times
render() alone and then each worker count, so that a busy machine slows
them alike; the figures are the medians over the rounds, of the rates
and of each round's ratios. Targets: one
worker at least 0.9 x render() alone (its conversion to RGB tensors and
the hand-over between processes cost at most 10 %), and four workers at
least 3.5 x one worker.

Memory: --memory-frames frames (default 10,000) through 4 workers, each
item reporting its worker's resident memory (/proc/self/statm) after it is
made; per worker, the memory after its first item and after its last, and
the largest growth between them, which should stay small (the target is
under 5 %: no memory kept from item to item); --memory-frames 0 skips it.

Needs python3-torch; exit 1 when a target is missed.

    bench/torch_workers.py [--build build/native] [--sequences 24] [--rounds 3] [--memory-frames 10000]
"""

import argparse
import os
import statistics
import sys
import time

WORKERS = (1, 2, 4, 8)


def parse():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "..", "build", "native"))
    parser.add_argument("--sequences", type=int, default=24)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--memory-frames", type=int, default=10000)
    return parser.parse_args()


args = parse()
sys.path.insert(0, os.path.join(os.path.abspath(args.build), "python"))
import torch  # noqa: E402

import sypolygon as sp  # noqa: E402
from sypolygon.torch import Dataset  # noqa: E402

PAGE = os.sysconf("SC_PAGE_SIZE")


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE


class Measured(Dataset):
    """Each item with its worker's process and resident memory."""

    def __iter__(self):
        for item in super().__iter__():
            item["pid"] = os.getpid()
            item["resident"] = resident_bytes()
            yield item


def render_alone(count):
    start = time.perf_counter()
    frames = 0
    for sequence in range(count):
        for _ in sp.render(sequence=sequence):
            frames += 1
    return frames / (time.perf_counter() - start)


def loader_rate(dataset, workers):
    loader = torch.utils.data.DataLoader(dataset, batch_size=None, num_workers=workers)
    start = time.perf_counter()
    frames = sum(item["frames"].shape[0] for item in loader)
    return frames / (time.perf_counter() - start)


def main():
    torch.set_num_threads(1)
    dataset = Dataset(args.sequences)
    rates = {"render()": []}
    for workers in WORKERS:
        rates[workers] = []
    for round_ in range(args.rounds):
        rates["render()"].append(render_alone(args.sequences))
        for workers in WORKERS:
            rates[workers].append(loader_rate(dataset, workers))
        print(f"round {round_ + 1}: " + ", ".join(f"{k}: {v[-1]:.0f}" for k, v in rates.items()), flush=True)
    # The ratios of each round, whose runs met the same load, and their
    # medians.
    median = {k: statistics.median(v) for k, v in rates.items()}
    of_render = {k: statistics.median(r / a for r, a in zip(v, rates["render()"])) for k, v in rates.items()}
    of_one = {k: statistics.median(r / a for r, a in zip(v, rates[1])) for k, v in rates.items()}
    print(f"\n{'':>10} {'frames/s':>9} {'x render()':>11} {'x 1 worker':>11}   (medians; ratios of each round's runs)")
    for key, rate in median.items():
        name = key if isinstance(key, str) else f"{key} worker" + ("s" if key > 1 else "")
        print(f"{name:>10} {rate:9.0f} {of_render[key]:11.2f} {of_one[key]:11.2f}")
    failed = []
    if of_render[1] < 0.9:
        failed.append("one worker is below 0.9 x render() alone")
    if of_one[4] < 3.5:
        failed.append("four workers are below 3.5 x one worker")

    if args.memory_frames <= 0:  # the speed alone
        return report(failed)
    frames = Dataset(1).item(0)["frames"].shape[0]
    sequences = -(-args.memory_frames // frames)
    seen = {}
    for item in torch.utils.data.DataLoader(Measured(sequences), batch_size=None, num_workers=4):
        seen.setdefault(item["pid"], []).append(item["resident"])
    print(f"\nmemory over {sequences * frames} frames, 4 workers (MB after the first item, the last, growth):")
    for pid, resident in sorted(seen.items()):
        growth = (max(resident) - resident[0]) / resident[0]
        print(f"  worker {pid}: {resident[0] / 1e6:7.1f} {resident[-1] / 1e6:7.1f}  {100 * growth:+.1f} %"
              f" over {len(resident)} items")
        if growth > 0.05:
            failed.append(f"worker {pid} grew {100 * growth:.1f} %")
    return report(failed)


def report(failed):
    for reason in failed:
        print(f"torch_workers: {reason}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
