"""Tests of the sypolygonsrc element, through pipelines driven from Python.

CTest runs each group with GST_PLUGIN_PATH at the build tree's plugin and
SY_RENDER at the built sy-render, whose files the frames and metas are
compared with byte for byte: the element must draw what sy-render draws.
"""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstVideo", "1.0")
from gi.repository import GLib, Gst, GstVideo  # noqa: E402

Gst.init(None)

SY_RENDER = os.environ.get("SY_RENDER", "")
ROI_API = GstVideo.VideoRegionOfInterestMeta.get_info().api
TRUTH = "sypolygon-truth"
MASK = "mask"
OCCLUSION = "occlusion"
OUTPUTS = "SyPolygonOutputsMeta"


class PipelineError(Exception):
    pass


class Frame:
    """One buffer as the appsink saw it: caps, pixels without row padding,
    times, and its region-of-interest metas by object id."""

    def __init__(self, sample, max_id):
        buf = sample.get_buffer()
        self.caps = sample.get_caps().get_structure(0)
        self.info = GstVideo.VideoInfo.new_from_caps(sample.get_caps())
        self.raw = buf.extract_dup(0, buf.get_size())
        self.pts = buf.pts
        self.dts = buf.dts
        self.duration = buf.duration
        self.offset = buf.offset
        self.offset_end = buf.offset_end
        self.meta_count = buf.get_n_meta(ROI_API)
        self.rois = {}
        for oid in range(1, max_id + 1):
            meta = GstVideo.buffer_get_video_region_of_interest_meta_id(buf, oid)
            if meta is None:
                continue
            truth = meta.get_param(TRUTH)
            self.rois[oid] = {
                "box": (meta.x, meta.y, meta.w, meta.h),
                "type": meta.roi_type,
                "visibility": truth.get_value("visibility"),
                "pixels": truth.get_value("pixels"),
                "visible": truth.get_value("visible-pixels"),
            }
            occlusion = meta.get_param(OCCLUSION)
            if occlusion is not None:
                self.rois[oid]["occlusion"] = {occlusion.nth_field_name(i): occlusion.get_value(
                    occlusion.nth_field_name(i)) for i in range(occlusion.n_fields())}
            mask = meta.get_param(MASK)
            if mask is not None:
                self.rois[oid]["mask"] = {
                    key: mask.get_value(key) for key in ("rle", "height", "width", "area")
                }
        # The outputs meta, by kind, where the element carries one.
        outputs = buf.get_custom_meta(OUTPUTS)
        self.outputs = None
        if outputs is not None:
            fields = outputs.get_structure()
            self.outputs = {fields.nth_field_name(i): fields.get_value(fields.nth_field_name(i))
                            for i in range(fields.n_fields())}

    def planes(self):
        """Each plane's samples, rows packed (the caps' default strides
        pad rows to four bytes)."""
        out = []
        for p in range(self.info.finfo.n_planes):
            width = self.info.width * self.info.finfo.pixel_stride[p]
            stride = self.info.stride[p]
            start = self.info.offset[p]
            rows = [self.raw[start + y * stride : start + y * stride + width] for y in range(self.info.height)]
            out.append(b"".join(rows))
        return out


def run_pipeline(description, max_id=64, timeout=120, meanwhile=None):
    """Plays the pipeline, which ends in an appsink named sink, to its end
    and returns its frames; raises PipelineError with the first error.
    meanwhile() runs once the pipeline plays, before a frame is pulled."""
    pipeline = Gst.parse_launch(description)
    sink = pipeline.get_by_name("sink")
    bus = pipeline.get_bus()
    frames = []
    try:
        if pipeline.set_state(Gst.State.PLAYING) == Gst.StateChangeReturn.FAILURE:
            raise_bus_error(bus, "the pipeline did not start")
        if meanwhile is not None:
            meanwhile()
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            sample = sink.emit("try-pull-sample", Gst.SECOND // 10)
            if sample is not None:
                frames.append(Frame(sample, max_id))
                continue
            raise_bus_error(bus, None)
            if sink.get_property("eos"):
                return frames
        raise PipelineError("the pipeline did not end in time")
    finally:
        pipeline.set_state(Gst.State.NULL)


def raise_bus_error(bus, otherwise):
    msg = bus.pop_filtered(Gst.MessageType.ERROR)
    if msg is not None:
        err, debug = msg.parse_error()
        raise PipelineError(err.message, err, debug)
    if otherwise is not None:
        raise PipelineError(otherwise)


def appsink(src, caps=None):
    middle = f" ! {caps}" if caps else ""
    return f"{src}{middle} ! appsink name=sink sync=false max-buffers=1000"


# --- sy-render's output -------------------------------------------------


def sy_render(tmp, *args, y4m_range="full"):
    """Runs sy-render into a new folder under tmp and returns its frames
    (PPM/PGM bytes, in order), its ground truth by frame, and the path of
    its y4m (at full range unless asked otherwise)."""
    out = Path(tmp) / "sy-render"
    subprocess.run([SY_RENDER, *args, "--quiet", "--no-overlay", "--out-dir", str(out), "--image-format", "ppm",
                    "--y4m-range", y4m_range], check=True)
    images = sorted(p for p in out.rglob("*") if p.suffix in (".ppm", ".pgm"))
    (gt,) = list(out.rglob("gt.txt"))
    y4m = next(out.rglob("*.y4m"), None)
    return [read_pnm(p) for p in images], read_gt(gt), y4m


def read_pnm(path):
    data = path.read_bytes()
    m = re.match(rb"P[56]\s+(\d+)\s+(\d+)\s+255\s", data)
    assert m, f"{path} is not an 8-bit PPM/PGM"
    return data[m.end() :]


def read_gt(path):
    rows = {}
    for line in path.read_text().splitlines():
        f, oid, left, top, w, h, _, _, vis = line.split(",")
        rows.setdefault(int(f), {})[int(oid)] = ((int(left), int(top), int(w), int(h)), vis)
    return rows


def read_y4m_444(path, width, height, y4m_range="FULL"):
    data = path.read_bytes()
    header, _, rest = data.partition(b"\n")
    assert b" C444" in header and b"XCOLORRANGE=" + y4m_range.encode() in header, header
    size = width * height * 3
    frames = []
    while rest:
        line, _, rest = rest.partition(b"\n")
        assert line.startswith(b"FRAME"), line
        frames.append(rest[:size])
        rest = rest[size:]
    return frames


def visibility_text(pixels, visible):
    """The visibility as gt.txt writes it: six decimals, from integers."""
    ppm = (visible * 1000000 + pixels // 2) // pixels
    return f"{ppm // 1000000}.{ppm % 1000000:06d}"


def limited(full_planes):
    """Full-range Y/Cb/Cr planes at studio range, as the y4m's limited range."""
    luma = bytes(16 + (219 * v + 127) // 255 for v in range(256))
    chroma = []
    for v in range(256):
        d = v - 128
        q = (224 * d + (127 if d >= 0 else -127)) / 255
        chroma.append(128 + int(q))  # int() truncates toward zero, as C does
    chroma = bytes(chroma)
    y, cb, cr = full_planes
    return [y.translate(luma), cb.translate(chroma), cr.translate(chroma)]


# A small scenario with every kind of object: one that crosses the border,
# two that overlap (the circle passes over the rectangle), a self-crossing
# bow-tie, and a growing star.
SCENARIO = {
    "size": [120, 90],
    "frames": 14,
    "fps": 10,
    "background": {"color": [0.3, 0.5, 0.5], "noise": 0.02, "tile": 16, "contrast": 0.1},
    "objects": [
        {"shape": "rect", "position": [10, 20], "size": [40, 24], "color": [0.8, 0.3, 0.6], "noise": 0.03,
         "edge_smooth": 0.3, "speed": [3, 1]},
        {"shape": "circle", "position": [60, 18], "radius": 14, "color": [0.6, 0.7, 0.3], "noise": 0.04,
         "edge_smooth": 0.8, "speed": [-4, 1]},
        {"shape": "polygon", "position": [-6, 60], "vertices": [[0, 0], [20, 16], [20, 0], [0, 16]],
         "color": [0.9, 0.4, 0.5], "speed": [2, 0]},
        {"shape": "polygon", "position": [84, 50], "vertices": [[10, 0], [13, 7], [20, 7], [14, 12], [16, 20],
                                                                [10, 15], [4, 20], [6, 12], [0, 7], [7, 7]],
         "color": [0.2, 0.6, 0.4], "noise": 0.02, "edge_smooth": 0.5, "speed": [1, -2], "scale_rate": 0.05,
         "scale_period": 8},
    ],
}


# Scenario files that every front end renders alike, through the core.
SHARED_SCENARIOS = sorted((Path(__file__).resolve().parents[2] / "generator" / "tests" / "scenarios").glob("*.json"))


class TempDirCase(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="sygst-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def scenario_file(self, scenario=None, name="scenario.json", text=None):
        path = Path(self.tmp) / name
        path.write_text(text if text is not None else json.dumps(scenario or SCENARIO))
        return str(path)


class Caps(TempDirCase):
    def test_each_format(self):
        # (caps asked for, format, colorimetry range or None)
        full = getattr(GstVideo.VideoColorRange, "0_255")
        studio = getattr(GstVideo.VideoColorRange, "16_235")
        cases = [
            (None, "Y444", full),
            ("video/x-raw,format=Y444", "Y444", full),
            ("video/x-raw,format=Y444,colorimetry=bt601", "Y444", studio),
            ("video/x-raw,format=RGB", "RGB", None),
            ("video/x-raw,format=GRAY8", "GRAY8", None),
        ]
        for caps, fmt, rng in cases:
            with self.subTest(caps=caps):
                (frame,) = run_pipeline(appsink("sypolygonsrc num-buffers=1", caps))
                s = frame.caps
                self.assertEqual(s.get_value("format"), fmt)
                self.assertEqual((s.get_value("width"), s.get_value("height")), (640, 480))
                self.assertEqual(s.get_fraction("framerate")[1:], (25, 1))
                if rng is not None:
                    self.assertEqual(frame.info.colorimetry.range, rng)
                    self.assertEqual(frame.info.colorimetry.matrix, GstVideo.VideoColorMatrix.BT601)
                self.assertEqual(len(frame.raw), frame.info.size)

    def test_size_and_rate_from_downstream(self):
        caps = "video/x-raw,format=RGB,width=161,height=97,framerate=30000/1001"
        (frame,) = run_pipeline(appsink("sypolygonsrc num-buffers=1 objects=3", caps))
        self.assertEqual((frame.info.width, frame.info.height), (161, 97))
        self.assertEqual((frame.info.fps_n, frame.info.fps_d), (30000, 1001))

    def test_scenario_file_sets_size_rate_and_first_format(self):
        path = self.scenario_file()
        (frame,) = run_pipeline(appsink(f"sypolygonsrc num-buffers=1 scenario={path}"))
        self.assertEqual((frame.info.width, frame.info.height, frame.info.fps_n), (120, 90, 10))
        self.assertEqual(frame.caps.get_value("format"), "Y444")
        path = self.scenario_file(dict(SCENARIO, format="luma"), name="luma.json")
        (frame,) = run_pipeline(appsink(f"sypolygonsrc num-buffers=1 scenario={path}"))
        self.assertEqual(frame.caps.get_value("format"), "GRAY8")


class Buffers(TempDirCase):
    def test_count_and_timestamps(self):
        caps = "video/x-raw,format=GRAY8,width=64,height=48,framerate=30000/1001"
        frames = run_pipeline(appsink("sypolygonsrc num-buffers=12", caps))
        self.assertEqual(len(frames), 12)
        for n, f in enumerate(frames):
            # gst_util_uint64_scale rounds down.
            pts = n * 1001 * Gst.SECOND // 30000
            end = (n + 1) * 1001 * Gst.SECOND // 30000
            self.assertEqual((f.pts, f.dts, f.duration), (pts, pts, end - pts), n)
            self.assertEqual((f.offset, f.offset_end), (n, n + 1))

    def test_length_is_the_scenarios_unless_num_buffers_is_set(self):
        path = self.scenario_file()
        self.assertEqual(len(run_pipeline(appsink(f"sypolygonsrc scenario={path}"))), 14)
        self.assertEqual(len(run_pipeline(appsink(f"sypolygonsrc scenario={path} num-buffers=3"))), 3)
        small = "video/x-raw,width=32,height=24"
        self.assertEqual(len(run_pipeline(appsink("sypolygonsrc", small))), 100)

    def test_live_source_keeps_to_the_clock(self):
        caps = "video/x-raw,format=GRAY8,width=32,height=24,framerate=20/1"
        pipeline = "sypolygonsrc is-live=true num-buffers=6 ! " + caps + " ! appsink name=sink max-buffers=100"
        start = time.monotonic()
        frames = run_pipeline(pipeline)
        took = time.monotonic() - start
        self.assertEqual([f.offset for f in frames], list(range(6)))
        # Six frames of 50 ms each are handed over at their times: the
        # last at 250 ms after the first.
        self.assertGreaterEqual(took, 0.2)


class Seeking(TempDirCase):
    def setUp(self):
        super().setUp()
        self.path = self.scenario_file()
        self.frames, self.gt, _ = sy_render(self.tmp, "--scenario", self.path, "--format", "luma", "--seed", "4")

    def play_from(self, seeks):
        """Prerolls, makes each seek in turn, and returns the frames played
        after the last one."""
        pipeline = Gst.parse_launch(appsink(f"sypolygonsrc scenario={self.path} seed=4", "video/x-raw,format=GRAY8"))
        sink = pipeline.get_by_name("sink")
        try:
            pipeline.set_state(Gst.State.PAUSED)
            self.assertEqual(pipeline.get_state(10 * Gst.SECOND)[0], Gst.StateChangeReturn.SUCCESS)
            for fmt, position in seeks:
                ok = pipeline.seek_simple(fmt, Gst.SeekFlags.FLUSH | Gst.SeekFlags.ACCURATE, position)
                self.assertTrue(ok)
                pipeline.get_state(10 * Gst.SECOND)
            pipeline.set_state(Gst.State.PLAYING)
            return self.pull_to_eos(sink)
        finally:
            pipeline.set_state(Gst.State.NULL)

    def pull_to_eos(self, sink):
        out = []
        while not sink.get_property("eos"):
            sample = sink.emit("try-pull-sample", Gst.SECOND)
            if sample is not None:
                out.append(Frame(sample, 8))
        return out

    def test_num_buffers_is_the_length_on_every_replay(self):
        # num-buffers must not be spent by playback: each replay after a
        # seek runs to the sequence's own end.
        pipeline = Gst.parse_launch(appsink(f"sypolygonsrc scenario={self.path} seed=4 num-buffers=12",
                                            "video/x-raw,format=GRAY8"))
        sink = pipeline.get_by_name("sink")
        try:
            pipeline.set_state(Gst.State.PLAYING)
            self.assertEqual([f.offset for f in self.pull_to_eos(sink)], list(range(12)))
            for first in (0, 10, 10, 10):
                with self.subTest(first=first):
                    self.assertTrue(pipeline.seek_simple(Gst.Format.DEFAULT,
                                                         Gst.SeekFlags.FLUSH | Gst.SeekFlags.ACCURATE, first))
                    self.assertEqual([f.offset for f in self.pull_to_eos(sink)], list(range(first, 12)))
        finally:
            pipeline.set_state(Gst.State.NULL)

    def check_from(self, frames, first):
        self.assertEqual([f.offset for f in frames], list(range(first, len(self.frames))))
        for f in frames:
            self.assertEqual(f.planes()[0], self.frames[f.offset], f.offset)
            self.assertEqual({k: v["box"] for k, v in f.rois.items()},
                             {k: (b[0] - 1, b[1] - 1, b[2], b[3]) for k, (b, _) in self.gt[f.offset + 1].items()})

    def test_seek_in_time_renders_from_the_start(self):
        # 10 frames/s: 0.55 s is within frame 5.
        self.check_from(self.play_from([(Gst.Format.TIME, 550 * Gst.MSECOND)]), 5)

    def test_seek_back_and_in_frames(self):
        self.check_from(self.play_from([(Gst.Format.TIME, 11 * Gst.SECOND // 10), (Gst.Format.DEFAULT, 2)]), 2)

    def test_seek_past_the_end_ends_the_stream(self):
        for position in (60 * Gst.SECOND, 2**63 - 2):
            self.assertEqual(self.play_from([(Gst.Format.TIME, position)]), [])

    def test_backwards_and_live_seeks_are_refused(self):
        for props, rate in (("", -1.0), (" is-live=true", 1.0)):
            with self.subTest(props=props, rate=rate):
                pipeline = Gst.parse_launch(appsink(f"sypolygonsrc scenario={self.path}{props}"))
                try:
                    pipeline.set_state(Gst.State.PLAYING)
                    pipeline.get_state(10 * Gst.SECOND)
                    self.assertFalse(pipeline.seek(rate, Gst.Format.TIME, Gst.SeekFlags.FLUSH, Gst.SeekType.SET, 0,
                                                   Gst.SeekType.SET, Gst.SECOND))
                finally:
                    pipeline.set_state(Gst.State.NULL)

    def test_duration(self):
        pipeline = Gst.parse_launch(appsink(f"sypolygonsrc name=src scenario={self.path}"))
        try:
            pipeline.set_state(Gst.State.PAUSED)
            pipeline.get_state(10 * Gst.SECOND)
            self.assertEqual(pipeline.query_duration(Gst.Format.TIME), (True, 14 * Gst.SECOND // 10))
            src = pipeline.get_by_name("src")
            self.assertEqual(src.query_duration(Gst.Format.DEFAULT), (True, 14))
        finally:
            pipeline.set_state(Gst.State.NULL)


class Metas(TempDirCase):
    def check_against_gt(self, frames, gt):
        self.assertEqual(len(frames), max(gt))
        for n, f in enumerate(frames):
            rows = gt.get(n + 1, {})
            self.assertEqual(f.meta_count, len(rows), n)
            self.assertEqual(set(f.rois), set(rows), n)
            for oid, (box, vis) in rows.items():
                roi = f.rois[oid]
                self.assertEqual(roi["box"], (box[0] - 1, box[1] - 1, box[2], box[3]), (n, oid))
                self.assertEqual(visibility_text(roi["pixels"], roi["visible"]), vis, (n, oid))
                self.assertAlmostEqual(roi["visibility"], roi["visible"] / roi["pixels"], places=12)
                self.assertEqual(GLib.quark_to_string(roi["type"]), "object")

    def test_scenario_file(self):
        path = self.scenario_file()
        _, gt, _ = sy_render(self.tmp, "--scenario", path, "--seed", "9")
        self.check_against_gt(run_pipeline(appsink(f"sypolygonsrc scenario={path} seed=9")), gt)

    def test_shared_scenario_files_are_sy_renders(self):
        # Their fields (lifetimes, borders, paths, depth, accelerations,
        # walks, luma, growth) reach the element through the core: the same
        # frames as sy-render's, byte for byte, and its rows as the metas.
        self.assertTrue(SHARED_SCENARIOS)
        for path in SHARED_SCENARIOS:
            with self.subTest(scenario=path.name):
                luma = json.loads(path.read_text()).get("format") == "luma"
                expected, gt, _ = sy_render(tempfile.mkdtemp(dir=self.tmp), "--scenario", str(path), "--seed", "6")
                caps = "video/x-raw,format=" + ("GRAY8" if luma else "RGB")
                frames = run_pipeline(appsink(f"sypolygonsrc scenario={path} seed=6", caps))
                self.assertEqual([f.planes()[0] for f in frames], expected)
                self.check_against_gt(frames, gt)

    def test_built_in_scenario_crossing_the_borders(self):
        _, gt, _ = sy_render(self.tmp, "--size", "96x72", "--frames", "30")
        caps = "video/x-raw,format=RGB,width=96,height=72"
        self.check_against_gt(run_pipeline(appsink("sypolygonsrc num-buffers=30", caps)), gt)


def decode_rle(text, height, width):
    """The set of (x, y) pixels of a COCO compressed RLE string, decoded
    from the format alone: 5-bit groups from '0' on, bit 0x20 for another
    group, sign from bit 0x10 of the last group, differences from the count
    two before from the fourth count on; runs down each column, columns left
    to right, zeros first."""
    counts = []
    pos = 0
    while pos < len(text):
        value = 0
        shift = 0
        while True:
            c = ord(text[pos]) - 48
            pos += 1
            value |= (c & 0x1F) << shift
            shift += 5
            if not c & 0x20:
                if c & 0x10:
                    value -= 1 << shift
                break
        if len(counts) > 2:
            value += counts[-2]
        counts.append(value)
    assert sum(counts) == width * height and all(c >= 0 for c in counts), (counts, width, height)
    pixels = set()
    at = 0
    for k, run in enumerate(counts):
        if k % 2:
            pixels.update((i // height, i % height) for i in range(at, at + run))
        at += run
    return pixels


def read_mots(path):
    """gt_mots.txt's masks by frame and object id (without MOTS's 2000)."""
    out = {}
    for line in path.read_text().splitlines():
        frame, oid, cls, height, width, rle = line.split(" ")
        assert cls == "2"
        out.setdefault(int(frame), {})[int(oid) - 2000] = (int(height), int(width), rle)
    return out


class Masks(TempDirCase):
    """masks=true gives each object's meta its visible mask, as sy-render's
    gt_mots.txt has it, and changes nothing else."""

    def test_masks_are_sy_renders_gt_mots(self):
        path = SHARED_SCENARIOS[0]
        luma = json.loads(path.read_text()).get("format") == "luma"
        cases = [
            # (sy-render's arguments, the element, caps)
            (["--scenario", str(path), "--seed", "6"], f"sypolygonsrc scenario={path} seed=6",
             "video/x-raw,format=" + ("GRAY8" if luma else "RGB")),
            (["--size", "96x72", "--frames", "30"], "sypolygonsrc num-buffers=30",
             "video/x-raw,format=RGB,width=96,height=72"),
            # Crowded: objects wholly hidden behind others.
            (["--objects", "40", "--seed", "3", "--frames", "30", "--size", "160x120", "--format", "luma"],
             "sypolygonsrc objects=40 seed=3 num-buffers=30", "video/x-raw,format=GRAY8,width=160,height=120"),
        ]
        for args, src, caps in cases:
            for jobs in (1, 3):
                with self.subTest(src=src, jobs=jobs):
                    tmp = tempfile.mkdtemp(dir=self.tmp)
                    sy_render(tmp, *args, "--masks")
                    (mots_path,) = list(Path(tmp).rglob("gt_mots.txt"))
                    mots = read_mots(mots_path)
                    frames = run_pipeline(appsink(f"{src} masks=true jobs={jobs}", caps))
                    self.assertEqual(max(mots), len(frames))
                    for n, f in enumerate(frames):
                        width, height = f.info.width, f.info.height
                        expected = mots.get(n + 1, {})
                        masks = {oid: roi["mask"] for oid, roi in f.rois.items() if "mask" in roi}
                        self.assertEqual(set(masks), set(expected), n)
                        # An object wholly hidden keeps its meta, without a mask.
                        for oid, roi in f.rois.items():
                            self.assertEqual("mask" in roi, roi["visible"] > 0, (n, oid))
                        seen = set()
                        for oid, mask in masks.items():
                            h, w, rle = expected[oid]
                            self.assertEqual((mask["height"], mask["width"]), (height, width))
                            self.assertEqual((h, w), (height, width))
                            pixels = decode_rle(mask["rle"], height, width)
                            self.assertEqual(pixels, decode_rle(rle, h, w), (n, oid))
                            self.assertEqual(mask["area"], len(pixels))
                            self.assertEqual(mask["area"], f.rois[oid]["visible"])
                            self.assertFalse(seen & pixels, (n, oid))
                            seen |= pixels

    def test_buffers_are_the_same_with_masks_on_and_off(self):
        path = self.scenario_file()
        caps = "video/x-raw,format=Y444,colorimetry=bt601"
        for jobs in (1, 4):
            with self.subTest(jobs=jobs):
                src = f"sypolygonsrc scenario={path} seed=6 jobs={jobs}"
                off = run_pipeline(appsink(src, caps))
                on = run_pipeline(appsink(f"{src} masks=true", caps))
                self.assertGreater(len(off), 10)
                self.assertEqual(len(on), len(off))
                self.assertTrue(any("mask" in roi for f in on for roi in f.rois.values()))
                for a, b in zip(off, on):
                    self.assertTrue(a.raw == b.raw)
                    times = (a.pts, a.dts, a.duration, a.offset, a.offset_end, a.meta_count)
                    self.assertEqual(times, (b.pts, b.dts, b.duration, b.offset, b.offset_end, b.meta_count))
                    self.assertFalse(any("mask" in roi for roi in a.rois.values()))
                    without = {oid: {k: v for k, v in roi.items() if k != "mask"} for oid, roi in b.rois.items()}
                    self.assertEqual(a.rois, without)


class Frames(TempDirCase):
    """The element's frames are sy-render's, byte for byte."""

    def test_rgb_is_sy_renders_ppm(self):
        cases = [
            ("sypolygonsrc num-buffers=6 seed=5", "width=161,height=97", ["--size", "161x97", "--frames", "6", "--seed", "5"]),
            ("sypolygonsrc num-buffers=5 seed=2 objects=9", "width=80,height=64",
             ["--size", "80x64", "--frames", "5", "--seed", "2", "--objects", "9"]),
        ]
        for src, size, args in cases:
            with self.subTest(src=src):
                expected, _, _ = sy_render(tempfile.mkdtemp(dir=self.tmp), *args)
                frames = run_pipeline(appsink(src, f"video/x-raw,format=RGB,{size}"))
                self.assertEqual(len(frames), len(expected))
                for n, (f, e) in enumerate(zip(frames, expected)):
                    self.assertEqual(f.planes()[0], e, n)

    def test_frames_beside_python_renders_are_their_own(self):
        # One process, the element streaming on its thread while the Python
        # package's render() draws on this one: both switch their random()
        # states under the same lock, so each gives the frames it gives alone.
        package = os.environ.get("SY_PYTHON_PACKAGE")
        if not package or not os.path.isdir(package):
            self.skipTest("the Python package is not built here")
        sys.path.insert(0, package)
        try:
            import sypolygon
            from sypolygon.render import _library

            _library()
        except ImportError as error:
            self.skipTest(f"render() is not built here: {error}")
        finally:
            sys.path.remove(package)
        description = appsink("sypolygonsrc num-buffers=40 seed=5 objects=6",
                              "video/x-raw,format=Y444,width=320,height=240")

        def render():
            frames = sypolygon.render(None, 40, size=(320, 240), seed=9, objects=4)
            return [b"".join(f.image.plane_bytes(k) for k in range(3)) for f in frames]

        alone = [f.raw for f in run_pipeline(description)]
        rendered_alone = render()
        rendered = []
        beside = [f.raw for f in run_pipeline(description, meanwhile=lambda: rendered.extend(render()))]
        self.assertEqual(len(beside), 40)
        self.assertTrue(beside == alone, "the element's frames changed beside render()")
        self.assertTrue(rendered == rendered_alone, "render()'s frames changed beside the element")

    def test_y444_is_sy_renders_y4m(self):
        path = self.scenario_file()
        _, _, y4m = sy_render(self.tmp, "--scenario", path, "--seed", "3")
        expected = read_y4m_444(y4m, 120, 90)
        size = 120 * 90
        full = run_pipeline(appsink(f"sypolygonsrc scenario={path} seed=3", "video/x-raw,format=Y444"))
        studio = run_pipeline(
            appsink(f"sypolygonsrc scenario={path} seed=3", "video/x-raw,format=Y444,colorimetry=bt601"))
        self.assertEqual((len(full), len(studio)), (len(expected), len(expected)))
        for n, e in enumerate(expected):
            planes = [e[0:size], e[size : 2 * size], e[2 * size :]]
            self.assertEqual(full[n].planes(), planes, n)
            self.assertEqual(studio[n].planes(), limited(planes), n)
        # sy-render's own studio range.
        _, _, y4m = sy_render(tempfile.mkdtemp(dir=self.tmp), "--scenario", path, "--seed", "3", y4m_range="limited")
        for n, e in enumerate(read_y4m_444(y4m, 120, 90, "LIMITED")):
            self.assertEqual(studio[n].planes(), [e[0:size], e[size : 2 * size], e[2 * size :]], n)

    def test_gray8_is_sy_renders_luma_pgm(self):
        expected, _, _ = sy_render(self.tmp, "--format", "luma", "--objects", "12", "--size", "90x70", "--frames",
                                   "8", "--seed", "77")
        caps = "video/x-raw,format=GRAY8,width=90,height=70"
        frames = run_pipeline(appsink("sypolygonsrc objects=12 num-buffers=8 seed=77", caps))
        self.assertEqual([f.planes()[0] for f in frames], expected)

    def test_two_sources_in_one_pipeline_draw_their_own_streams(self):
        # Each keeps to its own random() stream while both run at once.
        expected, _, _ = sy_render(self.tmp, "--format", "luma", "--size", "64x48", "--frames", "20", "--seed", "8")
        caps = "video/x-raw,format=GRAY8,width=64,height=48"
        pipeline = Gst.parse_launch(
            f"sypolygonsrc seed=8 num-buffers=20 ! {caps} ! appsink name=a sync=false max-buffers=100 "
            f"sypolygonsrc seed=8 num-buffers=20 ! {caps} ! appsink name=b sync=false max-buffers=100")
        got = {"a": [], "b": []}
        try:
            pipeline.set_state(Gst.State.PLAYING)
            for name, out in got.items():
                sink = pipeline.get_by_name(name)
                while not sink.get_property("eos"):
                    sample = sink.emit("try-pull-sample", Gst.SECOND)
                    if sample is not None:
                        out.append(Frame(sample, 0).planes()[0])
        finally:
            pipeline.set_state(Gst.State.NULL)
        self.assertEqual(got["a"], expected)
        self.assertEqual(got["b"], expected)


class Workers(TempDirCase):
    """Counting and converting on worker threads, while the streaming thread
    renders ahead, changes no buffer."""

    def buffers(self, src, caps, jobs, max_id=64, meanwhile=None):
        frames = run_pipeline(appsink(f"{src} jobs={jobs}", caps), max_id=max_id, meanwhile=meanwhile)
        return [(f.raw, f.pts, f.dts, f.duration, f.offset, f.offset_end, f.meta_count, f.rois) for f in frames]

    def test_buffers_are_the_same_for_every_number_of_jobs(self):
        path = self.scenario_file()
        cases = [
            (f"sypolygonsrc scenario={path} seed=6", "video/x-raw,format=RGB"),
            (f"sypolygonsrc scenario={path} seed=6", "video/x-raw,format=Y444,colorimetry=bt601"),
            ("sypolygonsrc objects=40 seed=3 num-buffers=30", "video/x-raw,format=GRAY8,width=160,height=120"),
            ("sypolygonsrc num-buffers=20", "video/x-raw,format=Y444,width=200,height=150"),
        ]
        for src, caps in cases:
            with self.subTest(src=src, caps=caps):
                alone = self.buffers(src, caps, 1)
                self.assertGreater(len(alone), 10)
                for jobs in (2, 5, 0):
                    self.assertTrue(self.buffers(src, caps, jobs) == alone, f"jobs={jobs}")

    def test_stop_in_the_middle_and_start_again(self):
        # Stopped while frames are on their way, the element starts again
        # from the first frame, with the same buffers as a fresh start.
        path = self.scenario_file()
        src = f"sypolygonsrc scenario={path} seed=4 jobs=4"
        caps = "video/x-raw,format=GRAY8"
        expected = [f.raw for f in run_pipeline(appsink(src.replace("jobs=4", "jobs=1"), caps), max_id=8)]
        pipeline = Gst.parse_launch(appsink(src, caps))
        sink = pipeline.get_by_name("sink")
        try:
            # 0: stopped as soon as it plays (while it prerolls).
            for stop_at in (3, 0, 1, 7):
                with self.subTest(stop_at=stop_at):
                    pipeline.set_state(Gst.State.PLAYING)
                    got = []
                    while len(got) < stop_at:
                        sample = sink.emit("try-pull-sample", 10 * Gst.SECOND)
                        self.assertIsNotNone(sample)
                        got.append(Frame(sample, 0).raw)
                    self.assertEqual(pipeline.set_state(Gst.State.NULL), Gst.StateChangeReturn.SUCCESS)
                    self.assertTrue(got == expected[:stop_at])
            pipeline.set_state(Gst.State.PLAYING)
            got = []
            while not sink.get_property("eos"):
                sample = sink.emit("try-pull-sample", Gst.SECOND)
                if sample is not None:
                    got.append(Frame(sample, 0).raw)
            self.assertTrue(got == expected)
        finally:
            pipeline.set_state(Gst.State.NULL)

    def test_seeks_within_and_behind_the_frames_ahead(self):
        path = self.scenario_file()
        expected, _, _ = sy_render(self.tmp, "--scenario", path, "--format", "luma", "--seed", "4")
        pipeline = Gst.parse_launch(appsink(f"sypolygonsrc scenario={path} seed=4 jobs=3", "video/x-raw,format=GRAY8"))
        sink = pipeline.get_by_name("sink")
        try:
            pipeline.set_state(Gst.State.PLAYING)
            self.assertEqual(pipeline.get_state(10 * Gst.SECOND)[0], Gst.StateChangeReturn.SUCCESS)
            for first in (1, 0, 2, 3, 13):
                with self.subTest(first=first):
                    # Frame first is pulled at once, while the frames after
                    # it are on their way; then the next seek comes.
                    self.assertTrue(pipeline.seek_simple(Gst.Format.DEFAULT,
                                                         Gst.SeekFlags.FLUSH | Gst.SeekFlags.ACCURATE, first))
                    pipeline.get_state(10 * Gst.SECOND)
                    sample = sink.emit("try-pull-sample", 10 * Gst.SECOND)
                    self.assertIsNotNone(sample)
                    frame = Frame(sample, 0)
                    self.assertEqual(frame.offset, first)
                    self.assertEqual(frame.planes()[0], expected[first])
        finally:
            pipeline.set_state(Gst.State.NULL)


class Outputs(TempDirCase):
    """outputs= names sy-render's outputs by kind: each buffer carries its
    frame's part of each file, made by the same output as the file."""

    def test_outputs_are_sy_renders_files(self):
        with_camera = dict(SCENARIO, camera={"path": [[0, 0, 1], [9, -4, 14]], "shake": [2, 1], "shake_seed": 5,
                                             "gain": [[1, 1.0], [14, 0.7]]})
        path = self.scenario_file(with_camera)
        files = {"kitti": "label_02/0000.txt", "camera_motion": "gt/camera_motion.txt", "camera": "gt/camera.txt",
                 "detections": "det/det.txt", "detector:bursty": "det/bursty.txt", "occlusion": "gt/occlusion.txt"}
        out = Path(self.tmp) / "run"
        subprocess.run([SY_RENDER, "--scenario", path, "--seed", "4", "--quiet", "--no-overlay", "--no-y4m",
                        "--out-dir", str(out), "--kitti", "--camera-motion", "--detections", "--detector", "bursty",
                        "--occlusion"],
                       check=True)
        for jobs in (1, 3):
            with self.subTest(jobs=jobs):
                frames = run_pipeline(appsink(f"sypolygonsrc scenario={path} seed=4 jobs={jobs} "
                                              f"outputs={','.join(files)}"))
                self.assertEqual(len(frames), 14)
                self.assertEqual([sorted(f.outputs) for f in frames], [sorted(files)] * 14)
                for kind, name in files.items():
                    self.assertEqual("".join(f.outputs[kind] for f in frames), (out / name).read_text(), kind)
                # Each object's occlusion parameter holds its rows.
                rows = ""
                for n, f in enumerate(frames, 1):
                    for oid, roi in sorted(f.rois.items()):
                        by = {0 if k == "outside" else int(k[3:]): v for k, v in roi["occlusion"].items()}
                        rows += "".join(f"{n},{oid},{k},{by[k]}\n" for k in sorted(by))
                self.assertEqual(rows, (out / files["occlusion"]).read_text())
                self.assertTrue(rows)
        # None named, none carried.
        self.assertIsNone(run_pipeline(appsink(f"sypolygonsrc scenario={path} seed=4"))[0].outputs)

    def test_outputs_that_memory_cannot_give_are_refused(self):
        for kinds in ("overlays", "camera", "nonsense", "kitti,,masks"):
            with self.subTest(kinds=kinds):
                error = BadInput.paused_error(self, f"outputs={kinds}")
                self.assertIn("outputs", error.message)


class BadInput(TempDirCase):
    def paused_error(self, properties):
        """Sets the pipeline to PAUSED, which must fail, and returns the
        error posted."""
        pipeline = Gst.parse_launch(appsink(f"sypolygonsrc {properties}"))
        try:
            self.assertEqual(pipeline.set_state(Gst.State.PAUSED), Gst.StateChangeReturn.FAILURE)
            msg = pipeline.get_bus().pop_filtered(Gst.MessageType.ERROR)
            self.assertIsNotNone(msg)
            return msg.parse_error()[0]
        finally:
            pipeline.set_state(Gst.State.NULL)

    def test_bad_scenarios_fail_the_change_to_paused(self):
        bad_radius = dict(SCENARIO, objects=[{"shape": "circle", "position": [5, 5], "radius": -3}])
        cases = [
            # (file text or None for a missing file, what the message names)
            (None, []),
            ("{not json", []),
            (json.dumps(bad_radius), ["objects[0].radius"]),
            (json.dumps(dict(SCENARIO, frames=0)), ["frames"]),
            (json.dumps(dict(SCENARIO, colour=1)), ["colour"]),
        ]
        for n, (text, names) in enumerate(cases):
            with self.subTest(text=text):
                path = str(Path(self.tmp) / f"bad{n}.json")
                if text is not None:
                    Path(path).write_text(text)
                err = self.paused_error(f"scenario={path}")
                self.assertIn(path, err.message)
                for name in names:
                    self.assertIn(name, err.message)
                code = Gst.ResourceError.NOT_FOUND if text is None else Gst.ResourceError.SETTINGS
                self.assertTrue(err.matches(Gst.ResourceError.quark(), code), err.message)

    def test_scenarios_are_read_within_bounds(self):
        sparse = Path(self.tmp) / "sparse.json"
        with open(sparse, "wb") as file:
            file.truncate(64 * 2**20 + 1)
        twice = Path(self.tmp) / "twice.json"
        twice.write_text('{"objects": [], "size": [32, 24], "size": [64, 48]}')
        cases = [
            ("/dev/zero", "not a regular file or a pipe"),
            (self.tmp, "not a regular file or a pipe"),
            (str(sparse), "larger than the 64 MiB a scenario may have"),
            (str(twice), "size: given twice"),
        ]
        for path, message in cases:
            with self.subTest(path=path):
                err = self.paused_error(f"scenario={path}")
                self.assertIn(f"scenario '{path}': {message}", err.message)
                self.assertTrue(err.matches(Gst.ResourceError.quark(), Gst.ResourceError.SETTINGS), err.message)

    def test_properties_read_when_starting_refuse_changes_while_running(self):
        pipeline = Gst.parse_launch(appsink("sypolygonsrc name=src objects=2 seed=3", "video/x-raw,width=32,height=24"))
        src = pipeline.get_by_name("src")
        try:
            pipeline.set_state(Gst.State.PAUSED)
            self.assertEqual(pipeline.get_state(10 * Gst.SECOND)[0], Gst.StateChangeReturn.SUCCESS)
            for name, value, kept in (("objects", 7, 2), ("seed", 9, 3), ("scenario", "x.json", None),
                                      ("masks", True, False)):
                with self.subTest(name=name):
                    src.set_property(name, value)
                    self.assertEqual(src.get_property(name), kept)
                    msg = pipeline.get_bus().pop_filtered(Gst.MessageType.WARNING)
                    self.assertIsNotNone(msg)
                    self.assertIn(name, msg.parse_warning()[0].message)
            pipeline.set_state(Gst.State.NULL)
            pipeline.get_state(10 * Gst.SECOND)
            src.set_property("objects", 7)
            self.assertEqual(src.get_property("objects"), 7)
        finally:
            pipeline.set_state(Gst.State.NULL)

    def test_bad_properties_fail_the_change_to_paused(self):
        path = self.scenario_file()
        self.assertIn("objects and scenario", self.paused_error(f"scenario={path} objects=3").message)
        self.assertIn("num-buffers", self.paused_error("num-buffers=100001").message)

    def test_impossible_caps_fail_negotiation(self):
        path = self.scenario_file()
        cases = [
            ("sypolygonsrc", "video/x-raw,width=8"),
            ("sypolygonsrc", "video/x-raw,width=8193"),
            ("sypolygonsrc", "video/x-raw,format=I420"),
            ("sypolygonsrc", "video/x-raw,framerate=0/1"),
            ("sypolygonsrc", "video/x-raw,format=Y444,colorimetry=bt709"),
            (f"sypolygonsrc scenario={path}", "video/x-raw,width=121"),
            ("sypolygonsrc", "audio/x-raw"),
            ("sypolygonsrc", "video/x-raw,interlace-mode=interleaved"),
            ("sypolygonsrc", "video/x-raw,interlace-mode=mixed"),
        ]
        for src, caps in cases:
            with self.subTest(caps=caps):
                self.assertIn("not-negotiated", self.negotiation_error(src, caps))

    def test_rates_that_cannot_time_the_sequence_are_refused(self):
        # Frames under a nanosecond share their timestamps; at a frame per
        # 68 years the tenth frame's time no longer fits a clock time.
        cases = [
            ("sypolygonsrc", "video/x-raw,framerate=2147483647/1", "less than a nanosecond"),
            ("sypolygonsrc num-buffers=10", "video/x-raw,framerate=1/2147483647", "overflow"),
        ]
        for src, caps, reason in cases:
            with self.subTest(caps=caps):
                self.assertIn(reason, self.negotiation_error(src, caps))
        # The slowest rate (three frames fit a clock time) and the fastest.
        for caps in ("video/x-raw,width=16,height=16,framerate=1/2147483647",
                     "video/x-raw,width=16,height=16,framerate=1000000000/1"):
            with self.subTest(caps=caps):
                frames = run_pipeline(appsink("sypolygonsrc num-buffers=3", caps))
                self.assertEqual([f.offset for f in frames], [0, 1, 2])
                self.assertEqual(len({f.pts for f in frames}), 3)

    def negotiation_error(self, src, caps):
        """Links the source to a sink that takes only the caps, without the
        checks that would refuse the link, so that the source meets them
        when it negotiates; returns the error's debug text."""
        pipeline = Gst.Pipeline.new()
        source = Gst.parse_launch(src)
        sink = Gst.ElementFactory.make("appsink")
        sink.set_property("caps", Gst.Caps.from_string(caps))
        pipeline.add(source)
        pipeline.add(sink)
        self.assertEqual(source.get_static_pad("src").link_full(sink.get_static_pad("sink"),
                                                                Gst.PadLinkCheck.NOTHING), Gst.PadLinkReturn.OK)
        try:
            pipeline.set_state(Gst.State.PLAYING)
            msg = pipeline.get_bus().timed_pop_filtered(20 * Gst.SECOND, Gst.MessageType.ERROR | Gst.MessageType.EOS)
            self.assertIsNotNone(msg)
            self.assertEqual(msg.type, Gst.MessageType.ERROR)
            err, debug = msg.parse_error()
            return f"{err.message} {debug or ''}"
        finally:
            pipeline.set_state(Gst.State.NULL)

    def test_a_size_the_scenario_does_not_allow_is_refused_by_name(self):
        # A random scenario drawn for 16x16 is fine; a built-in object that
        # would leave the coordinates is not possible, so use the growth of
        # a scenario file at its own size but with too many frames instead.
        grow = dict(SCENARIO, objects=[{"shape": "rect", "position": [5, 5], "size": [10, 10],
                                        "scale_rate": 0.5, "speed": [1, 1]}])
        err = self.paused_error(f"scenario={self.scenario_file(grow, name='grow.json')} num-buffers=1000")
        self.assertIn("objects[0].scale_rate", err.message)


class Pipelines(TempDirCase):
    def test_x264_mp4_file_has_50_frames(self):
        for name in ("x264enc", "mp4mux", "videoconvert"):
            if Gst.ElementFactory.find(name) is None:
                self.skipTest(f"{name} is not installed")
        if shutil.which("ffprobe") is None:
            self.skipTest("ffprobe is not installed")
        out = Path(self.tmp) / "out.mp4"
        # The README's two routes to an MP4: the element's and the y4m
        # stream's through ffmpeg, which give the same 4:2:0 at studio range.
        subprocess.run(["gst-launch-1.0", "-q", "-e", "sypolygonsrc", "num-buffers=50", "!", "videoconvert", "!",
                        "video/x-raw,format=I420,colorimetry=bt601", "!", "x264enc", "!", "mp4mux", "!", "filesink",
                        f"location={out}"], check=True, timeout=300)
        streams = [out]
        if shutil.which("ffmpeg") is not None:
            streamed = Path(self.tmp) / "streamed.mp4"
            subprocess.run(f"{shlex.quote(SY_RENDER)} --frames 50 --y4m - --no-overlay --out-dir "
                           f"{shlex.quote(str(Path(self.tmp) / 'run'))} | ffmpeg -loglevel error -i - -c:v libx264 "
                           "-pix_fmt yuv420p -color_range tv -colorspace smpte170m -color_primaries smpte170m "
                           f"-color_trc smpte170m {shlex.quote(str(streamed))}", shell=True, check=True, timeout=300)
            streams.append(streamed)
        for path in streams:
            probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                    "-show_entries", "stream=nb_read_frames,width,height,pix_fmt,color_range,color_space",
                                    "-of", "default=nw=1", str(path)], capture_output=True, text=True, check=True)
            self.assertEqual(sorted(probe.stdout.split()),
                             ["color_range=tv", "color_space=smpte170m", "height=480", "nb_read_frames=50",
                              "pix_fmt=yuv420p", "width=640"], path.name)

    def test_launch_fails_cleanly_on_a_missing_scenario(self):
        run = subprocess.run(["gst-launch-1.0", "sypolygonsrc", "scenario=/nonexistent/s.json", "!", "fakesink"],
                             capture_output=True, text=True, timeout=60)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("/nonexistent/s.json", run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
