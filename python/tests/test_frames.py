"""Frames, overlays and files made through the package, compared byte for
byte with the same frames made through the C API (c_frame.c)."""

import os
import re
import subprocess

import pytest

import sypolygon as sp


def python_yc_frame(path):
    sp.seed(20261224)
    with sp.Image(sp.Format.YC, 96, 64) as frame:
        disc = sp.Polygon.create_as_circle(10, 8, 14)
        disc.set_color(0.8, 0.3, 0.6)
        disc.noise = 0.05
        disc.edge_smooth = 0.7
        disc.speed = (4, 2)
        for _ in range(5):
            disc.move(1)
            disc.draw(frame)
        rect = sp.Polygon.create_as_rect(50, 30, 20, 12)
        rect.set_color_all(0.45)
        rect.noise = 0.1
        rect.scale(1.5, keep_topleft=True)
        rect.draw(frame)
        outline = sp.Polygon([(70, 5), (90, 10), (80, 14), (88, 28), (72, 20)])
        outline.id = 7
        outline.set_color_using_id()
        outline.noise = 0.02
        outline.draw_contour(frame)
        frame.to_disk(path)


def python_luma_frames(path, overlay_path):
    sp.seed(7)
    with sp.Image(sp.Format.LUMA, 80, 60) as frame:
        a = sp.Polygon.create_as_rect(5, 5, 40, 30)
        b = sp.Polygon.create_as_circle(20, 10, 20)
        piece = a.clip(b)
        piece.set_color(0.9, 0.5, 0.5)
        piece.noise = 0.08
        piece.edge_smooth = 1.0
        piece.draw(frame)
        frame.to_disk(path)
        with sp.Scene(8) as scene:
            scene.add_object(3, [(-200, 200), (-50, 200), (-50, 50), (-200, 50)], (300, -40))
            scene.add_object(14, [(0, 0), (120, -30), (60, -150)], (-20, 90))
            frame.scene_to_disk(scene, overlay_path)


def test_frames_equal_those_of_the_c_api(c_frame, tmp_path):
    c_files = [tmp_path / n for n in ("c.ppm", "c.pgm", "c-overlay.pgm")]
    subprocess.run([c_frame, *map(str, c_files)], check=True)
    python_yc_frame(tmp_path / "py.ppm")
    python_luma_frames(tmp_path / "py.pgm", str(tmp_path / "py-overlay.pgm"))
    py_files = [tmp_path / n for n in ("py.ppm", "py.pgm", "py-overlay.pgm")]
    for c_file, py_file in zip(c_files, py_files):
        assert py_file.read_bytes() == c_file.read_bytes(), py_file.name
    # The frames are what they claim: netpbm files of the right size with
    # something painted, and the overlay differs from its frame.
    assert c_files[0].read_bytes().startswith(b"P6\n96 64\n255\n")
    assert c_files[1].read_bytes().startswith(b"P5\n80 60\n255\n")
    assert len(set(c_files[0].read_bytes()[15:])) > 20
    assert c_files[1].read_bytes() != c_files[2].read_bytes()


def test_painted_pixels_without_noise():
    # Noise 0 and hard edges: every inside pixel gets the exact Q16 of its
    # component, outline pixels (not strictly inside) are left alone.
    image = sp.Image(sp.Format.YC, 12, 12)
    p = sp.Polygon.create_as_rect(2, 2, 6, 6)
    p.set_color(1.0, 0.5, 0.0)
    assert p.draw(image)
    assert [image.get_pixel(k, 4, 4) for k in range(3)] == [65536, 32897, 0]
    assert image.get_pixel(0, 2, 2) == 0 and image.get_pixel(0, 8, 5) == 0
    p.visible = False
    assert not p.draw(image) and not p.draw_contour(image)


def test_saving_reports_failures(tmp_path):
    image = sp.Image(sp.Format.LUMA, 4, 4)
    sp.set_logger_level(-3)  # the failures below are expected: no reports
    try:
        with pytest.raises(FileNotFoundError):
            image.to_disk(tmp_path / "missing" / "frame.pgm")
        with pytest.raises(IsADirectoryError):
            image.to_disk(tmp_path)
    finally:
        sp.set_logger_level(0)
    # A NUL would cut the name short in C and write another file.
    with pytest.raises(ValueError, match="NUL"):
        image.to_disk(str(tmp_path / "a.pgm") + "\0.txt")
    assert not (tmp_path / "a.pgm").exists()
    with pytest.raises(TypeError):
        image.to_disk(42)
    # A format the saver does not take leaves an existing file alone.
    target = tmp_path / "keep.pgm"
    target.write_bytes(b"old")
    with pytest.raises(ValueError, match="format 5"):
        sp.Image(5, 4, 4).to_disk(target)
    assert target.read_bytes() == b"old"
    with pytest.raises(TypeError):
        image.scene_to_disk(image, target)


def test_strip_extension_and_temp_dir(tmp_path, monkeypatch):
    assert [sp.saver_strip_extension(n) for n in ("frame.0001.png", "plain", "", "./out/a.png")] == [
        "frame", "plain", "", ""]
    monkeypatch.chdir(tmp_path)
    name = sp.saver_create_temp_dir("run_")
    assert re.fullmatch(r"run_\w{3}_\w{3}_[_\d]\d_\d\d_\d\d_\d\d_\d{4}", name), name
    assert os.path.isdir(name) and len(name) == 4 + 24
    sp.set_logger_level(-3)
    try:
        with pytest.raises(FileNotFoundError):
            sp.saver_create_temp_dir("no/such/dir/")
    finally:
        sp.set_logger_level(0)
    with pytest.raises(ValueError, match="50"):
        sp.saver_create_temp_dir("x" * 51)
    assert len(sp.saver_create_temp_dir("y" * 50)) == 74
