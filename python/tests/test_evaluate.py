"""evaluate(): the numbers TrackEval wrote for the fixture trees, and bad
input refused with the file and line named."""

import csv
import math
import os
import shutil

import pytest

import sypolygon as sp

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "evaluator", "tests", "fixtures")


def trackeval_rows(case, tracker):
    with open(os.path.join(FIXTURES, case, "expected", tracker, "pedestrian_detailed.csv"), newline="") as f:
        return {row["seq"]: row for row in csv.DictReader(f)}


@pytest.mark.parametrize("case, mots", [("hard", False), ("mot17", False), ("mots", True)])
def test_every_combined_field_is_trackevals(case, mots):
    result = sp.evaluate(os.path.join(FIXTURES, case, "gt"), os.path.join(FIXTURES, case, "trackers"), mots=mots,
                         jobs=2)
    assert result["benchmark"] == ("MOT17" if case == "mot17" else "SYP")
    for name, tracker in result["trackers"].items():
        expected = trackeval_rows(case, name)
        for seq, metrics in list(tracker["sequences"].items()) + [("COMBINED", tracker["COMBINED"])]:
            for metric in metrics.values():
                for field, value in metric.items():
                    if isinstance(value, list):
                        pairs = [(v, expected[seq]["%s___%d" % (field, int(100 * a))])
                                 for v, a in zip(value, result["alphas"])]
                    else:
                        pairs = [(value, expected[seq][field])]
                    for ours, theirs in pairs:
                        assert math.isclose(ours, float(theirs), rel_tol=1e-12, abs_tol=0), (name, seq, field)


def test_events_come_with_the_scores():
    """The logs' rows of each kind count the CLEAR fields beside them, and
    the attribution's buckets of a cause every ground-truth row."""
    result = sp.evaluate(os.path.join(FIXTURES, "hard", "gt"), os.path.join(FIXTURES, "hard", "trackers"),
                         events=True)
    for name, tracker in result["trackers"].items():
        assert tracker["attribution"]["tracker"] == name
        for seq, log in tracker["events"].items():
            rows = list(csv.DictReader(log.splitlines()))
            clear = tracker["sequences"][seq]["CLEAR"]
            for kind, field in (("match", "CLR_TP"), ("miss", "CLR_FN"), ("fp", "CLR_FP"), ("idsw", "IDSW")):
                assert sum(r["kind"] == kind for r in rows) == clear[field], (name, seq, kind)
            buckets = tracker["attribution"]["sequences"][seq]["visibility"].values()
            assert sum(b["rows"] for b in buckets) == clear["CLR_TP"] + clear["CLR_FN"]
    assert "events" not in sp.evaluate(os.path.join(FIXTURES, "hard", "gt"),
                                       os.path.join(FIXTURES, "hard", "trackers"))["trackers"]["sort"]


def test_bad_input_names_file_and_line(tmp_path):
    tree = tmp_path / "hard"
    shutil.copytree(os.path.join(FIXTURES, "hard"), tree, ignore=shutil.ignore_patterns("expected"))
    bad = tree / "trackers" / "SYP-train" / "noisy" / "data" / "SYP-0001.txt"
    bad.write_text("1,1,0,0,5,5,1\n2,1,0,0,nan,5,1\n")
    with pytest.raises(ValueError, match=r"SYP-0001\.txt:2: bb_width is not a finite number"):
        sp.evaluate(tree / "gt", tree / "trackers")
    with pytest.raises(ValueError, match="holds neither seqinfo.ini"):
        sp.evaluate(tmp_path / "nowhere", tree / "trackers")
    assert not list(tree.rglob("pedestrian_summary.txt"))
