#!/usr/bin/env python3
"""Frames per second of `sypolygonsrc ! fakesink` against sy-render.

Both make the same sequence (the built-in scenario at 640x480 unless asked
otherwise, seed 1) at their default jobs, one per core: sy-render with
--no-overlay --no-y4m (its PNG frames and gt.txt), the element into a
fakesink through gst-launch-1.0 (its Y444 buffers with the truth as metas).
Each round times both, one after the other, and the element once more at
jobs=1 (no worker), for context. A program's start (loading plugins,
creating the output folder) is taken out: each is also timed for one frame,
and the rate is (frames - 1) / (time of all - time of one). The ratio is
the element's rate over sy-render's, per round, and its median is the
figure; on a shared machine the rounds vary, so look at all of them.

    bench/gst_throughput.py [--build build/native] [--frames 500] [--rounds 3]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def timed(args, env=None):
    start = time.monotonic()
    subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL)
    return time.monotonic() - start


def rate(run, frames):
    """Frames per second beyond the program's start."""
    one = run(1)
    return (frames - 1) / max(run(frames) - one, 1e-9)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(here, "..", "build", "native"))
    parser.add_argument("--frames", type=int, default=500)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--size", default="640x480")
    o = parser.parse_args()
    sy_render = os.path.join(o.build, "tools", "sy-render")
    plugins = os.path.join(o.build, "gst", "plugins")
    if not os.path.exists(os.path.join(plugins, "libgstsypolygon.so")):
        sys.exit(f"no plugin in {plugins}: build the native preset with GStreamer's development files")
    width, height = o.size.split("x")
    scratch = tempfile.mkdtemp(prefix="sy-gst-throughput-", dir=os.environ.get("SY_BENCH_DIR"))
    env = dict(os.environ, GST_PLUGIN_PATH=plugins, GST_REGISTRY=os.path.join(scratch, "registry.bin"))

    def render(frames):
        out = os.path.join(scratch, "out")
        took = timed([sy_render, "--frames", str(frames), "--size", o.size, "--no-overlay", "--no-y4m", "--quiet",
                      "--out-dir", out])
        shutil.rmtree(out)
        return took

    def element(jobs):
        def run(frames):
            args = ["gst-launch-1.0", "-q", "sypolygonsrc", f"num-buffers={frames}"]
            if jobs is not None:
                args.append(f"jobs={jobs}")
            return timed(args + ["!", f"video/x-raw,width={width},height={height}", "!", "fakesink"], env)

        return run

    try:
        element(1)(1)  # builds the registry
        print(f"{o.frames} frames at {o.size}, {os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}")
        print("| round | sy-render fps | sypolygonsrc fps | ratio | sypolygonsrc jobs=1 fps |")
        print("|---|---|---|---|---|")
        ratios = []
        for r in range(o.rounds):
            cli = rate(render, o.frames)
            gst = rate(element(None), o.frames)
            single = rate(element(1), o.frames)
            ratios.append(gst / cli)
            print(f"| {r + 1} | {cli:.1f} | {gst:.1f} | {gst / cli:.3f} | {single:.1f} |", flush=True)
        print(f"median ratio {statistics.median(ratios):.3f}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
