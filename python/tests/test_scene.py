import pytest

import sypolygon as sp


def test_build_and_read_back():
    scene = sp.Scene(8)
    scene.add_object(5, [(0, 0), (10, 0), (0, 10)], (3, -4))
    scene.add_object(-2, [])  # no outline, no motion
    assert scene.fraction_bits == 8 and len(scene) == 2
    assert scene.objects() == [
        sp.SceneObject(5, ((0, 0), (10, 0), (0, 10)), (3, -4)),
        sp.SceneObject(-2, (), (0, 0)),
    ]
    with pytest.raises(ValueError):
        sp.Scene(32)
    with pytest.raises(TypeError):
        scene.add_object(1, [(0, 0)], motion=5)
    scene.close()
    with pytest.raises(ValueError, match="closed"):
        scene.objects()


def test_scene_points_to_pixels():
    points = [(0, 0), (256, 256), (-256, -256), (128, -128), (-1, 1)]
    polygon = sp.Polygon.from_scene_points(points, 8, 640, 480)
    # The corners of the pixel points' box: (0, 0) and (639, 479).
    assert polygon.box == (0, 0, 639, 479)
    one = sp.Polygon.from_scene_points([(128, -128)], 8, 640, 480)
    assert one.topleft == (480, 360)
    with pytest.raises(ValueError):
        sp.Polygon.from_scene_points([], 8, 640, 480)


def test_overlay_draws_in_the_identity_colour(tmp_path):
    np = pytest.importorskip("numpy")
    image = sp.Image(sp.Format.YC, 64, 64)
    scene = sp.Scene(8)
    scene.add_object(1, [(-128, 128), (128, 128), (128, -128), (-128, -128)], (0, 0))
    image.scene_to_disk(scene, tmp_path / "overlay.ppm")
    data = (tmp_path / "overlay.ppm").read_bytes()
    header = b"P6\n64 64\n255\n"
    pixels = np.frombuffer(data[len(header):], np.uint8).reshape(64, 64, 3)
    # Identity 1 is palette red, drawn as its Y/Cb/Cr (77, 86, 255), which
    # the save turns back into RGB (254, 0, 2); the top edge is row 16.
    assert data.startswith(header)
    assert (pixels[16, 16:48] == (254, 0, 2)).all()
    # The caller's image is never drawn on.
    assert not image.to_numpy().any()
