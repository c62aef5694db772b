#!/usr/bin/env python3
"""sy-eval against TrackEval, side by side on the same trees, one core each.

Trees, rendered by sy-render with fixed seeds (PPM frames, which nobody
reads: evaluators read gt/ only):
  - hard: the hard dataset, 4 sequences x 300 frames at 640x480;
  - mot17: the size of MOT17's training set, 7 sequences of MOT17's lengths
    (5,320 frames) with 21 objects, about 110,000 ground-truth rows.
The tracker is the ground truth perturbed (id swaps, dropped rows, shifted
boxes, false positives, split tracks), as evaluator/tests/make-fixtures makes
it, or SORT on det.txt with --sort DIR.
TrackEval's time is its own evaluation (Evaluator.evaluate, after its
start-up), best of --repeat runs; sy-eval's the whole process, best of
--repeat. ratio = TrackEval / sy-eval; the target is 20 or more on both
trees. Growth: sy-eval's time on the mot17 tree's sequences cut to 1/4,
1/2 and all of their frames, and on 300-frame runs of 10, 20 and 40
objects; a slope (log time / log size) near 1 is linear.

Needs TrackEval, patched for numpy (np.float, np.int, np.bool), with
--trackeval DIR or $SY_TRACKEVAL; skips (exit 0, a message) without it.

    bench/eval_speed.py [--sy-eval build/native/tools/sy-eval]
                        [--sy-render build/native/tools/sy-render]
                        [--trackeval DIR] [--sort DIR] [--repeat 3] [--dir DIR]
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

TARGET = 20.0
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
MOT17_LENGTHS = [600, 525, 1050, 837, 750, 654, 904]


def fixture_tools():
    """The tracker makers of evaluator/tests/make-fixtures."""
    path = os.path.join(ROOT, "evaluator", "tests", "make-fixtures")
    source = open(path).read().replace("if __name__ == '__main__':", "if False:")
    module = {"__name__": "make_eval_fixtures", "__file__": path}
    exec(compile(source, path, "exec"), module)
    return module


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def single_run_tree(sy_render, root, bench, lengths, objects, seed0):
    """One sy-render run per sequence, gathered into a MOTChallenge tree."""
    names = []
    for k, frames in enumerate(lengths):
        name = "%s-%02d" % (bench, k + 1)
        out = os.path.join(root, bench + "-train", name)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        run([sy_render, "--frames", str(frames), "--objects", str(objects), "--seed", str(seed0 + k),
             "--no-overlay", "--no-y4m", "--image-format", "ppm", "--quiet", "--jobs", "4", "--out-dir", out])
        shutil.rmtree(os.path.join(out, "img1"))
        names.append(name)
    os.makedirs(os.path.join(root, "seqmaps"), exist_ok=True)
    with open(os.path.join(root, "seqmaps", bench + "-train.txt"), "w") as f:
        f.write("name\n" + "".join(n + "\n" for n in names))


def add_tracker(tools, root, trackers, bench, sort_dir):
    seq_root = os.path.join(root, bench + "-train")
    rows = 0
    for s in sorted(os.listdir(seq_root)):
        gt = tools["read_rows"](os.path.join(seq_root, s, "gt", "gt.txt"))
        rows += len(gt)
        if sort_dir:
            det = tools["read_rows"](os.path.join(seq_root, s, "det", "det.txt"))
            out = tools["run_sort"](sort_dir, det)
        else:
            length = max(int(r[0]) for r in gt)
            out = tools["perturbed"](gt, len(s) * 31 + sum(map(ord, s)), length)
        tools["write_rows"](os.path.join(trackers, bench + "-train", "tracker", "data", s + ".txt"), out)
    return rows


def time_sy_eval(sy_eval, gt, trackers, repeat):
    best = math.inf
    for _ in range(repeat):
        start = time.perf_counter()
        run([sy_eval, "--quiet", "--no-files", "--jobs", "1", gt, trackers])
        best = min(best, time.perf_counter() - start)
    return best


def time_trackeval(trackeval, gt, trackers, bench, repeat):
    sys.path.insert(0, trackeval)
    import trackeval as te
    cfg = te.Evaluator.get_default_eval_config()
    cfg.update({"USE_PARALLEL": False, "PRINT_CONFIG": False, "PRINT_RESULTS": False, "TIME_PROGRESS": False,
                "OUTPUT_SUMMARY": False, "OUTPUT_DETAILED": False, "PLOT_CURVES": False, "BREAK_ON_ERROR": True,
                "DISPLAY_LESS_PROGRESS": True})
    ds = te.datasets.MotChallenge2DBox.get_default_dataset_config()
    ds.update({"GT_FOLDER": gt, "TRACKERS_FOLDER": trackers, "BENCHMARK": bench, "SPLIT_TO_EVAL": "train",
               "PRINT_CONFIG": False})
    best = math.inf
    for _ in range(repeat):
        dataset = te.datasets.MotChallenge2DBox(ds)
        metrics = [te.metrics.HOTA(), te.metrics.CLEAR(), te.metrics.Identity()]
        evaluator = te.Evaluator(cfg)
        start = time.perf_counter()
        _, msg = evaluator.evaluate([dataset], metrics)
        best = min(best, time.perf_counter() - start)
        assert all(m == "Success" for d in msg.values() for m in d.values()), msg
    return best


def slope(sizes, times):
    return math.log(times[-1] / times[0]) / math.log(sizes[-1] / sizes[0])


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--sy-eval", default=os.path.join(ROOT, "build", "native", "tools", "sy-eval"))
    p.add_argument("--sy-render", default=os.path.join(ROOT, "build", "native", "tools", "sy-render"))
    p.add_argument("--trackeval", default=os.environ.get("SY_TRACKEVAL"))
    p.add_argument("--sort")
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--dir")
    a = p.parse_args()
    if not a.trackeval or not os.path.isdir(os.path.join(a.trackeval, "trackeval")):
        print("eval_speed: skipped: no TrackEval (--trackeval DIR or $SY_TRACKEVAL)")
        return 0
    tools = fixture_tools()
    if a.sort:
        tools["install_sort_stand_ins"]()
    work = a.dir or tempfile.mkdtemp(prefix="sy-eval-speed-")
    os.makedirs(work, exist_ok=True)
    failed = False
    try:
        hard = os.path.join(work, "hard")
        run([a.sy_render, "--dataset", "4", "--frames", "300", "--difficulty", "hard", "--detections",
             "--image-format", "ppm", "--quiet", "--out-dir", hard])
        mot17 = os.path.join(work, "mot17")
        single_run_tree(a.sy_render, mot17, "SYM", MOT17_LENGTHS, 21, 100)
        print("%-8s %9s %8s %12s %10s %7s" % ("tree", "frames", "gt rows", "TrackEval s", "sy-eval s", "ratio"))
        for name, gt, bench, frames in (("hard", hard, "SYP", 1200), ("mot17", mot17, "SYM", sum(MOT17_LENGTHS))):
            trackers = os.path.join(work, name + "-trackers")
            rows = add_tracker(tools, gt, trackers, bench, a.sort)
            ours = time_sy_eval(a.sy_eval, gt, trackers, a.repeat)
            theirs = time_trackeval(a.trackeval, gt, trackers, bench, a.repeat)
            ratio = theirs / ours
            failed |= ratio < TARGET
            print("%-8s %9d %8d %12.3f %10.4f %7.1f" % (name, frames, rows, theirs, ours, ratio))
        # Growth with frames: the mot17 tree's sequences cut short.
        sizes, times = [], []
        for share in (4, 2, 1):
            lengths = [n // share for n in MOT17_LENGTHS]
            root = os.path.join(work, "frames-%d" % share)
            single_run_tree(a.sy_render, root, "SYF", lengths, 21, 100)
            trackers = root + "-trackers"
            add_tracker(tools, root, trackers, "SYF", None)
            sizes.append(sum(lengths))
            times.append(time_sy_eval(a.sy_eval, root, trackers, a.repeat))
        print("growth with frames   %s: %s s, slope %.2f" % (sizes, ", ".join("%.4f" % t for t in times),
                                                             slope(sizes, times)))
        sizes, times = [], []
        for objects in (10, 20, 40):
            root = os.path.join(work, "objects-%d" % objects)
            single_run_tree(a.sy_render, root, "SYO", [300, 300], objects, 200)
            trackers = root + "-trackers"
            sizes.append(add_tracker(tools, root, trackers, "SYO", None))
            times.append(time_sy_eval(a.sy_eval, root, trackers, a.repeat))
        print("growth with boxes    %s rows: %s s, slope %.2f" % (sizes, ", ".join("%.4f" % t for t in times),
                                                                 slope(sizes, times)))
    finally:
        if not a.dir:
            shutil.rmtree(work, ignore_errors=True)
    if failed:
        print("eval_speed: below the target of %gx" % TARGET)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
