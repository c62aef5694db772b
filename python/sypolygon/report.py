"""Pictures of a tracker's errors: python3 -m sypolygon.report RESULT_DIR.

RESULT_DIR is the folder in which sy-eval --events wrote a tracker's
pedestrian_detailed.csv and events/; report.html and its PNG images go
beside them, in RESULT_DIR/report/ (or --out DIR). With --gt (the folder of
the sequences' trees, each with img1/ and gt/gt.txt), the worst id switches
also get a contact sheet of the frames before and after.
"""

import argparse
import csv
import html
import json
import os
import re
import sys

ALPHAS = list(range(5, 100, 5))
# The colour of each kind of event on the timelines; the matches pale, so
# that the errors stand out.
KIND_COLOURS = {"match": "#c8d7e6", "miss": "#f2a33a", "frag": "#7a3fb0", "idsw": "#d62728"}
SHEET_ROWS = 6
CROP_MARGIN = 24


def _pyplot():
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    return plt


def _combined_row(result_dir):
    with open(os.path.join(result_dir, "pedestrian_detailed.csv"), newline="") as f:
        for row in csv.DictReader(f):
            if row["seq"] == "COMBINED":
                return row
    raise ValueError("%s: no COMBINED row" % os.path.join(result_dir, "pedestrian_detailed.csv"))


def _read_events(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def _mot_boxes(path):
    """{(frame, id): (left, top, width, height)} of a MOTChallenge file; a
    row that is no box (a MOTS file's RLE) draws nothing."""
    boxes = {}
    if not os.path.exists(path):
        return boxes
    with open(path) as f:
        for line in f:
            fields = line.strip().split(",")
            if len(fields) < 6:
                continue
            try:
                boxes[(int(float(fields[0])), fields[1].strip())] = tuple(float(v) for v in fields[2:6])
            except ValueError:
                continue
    return boxes


def plot_alphas(row, path):
    plt = _pyplot()
    fig, ax = plt.subplots(figsize=(6, 3.6))
    for metric in ("HOTA", "DetA", "AssA"):
        values = [100 * float(row["%s___%d" % (metric, a)]) for a in ALPHAS]
        ax.plot([a / 100 for a in ALPHAS], values, marker="o", markersize=3, label=metric)
    ax.set_xlabel("localisation threshold (IoU)")
    ax.set_ylabel("score (%)")
    ax.set_ylim(0, 100)
    ax.grid(alpha=0.3)
    ax.legend()
    ax.set_title("HOTA, DetA and AssA over the thresholds")
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)


# Rates, not counts: the buckets hold very different numbers of rows.
CAUSE_PANELS = (("miss_rate", "miss rate", "#f2a33a"), ("id_switches_per_1000_rows", "IDSW / 1000 rows", "#d62728"),
                ("HOTA", "HOTA", "#1f77b4"))
CAUSES_PER_ROW = 4


def plot_causes(attribution, path):
    """Per cause, the miss rate, the id switches per 1000 rows and HOTA of
    its buckets, one above the other, four causes to a row."""
    plt = _pyplot()
    causes = list(attribution["sequences"]["COMBINED"].items())
    bands = -(-len(causes) // CAUSES_PER_ROW)
    columns = min(len(causes), CAUSES_PER_ROW)
    fig, axes = plt.subplots(len(CAUSE_PANELS) * bands, columns, figsize=(4 * columns, 6.6 * bands), squeeze=False)
    for k in range(bands * CAUSES_PER_ROW):
        band, column = divmod(k, CAUSES_PER_ROW)
        if column >= columns:
            continue
        if k >= len(causes):
            for row in range(len(CAUSE_PANELS)):
                axes[band * len(CAUSE_PANELS) + row][column].axis("off")
            continue
        cause, buckets = causes[k]
        names = list(buckets)
        for row, (field, label, colour) in enumerate(CAUSE_PANELS):
            ax = axes[band * len(CAUSE_PANELS) + row][column]
            values = [buckets[b][field] for b in names]
            ax.bar(range(len(names)), values, color=colour)
            ax.set_xticks(range(len(names)))
            last = row == len(CAUSE_PANELS) - 1
            ax.set_xticklabels(names if last else [""] * len(names), rotation=20)
            ax.set_ylim(0, {"HOTA": 100, "miss_rate": 1}.get(field, max(1, max(values)) * 1.1))
            if row == 0:
                ax.set_title(cause)
            if column == 0:
                ax.set_ylabel(label)
    fig.suptitle("Misses, id switches and HOTA per cause, all sequences")
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)


def plot_timeline(sequence, events, path):
    plt = _pyplot()
    rows = [e for e in events if e["gt_id"]]
    ids = sorted({e["gt_id"] for e in rows}, key=lambda v: (len(v), v))
    lane = {g: i for i, g in enumerate(ids)}
    fig, ax = plt.subplots(figsize=(10, max(1.6, 0.25 * len(ids) + 1.0)))
    # Matches first, so that the errors of the same frame lie on top.
    for kind in ("match", "miss", "frag", "idsw"):
        points = [(int(e["frame"]), lane[e["gt_id"]]) for e in rows if e["kind"] == kind]
        if points:
            ax.scatter([p[0] for p in points], [p[1] for p in points], marker="|" if kind == "match" else "s",
                       s=40 if kind == "match" else 14, color=KIND_COLOURS[kind], label="%s (%d)" % (kind, len(points)))
    ax.set_yticks(range(len(ids)))
    ax.set_yticklabels(ids, fontsize=7)
    ax.set_xlabel("frame")
    ax.set_ylabel("gt id")
    ax.set_title("%s: ground-truth ids by kind of event" % sequence)
    if rows:
        ax.legend(loc="upper left", bbox_to_anchor=(1.0, 1.0), fontsize=8)
    fig.tight_layout()
    fig.savefig(path, dpi=100)
    plt.close(fig)


def _switch_of(entry):
    """The frame, gt id and tracker id of a worst-switch line."""
    match = re.match(r"frame (\d+): gt (\S+) took tracker ([^,\s]+)", entry["text"])
    return (int(match.group(1)), match.group(2), match.group(3)) if match else None


def _crop_box(boxes, width, height):
    """The region around the boxes (all of the image where none is known)."""
    if not boxes:
        return (0, 0, width, height)
    left = max(0, int(min(b[0] for b in boxes)) - CROP_MARGIN)
    top = max(0, int(min(b[1] for b in boxes)) - CROP_MARGIN)
    right = min(width, int(max(b[0] + b[2] for b in boxes)) + CROP_MARGIN)
    bottom = min(height, int(max(b[1] + b[3] for b in boxes)) + CROP_MARGIN)
    if right <= left or bottom <= top:
        return (0, 0, width, height)
    return (left, top, right, bottom)


def _crop(image, region, boxes, label):
    from PIL import ImageDraw

    crop = image.convert("RGB").crop(region)
    draw = ImageDraw.Draw(crop)
    # Each box a ring of its own just outside the last, so that a tracker's
    # box on the true one leaves both seen.
    for ring, (b, colour) in enumerate(boxes):
        if b is not None:
            x, y, d = b[0] - region[0], b[1] - region[1], 2 * (len(boxes) - 1 - ring)
            draw.rectangle([x - d, y - d, x + b[2] - 1 + d, y + b[3] - 1 + d], outline=colour, width=2)
    draw.text((2, 2), label, fill="yellow")
    return crop


def contact_sheet(switches, gt_root, tracker_data, path):
    """The worst id switches, each a row: the frame before and the frame of
    the switch, the object's true box green, the tracker's box red. Returns
    the lines drawn, or [] where no frame could be read."""
    from PIL import Image

    cells, lines = [], []
    for sequence, (frame, gt, tracker), text in switches:
        tree = os.path.join(gt_root, sequence)
        truth = _mot_boxes(os.path.join(tree, "gt", "gt.txt"))
        ours = _mot_boxes(os.path.join(tracker_data, sequence + ".txt"))
        frames = (frame - 1, frame)
        images = [os.path.join(tree, "img1", "%06d.png" % f) for f in frames]
        if not all(os.path.exists(p) for p in images):
            continue
        drawn = [[(truth.get((f, gt)), "lime"), (ours.get((f, tracker)), "red")] for f in frames]
        pair = []
        # Both frames cut alike, so that the boxes' moves show.
        for f, image_path, boxes in zip(frames, images, drawn):
            with Image.open(image_path) as image:
                region = _crop_box([b for pairs in drawn for b, _ in pairs if b is not None], image.width,
                                   image.height)
                pair.append(_crop(image, region, boxes, "frame %d" % f))
        if pair:
            cells.append(pair)
            lines.append("%s %s" % (sequence, text))
        if len(cells) == SHEET_ROWS:
            break
    if not cells:
        return []
    cell_w = max(c.width for pair in cells for c in pair)
    cell_h = max(c.height for pair in cells for c in pair)
    scale = max(1, 240 // max(cell_w, cell_h))
    cell_w, cell_h = cell_w * scale, cell_h * scale
    sheet = Image.new("RGB", (2 * cell_w + 12, len(cells) * (cell_h + 4)), "white")
    for r, pair in enumerate(cells):
        for c, crop in enumerate(pair):
            sheet.paste(crop.resize((crop.width * scale, crop.height * scale), Image.NEAREST),
                        (c * (cell_w + 12), r * (cell_h + 4)))
    sheet.save(path)
    return lines


def write_report(result_dir, out_dir=None, gt_root=None, tracker_data=None):
    """Writes report.html and its PNGs; returns the path of report.html."""
    out_dir = out_dir or os.path.join(result_dir, "report")
    tracker_data = tracker_data or os.path.join(result_dir, "data")
    events_dir = os.path.join(result_dir, "events")
    with open(os.path.join(events_dir, "attribution.json")) as f:
        attribution = json.load(f)
    os.makedirs(out_dir, exist_ok=True)
    sections = []

    plot_alphas(_combined_row(result_dir), os.path.join(out_dir, "alphas.png"))
    sections.append(("HOTA, DetA and AssA over the thresholds", "alphas.png", ""))
    plot_causes(attribution, os.path.join(out_dir, "causes.png"))
    sections.append(("Misses, id switches and HOTA per cause (all sequences)", "causes.png", ""))

    sequences = [s for s in attribution["sequences"] if s != "COMBINED"]
    for sequence in sequences:
        name = "timeline-%s.png" % re.sub(r"[^A-Za-z0-9_.-]", "_", sequence)
        plot_timeline(sequence, _read_events(os.path.join(events_dir, sequence, "events.csv")),
                      os.path.join(out_dir, name))
        sections.append(("Timeline of %s" % sequence, name, ""))

    worst = attribution["worst_id_switches"]
    switches = []
    for entry in worst:
        found = _switch_of(entry)
        if found:
            switches.append((entry["sequence"], found, entry["text"]))
    sheet_note = ""
    if gt_root and switches:
        lines = contact_sheet(switches, gt_root, tracker_data, os.path.join(out_dir, "worst_switches.png"))
        if lines:
            sheet_note = "<ol>%s</ol>" % "".join("<li>%s</li>" % html.escape(line) for line in lines)
            sections.append(("The worst id switches: the frame before and the frame of the switch, the object's "
                             "true box green, the tracker's box red", "worst_switches.png", sheet_note))

    items = "".join("<li>%s %s</li>" % (html.escape(e["sequence"]), html.escape(e["text"])) for e in worst)
    body = "".join('<section><h2>%s</h2><img src="%s" alt="%s">%s</section>\n' %
                   (html.escape(title), image, html.escape(title), note) for title, image, note in sections)
    page = ("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Tracker %s: why it failed"
            "</title>\n<style>body{font-family:sans-serif;margin:1em 2em}img{max-width:100%%;border:1px solid #ccc}"
            "</style></head>\n<body><h1>Tracker %s: why it failed</h1>\n%s<section><h2>Worst id switches</h2><ol>%s"
            "</ol></section>\n</body></html>\n") % (html.escape(attribution["tracker"]),
                                                     html.escape(attribution["tracker"]), body, items or
                                                     "<li>none</li>")
    report = os.path.join(out_dir, "report.html")
    with open(report, "w", encoding="utf-8") as f:
        f.write(page)
    return report


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m sypolygon.report",
                                     description="Pictures of a tracker's errors from sy-eval --events output.")
    parser.add_argument("result_dir", help="the folder holding pedestrian_detailed.csv and events/")
    parser.add_argument("--gt", help="the folder of the sequences' trees (img1/, gt/gt.txt) for the contact sheet")
    parser.add_argument("--tracker-data", help="the folder of the tracker's <seq>.txt files (default RESULT_DIR/data)")
    parser.add_argument("--out", help="where report.html goes (default RESULT_DIR/report)")
    args = parser.parse_args(argv)
    try:
        report = write_report(args.result_dir, args.out, args.gt, args.tracker_data)
    except ImportError as e:
        print("sypolygon.report needs matplotlib and Pillow (python3-matplotlib, python3-pil): %s" % e,
              file=sys.stderr)
        return 2
    except (OSError, ValueError, KeyError) as e:
        print("sypolygon.report: %s" % e, file=sys.stderr)
        return 2
    print(report)
    return 0


if __name__ == "__main__":
    sys.exit(main())
