"""python3 -m sypolygon.report on a tiny rendered tree scored by sy-eval
--events: every file the page links to exists and is a picture, and the
contact sheet shows the id switch that the tracker file was given."""

import html.parser
import os
import subprocess
import sys

import pytest

# SY_REQUIRE_REPORT=1 (scripts/check-fresh-root, with the packages
# installed) turns a missing matplotlib or Pillow into a failure.
if os.environ.get("SY_REQUIRE_REPORT") == "1":
    import matplotlib  # noqa: F401
    from PIL import Image
else:
    pytest.importorskip("matplotlib")
    Image = pytest.importorskip("PIL.Image")

SWAP_FRAME = 20


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if (tag, name) in (("img", "src"), ("a", "href"), ("link", "href"), ("script", "src")):
                self.links.append(value)


def tool(name):
    path = os.environ.get(name)
    if not path:
        pytest.skip("%s is not set: run the suite through ctest" % name)
    return path


@pytest.fixture(scope="module")
def scored(tmp_path_factory):
    """A 40-frame hard sequence and a tracker that is its ground truth with
    the two longest-lived ids swapped from SWAP_FRAME on."""
    root = tmp_path_factory.mktemp("report")
    subprocess.run([tool("SY_RENDER"), "--dataset", "1", "--frames", "40", "--size", "320x240", "--difficulty",
                    "hard", "--occlusion", "--seed", "3", "--out-dir", str(root / "data")], check=True,
                   capture_output=True)
    gt = (root / "data" / "SYP-train" / "SYP-0001" / "gt" / "gt.txt").read_text().split()
    rows = [line.split(",") for line in gt]
    lives = {}
    for row in rows:
        lives.setdefault(row[1], []).append(int(row[0]))
    a, b = [i for i in sorted(lives, key=lambda i: -len(lives[i])) if min(lives[i]) < SWAP_FRAME <= max(lives[i])][:2]
    swapped = {a: b, b: a}
    result = root / "trackers" / "SYP-train" / "swapped"
    (result / "data").mkdir(parents=True)
    (result / "data" / "SYP-0001.txt").write_text("".join(
        "%s,%s,%s,1,-1,-1,-1\n" % (row[0], swapped.get(row[1], row[1]) if int(row[0]) >= SWAP_FRAME else row[1],
                                   ",".join(row[2:6])) for row in rows))
    subprocess.run([tool("SY_EVAL"), "--events", "--quiet", str(root / "data"), str(root / "trackers")], check=True)
    return root, result


def report(*args):
    return subprocess.run([sys.executable, "-m", "sypolygon.report"] + [str(a) for a in args], capture_output=True,
                          text=True)


def test_report_links_pictures_beside_it(scored):
    root, result = scored
    done = report(result, "--gt", root / "data" / "SYP-train", "--out", root / "page")
    assert done.returncode == 0, done.stderr
    page = root / "page" / "report.html"
    assert done.stdout.strip() == str(page)
    parser = Links()
    parser.feed(page.read_text(encoding="utf-8"))
    expected = {"alphas.png", "causes.png", "timeline-SYP-0001.png", "worst_switches.png"}
    # Relative links only, each to a PNG beside the page: it opens from the
    # file system, moved or not.
    assert set(parser.links) == expected
    for name in expected:
        with Image.open(root / "page" / name) as picture:
            assert picture.format == "PNG" and picture.width > 100 and picture.height > 100
    text = page.read_text(encoding="utf-8")
    assert "frame %d: gt" % SWAP_FRAME in text


def test_contact_sheet_draws_both_boxes_in_both_frames(scored):
    root, result = scored
    assert report(result, "--gt", root / "data" / "SYP-train", "--out", root / "sheet").returncode == 0
    with Image.open(root / "sheet" / "worst_switches.png") as sheet:
        rgb = sheet.convert("RGB")
        half = rgb.width // 2
        for left, right in ((0, half), (half, rgb.width)):
            colours = set(rgb.crop((left, 0, right, rgb.height)).getdata())
            # The true box lime, the tracker's red, in the frame before and
            # the frame of the switch alike.
            assert (0, 255, 0) in colours and (255, 0, 0) in colours


def test_without_frames_no_sheet_and_bad_input_refused(scored, tmp_path):
    root, result = scored
    done = report(result, "--out", tmp_path / "plain")
    assert done.returncode == 0, done.stderr
    assert not (tmp_path / "plain" / "worst_switches.png").exists()
    assert 'src="worst_switches.png"' not in (tmp_path / "plain" / "report.html").read_text(encoding="utf-8")
    refused = report(tmp_path / "nowhere")
    assert refused.returncode == 2 and "attribution.json" in refused.stderr
    assert not (tmp_path / "nowhere").exists()
