#!/usr/bin/env python3
"""Frames per second of sypolygon.torch's Dataset through a DataLoader with
1, 2, 4 and 8 workers, against render() alone; and each worker's memory
over a long run.

Speed: two datasets of --sequences sequences each (default 48, which 1, 2,
4 and 8 workers share evenly) of the default scene size and length
(640x480, 100 frames), read with batch_size=None and the DataLoader's
other defaults; render() alone renders the same sequences in this process
and touches nothing more. A rate is the frames of the whole pass over the
dataset over its wall time, the workers' start included.

- "even": sequences that cost alike to render (a scenario that pins each
  sequence's object count and size, noise, edge softness and background;
  they stay within about 10 % of each other), so that every worker has the
  same work and the figures show what the loader and the machine's cores
  give;
- "default": the default dataset (`sy-render --dataset N`), whose
  sequences differ up to sixfold in cost. Workers split the items
  statically (worker k of W takes items k, k + W, ..., so that the items
  come in the same order for every num_workers), and a pass lasts as long
  as the worker whose share costs most. "split bound" is the most that W
  workers can give over one on these items: the sum of the items' times
  over the largest share, each item's time taken from the one-worker run.

Each round times render() alone and then each worker count, for each
dataset in turn, so that a busy machine slows them alike; the figures are
the medians over the rounds, of the rates and of each round's ratios.
Targets: one worker at least 0.9 x render() alone on the default dataset
(its conversion to RGB tensors, its fresh shared memory and the hand-over
between processes cost at most 10 %; the even dataset's frames cost less
to render, so that the same cost a frame weighs more there), and four
workers at least 3.5 x one worker on the even one (on the default one the
split bound is about 3.3 to 3.6 for 24 to 96 sequences).

Memory: --memory-frames frames (default 10,000) of the default dataset
through 4 workers, each item reporting its worker's resident memory
(/proc/self/statm) after it is made; per worker, the memory after its
first item and after its last, and the largest growth between them, which
should stay small (the target is under 5 %: no memory kept from item to
item); --memory-frames 0 skips it.

Needs python3-torch; exit 1 when a target is missed.

    bench/torch_workers.py [--build build/native] [--sequences 48] [--rounds 3] [--memory-frames 10000]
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
    parser.add_argument("--sequences", type=int, default=48)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--memory-frames", type=int, default=10000)
    return parser.parse_args()


args = parse()
sys.path.insert(0, os.path.join(os.path.abspath(args.build), "python"))
import torch  # noqa: E402

import sypolygon as sp  # noqa: E402
from sypolygon.torch import Dataset  # noqa: E402

PAGE = os.sysconf("SC_PAGE_SIZE")

# Sequences of one cost: the ranges that set how much a sequence's frames
# draw and paint are pinned (objects, their size, noise and edges, the
# background's noise and tiles, no growth); motions and shapes still differ.
EVEN = {"dataset": {"objects": [8, 8], "object_size": [64, 64], "noise": [0.04, 0.04], "edge_smooth": [0.5, 0.5],
                    "background_noise": [0.025, 0.025], "background_tile": [40, 40], "growth": [0, 0]}}
DATASETS = {"even": EVEN, "default": None}


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE


class Measured(Dataset):
    """Each item with the seconds its worker took to make it, the worker's
    process and its resident memory after it."""

    def __iter__(self):
        for index in self.items():
            start = time.perf_counter()
            item = self.item(index)
            item["seconds"] = time.perf_counter() - start
            item["pid"] = os.getpid()
            item["resident"] = resident_bytes()
            yield item


def render_alone(scenario, count):
    start = time.perf_counter()
    frames = 0
    for sequence in range(count):
        for _ in sp.render(scenario, sequence=sequence):
            frames += 1
    return frames / (time.perf_counter() - start)


def loader_run(dataset, workers):
    """(frames/s, each item's seconds by its index)."""
    loader = torch.utils.data.DataLoader(dataset, batch_size=None, num_workers=workers)
    start = time.perf_counter()
    frames = 0
    seconds = {}
    for item in loader:
        frames += item["frames"].shape[0]
        seconds[item["index"]] = item["seconds"]
    return frames / (time.perf_counter() - start), seconds


def split_bound(seconds, workers):
    """The most that workers can give over one on these items, split as
    Dataset splits them."""
    times = [seconds[index] for index in sorted(seconds)]
    return sum(times) / max(sum(times[k::workers]) for k in range(workers))


def speed(name, scenario, failed):
    dataset = Measured(args.sequences, scenario)
    rates = {"render()": []}
    bounds = {}
    for workers in WORKERS:
        rates[workers] = []
        bounds[workers] = []
    for round_ in range(args.rounds):
        rates["render()"].append(render_alone(scenario, args.sequences))
        for workers in WORKERS:
            rate, seconds = loader_run(dataset, workers)
            rates[workers].append(rate)
            if workers == 1:
                alone = seconds
            bounds[workers].append(split_bound(alone, workers))
        print(f"{name} round {round_ + 1}: " + ", ".join(f"{k}: {v[-1]:.0f}" for k, v in rates.items()), flush=True)
    # The ratios of each round, whose runs met the same load, and their
    # medians.
    median = {k: statistics.median(v) for k, v in rates.items()}
    of_render = {k: statistics.median(r / a for r, a in zip(v, rates["render()"])) for k, v in rates.items()}
    of_one = {k: statistics.median(r / a for r, a in zip(v, rates[1])) for k, v in rates.items()}
    print(f"\n{name}: {'':>10} {'frames/s':>9} {'x render()':>11} {'x 1 worker':>11} {'split bound':>12}"
          "   (medians; ratios of each round's runs)")
    for key, rate in median.items():
        label = key if isinstance(key, str) else f"{key} worker" + ("s" if key > 1 else "")
        bound = f"{statistics.median(bounds[key]):12.2f}" if key in bounds else ""
        print(f"{'':>{len(name) + 1}} {label:>10} {rate:9.0f} {of_render[key]:11.2f} {of_one[key]:11.2f} {bound}")
    print()
    if scenario is None and of_render[1] < 0.9:
        failed.append(f"{name}: one worker is below 0.9 x render() alone")
    if scenario is EVEN and of_one[4] < 3.5:
        failed.append(f"{name}: four workers are below 3.5 x one worker")


def main():
    torch.set_num_threads(1)
    failed = []
    for name, scenario in DATASETS.items():
        speed(name, scenario, failed)

    if args.memory_frames <= 0:  # the speed alone
        return report(failed)
    frames = Dataset(1).item(0)["frames"].shape[0]
    sequences = -(-args.memory_frames // frames)
    seen = {}
    for item in torch.utils.data.DataLoader(Measured(sequences), batch_size=None, num_workers=4):
        seen.setdefault(item["pid"], []).append(item["resident"])
    print(f"memory over {sequences * frames} frames, 4 workers (MB after the first item, the last, growth):")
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
