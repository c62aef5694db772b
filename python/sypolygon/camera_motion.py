"""Scores camera-motion estimates against a run's gt/camera_motion.txt.

Each row of that file is "t,a0,...,a5,h0,...,h8": the affine and the
homography that take a background pixel of frame t to its place in frame
t + 1. An estimate file has the same rows, or rows of the affine alone
("t,a0,...,a5") or of the homography alone ("t,h0,...,h8"). The score is
the mean corner error: the four corner pixels of the image, (0, 0),
(w - 1, 0), (0, h - 1) and (w - 1, h - 1), taken by the true and by the
estimated motion, and the distance in pixels between where they land,
averaged over the corners and the frame pairs of the truth. A pair that
the estimate lacks counts as the identity, so missing rows cost what
doing nothing costs.

    python3 -m sypolygon.camera_motion RUN_DIR ESTIMATES.txt

prints the mean, the largest error and the pairs missing; RUN_DIR's
seqinfo.ini gives the image size.
"""

import argparse
import configparser
import math
import os
import sys

IDENTITY = (1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0)


def _homography(fields):
    """The 3x3 homography, row by row, of a row's numbers after t."""
    if len(fields) == 15:
        return tuple(fields[6:])
    if len(fields) == 9:
        return tuple(fields)
    if len(fields) == 6:
        return tuple(fields) + (0.0, 0.0, 1.0)
    raise ValueError(f"a row has {len(fields) + 1} fields, not 7, 10 or 16")


def read_motion(path):
    """{t: homography} of a camera-motion file; raises ValueError naming the
    line that does not parse."""
    motion = {}
    with open(path, encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            try:
                values = [float(v) for v in line.split(",")]
                if values[0] != int(values[0]):
                    raise ValueError("the frame is not a whole number")
                motion[int(values[0])] = _homography(values[1:])
            except ValueError as error:
                raise ValueError(f"{path}:{number}: {error}") from None
    return motion


def _apply(h, x, y):
    w = h[6] * x + h[7] * y + h[8]
    if w == 0.0:
        return math.inf, math.inf
    return (h[0] * x + h[1] * y + h[2]) / w, (h[3] * x + h[4] * y + h[5]) / w


def corner_errors(truth, estimate, width, height):
    """{t: mean corner error} over the pairs of truth ({t: homography})."""
    corners = ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1))
    out = {}
    for t, h in sorted(truth.items()):
        e = estimate.get(t, IDENTITY)
        total = 0.0
        for x, y in corners:
            tx, ty = _apply(h, x, y)
            ex, ey = _apply(e, x, y)
            total += math.hypot(tx - ex, ty - ey)
        out[t] = total / len(corners)
    return out


def _size(run):
    info = configparser.ConfigParser()
    if not info.read(os.path.join(run, "seqinfo.ini")):
        raise ValueError(f"{run}: no seqinfo.ini")
    return int(info["Sequence"]["imWidth"]), int(info["Sequence"]["imHeight"])


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m sypolygon.camera_motion", description=__doc__.split("\n")[0])
    parser.add_argument("run", help="the run's directory (gt/camera_motion.txt, seqinfo.ini)")
    parser.add_argument("estimates", help="the estimated motion, rows as in gt/camera_motion.txt")
    args = parser.parse_args(argv)
    try:
        width, height = _size(args.run)
        truth = read_motion(os.path.join(args.run, "gt", "camera_motion.txt"))
        estimate = read_motion(args.estimates)
    except (OSError, ValueError, KeyError) as error:
        print(f"camera_motion: {error}", file=sys.stderr)
        return 2
    errors = corner_errors(truth, estimate, width, height)
    missing = sorted(set(truth) - set(estimate))
    mean = sum(errors.values()) / len(errors) if errors else 0.0
    print(f"pairs {len(errors)}  mean corner error {mean:.4f} px  largest {max(errors.values(), default=0.0):.4f} px"
          f"  missing {len(missing)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
