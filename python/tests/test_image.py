import gc
import subprocess
import sys

import pytest

import sypolygon as sp

np = pytest.importorskip("numpy")


def test_create_and_properties():
    with sp.Image(sp.Format.YC, 7, 5, time=123456789012, lod=3) as image:
        assert (image.format, image.width, image.height, image.time, image.lod) == (sp.Format.YC, 7, 5, 123456789012, 3)
        assert image.plane_count == 3
        assert image.stride(0) >= 7
    assert sp.Image(sp.IMAGE_FORMAT_LUMA, 4, 4).lod == 0
    assert sp.creation_block(2)[:10] == [2, 0, 0, 5, 5, 5, -1, -1, -1, 0]
    # A code the library does not name is kept as a plain int.
    odd = sp.Image(5, 4, 4)
    assert odd.format == 5 and odd.plane_count == 0


def test_numpy_views_write_through_both_ways():
    image = sp.Image(sp.Format.RGB, 5, 3)
    planes = image.to_numpy()
    assert planes.shape == (3, 3, 5) and planes.dtype == np.uint8
    planes[1, 2, 4] = 255  # G at (4, 2)
    assert image.get_pixel(1, 4, 2) == 65536
    image.set_pixel(2, 0, 1, 32768)  # half scale reads back as sample 128
    assert planes[2, 1, 0] == 128
    one = image.to_numpy(1)
    assert one.shape == (3, 5) and one[2, 4] == 255
    frozen = image.to_numpy(readonly=True)
    with pytest.raises(ValueError):
        frozen[0, 0, 0] = 1


def test_from_numpy_round_trip():
    rng = np.random.default_rng(5)
    pixels = rng.integers(0, 256, size=(3, 6, 9), dtype=np.uint8)
    image = sp.Image.from_numpy(pixels, sp.Format.YC, time=4)
    assert (image.width, image.height, image.time) == (9, 6, 4)
    assert np.array_equal(image.to_numpy(), pixels)
    luma = sp.Image.from_numpy(pixels[0], sp.Format.LUMA)
    assert np.array_equal(luma.to_numpy(0), pixels[0])
    field = sp.Image.from_numpy(pixels[1], sp.Format.FIELD)  # the labels go to plane 1
    assert np.array_equal(field.to_numpy(1), pixels[1]) and not field.to_numpy(0).any()
    # Not a uint8 array, or the wrong shape for the format.
    with pytest.raises(TypeError):
        sp.Image.from_numpy(pixels.astype(np.float32), sp.Format.YC)
    with pytest.raises(TypeError):
        sp.Image.from_numpy(pixels.tolist(), sp.Format.YC)
    with pytest.raises(ValueError):
        sp.Image.from_numpy(pixels[0], sp.Format.RGB)
    with pytest.raises(ValueError):
        sp.Image.from_numpy(pixels[:2], sp.Format.YC)


def test_views_outlive_a_closed_image():
    image = sp.Image(sp.Format.LUMA, 64, 64)
    view = image.to_numpy(0)
    finalizer = image._owned.finalizer
    image.close()
    view[10, 10] = 7  # still the image's memory, not freed under the view
    assert finalizer.alive and view[10, 10] == 7
    with pytest.raises(ValueError, match="closed"):
        image.to_numpy()
    del view
    gc.collect()
    assert not finalizer.alive


def test_planes_without_numpy():
    image = sp.Image(sp.Format.FIELD, 3, 2)
    buffer, stride = image.plane_buffer(1)
    buffer[1 * stride + 2] = 9
    assert image.plane_bytes(1) == bytes([0, 0, 0, 0, 0, 9])
    copy = sp.Image.from_planes(sp.Format.FIELD, 3, 2, [bytes(range(6))])
    assert copy.plane_bytes(1) == bytes(range(6)) and copy.plane_bytes(0) == bytes(6)
    with pytest.raises(ValueError, match="bytes"):
        sp.Image.from_planes(sp.Format.LUMA, 3, 2, [b"12345"])
    # Without NumPy the package still imports and to_numpy says what to use.
    code = (
        "import sys; sys.modules['numpy'] = None\n"
        "import sypolygon as sp\n"
        "image = sp.Image(sp.Format.LUMA, 2, 2)\n"
        "try:\n    image.to_numpy()\nexcept ImportError as e:\n    print(e)\n"
        "print(image.plane_bytes(0))\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True).stdout
    assert "plane_bytes" in out and "b'\\x00\\x00\\x00\\x00'" in out


def test_empty_images():
    image = sp.Image(sp.Format.YC, 0, 4)
    assert image.to_numpy().shape == (3, 4, 0)
    assert image.plane_bytes(0) == b""
    assert not sp.Polygon.create_as_rect(0, 0, 2, 2).draw(image)


def test_pixel_and_plane_errors():
    image = sp.Image(sp.Format.LUMA, 4, 3)
    with pytest.raises(IndexError):
        image.get_pixel(0, 4, 0)
    with pytest.raises(IndexError):
        image.set_pixel(0, 0, -1, 0)
    with pytest.raises(IndexError):
        image.to_numpy(1)  # luma has plane 0 only
    with pytest.raises(TypeError):
        image.get_pixel(0, 1.0, 0)
    with pytest.raises(ValueError):
        sp.Image(sp.Format.LUMA, -1, 3)
    with pytest.raises(TypeError):
        sp.Image("luma", 1, 1)


def test_copy_and_clear():
    image = sp.Image.from_numpy(np.full((3, 2, 2), 200, np.uint8), sp.Format.RGB)
    copy = image.copy()
    image.clear_plane(0)
    assert not image.to_numpy(0).any()
    assert (copy.to_numpy() == 200).all() and copy.format == sp.Format.RGB


def test_colour_conversions_of_images():
    rgb = sp.Image.from_numpy(np.array([[[0, 255]], [[4, 0]], [[0, 0]]], np.uint8), sp.Format.RGB, time=9)
    yc = rgb.rgb2yc()
    assert (yc.format, yc.time) == (sp.Format.YC, 9)
    # RGB (0, 4, 0) and (255, 0, 0), as the pixel conversion gives them.
    assert yc.to_numpy()[:, 0, :].T.tolist() == [[2, 128, 127], [77, 86, 255]]
    back = yc.yc2rgb()
    assert back.format == sp.Format.RGB
    assert back.to_numpy()[:, 0, :].T.tolist() == [[1, 3, 2], [254, 0, 2]]
    assert [sp.color_pixel_yc2rgb(*p) for p in ((2, 128, 127), (77, 86, 255))] == [(1, 3, 2), (254, 0, 2)]
    field = sp.Image.from_numpy(np.array([[0, 1, 12, 255]], np.uint8), sp.Format.FIELD)
    painted = field.field2rgb().to_numpy()[:, 0, :].T.tolist()
    assert painted == [[0, 0, 0], [255, 0, 0], [0, 199, 140], [0, 255, 0]]  # 255 is green here
    with pytest.raises(ValueError, match="RGB"):
        yc.rgb2yc()
    with pytest.raises(ValueError, match="FIELD"):
        rgb.field2rgb()


def test_interpreter_exit_while_a_thread_draws():
    # Nothing is freed at shutdown, so a daemon thread still drawing into an
    # image cannot have it deleted under it; and no finalizer complains.
    code = (
        "import threading, sypolygon as sp\n"
        "image = sp.Image(sp.Format.YC, 256, 256)\n"
        "disc = sp.Polygon.create_as_circle(0, 0, 120)\n"
        "disc.noise = 0.1\n"
        "started = threading.Event()\n"
        "def paint():\n"
        "    started.set()\n"
        "    while True:\n"
        "        disc.draw(image)\n"
        "threading.Thread(target=paint, daemon=True).start()\n"
        "started.wait()\n"
        "leftover = [sp.Polygon.create_as_rect(0, 0, 5, 5) for _ in range(100)]\n"
    )
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert result.returncode == 0 and result.stderr == "", result.stderr


def test_vertices_from_numpy():
    vertices = np.array([[0, 0], [10, 0], [10, 4], [0, 4]], np.int16)
    assert sp.Polygon(vertices).area == 40
    with pytest.raises(ValueError):
        sp.Polygon(np.array([[0, 0], [40000, 0], [0, 1]]))
