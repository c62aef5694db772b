"""sy-render's PNG files as other readers see them: Pillow, OpenCV and ffmpeg
decode every level's frames and overlays to the very pixels of the same run
written through the library's own PPM/PGM saver."""

import importlib
import os
import shutil
import subprocess

import pytest

# scripts/check-fresh-root sets this where the readers are installed, so
# that a missing one fails there instead of skipping.
_REQUIRED = os.environ.get("SY_REQUIRE_TRUTH_READERS") == "1"


def _need(module):
    if _REQUIRED:
        return importlib.import_module(module)
    return pytest.importorskip(module)


def _sy_render(tmp_path, name, *args):
    path = os.environ.get("SY_RENDER")
    if not path:
        pytest.skip("SY_RENDER is not set: run the suite through ctest")
    out = tmp_path / name
    subprocess.run([path, "--frames", "2", "--size", "97x61", "--objects", "6", "--seed", "4", "--out-dir",
                    str(out), "--quiet", "--no-y4m", *args], check=True)
    return out


def _netpbm(np, path):
    """The samples of a binary PGM or PPM as the library writes it."""
    data = path.read_bytes()
    magic, width, height, maxval = data.split(maxsplit=4)[:4]
    assert maxval == b"255"
    header = len(b"%s\n%s %s\n255\n" % (magic, width, height))
    channels = 3 if magic == b"P6" else 1
    return np.frombuffer(data[header:], np.uint8).reshape(int(height), int(width), channels)


def _ffmpeg(np, path, channels, shape):
    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg is None:
        if _REQUIRED:
            raise AssertionError("ffmpeg is not installed")
        pytest.skip("ffmpeg is not installed")
    raw = subprocess.run([ffmpeg, "-v", "error", "-i", str(path), "-f", "rawvideo", "-pix_fmt",
                          "rgb24" if channels == 3 else "gray", "-"], check=True, capture_output=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(shape[0], shape[1], channels)


@pytest.mark.parametrize("format_args, ext", [([], ".ppm"), (["--format", "luma"], ".pgm")])
def test_readers_decode_every_level_to_the_saved_pixels(tmp_path, format_args, ext):
    np = _need("numpy")
    cv2 = _need("cv2")
    image = _need("PIL.Image")
    reference = _sy_render(tmp_path, "ppm", "--image-format", "ppm", *format_args)
    for level in ("stored", "fast", "small"):
        out = _sy_render(tmp_path, level, "--png-level", level, *format_args)
        for folder, saved_ext in (("img1", ext), ("overlay", ".ppm")):
            for number in (1, 2):
                png = out / folder / f"{number:06d}.png"
                saved = _netpbm(np, reference / folder / f"{number:06d}{saved_ext}")
                channels = saved.shape[2]
                what = f"{level} {png.relative_to(out)}"
                pil = np.asarray(image.open(png))
                assert pil.reshape(saved.shape).tolist() == saved.tolist(), what
                cv = cv2.imread(str(png), cv2.IMREAD_UNCHANGED)
                if channels == 3:
                    cv = cv2.cvtColor(cv, cv2.COLOR_BGR2RGB)
                assert cv.reshape(saved.shape).tolist() == saved.tolist(), what
                assert _ffmpeg(np, png, channels, saved.shape).tolist() == saved.tolist(), what
