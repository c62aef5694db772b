/*
 * Parses the text of a sequence's files into rows grouped by frame and throws InputError, with the
 * file and a line, when the content breaks a rule. The SeqInfo from parse_seqinfo is needed first:
 * its length fixes the number of frames and the range of frame numbers, and its width and height
 * are what mask sizes are checked against. The box and mask parsers check each row as it is read.
 * Rules that span rows, such as unique ids and disjoint masks, are checked once all rows are
 * stored.
 */
#include "readers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_set>

#include "evaluator/evaluator.h"
#include "text_rows.h"

namespace sye {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char &c : out) {
        // std::tolower is undefined for negative values, which a plain char may hold, hence the
        // cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The result points into the caller's text and is valid only as long as that text is.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.front())) != 0)) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.back())) != 0)) {
        s.remove_suffix(1);
    }
    return s;
}

long long ini_integer(std::string_view value, const std::string &file, long line, const std::string &key) {
    long long v = parse_whole(value, file, line, key.c_str());
    // SeqInfo uses -1 for a size that was not given, so a negative value from the file must not
    // get through.
    if (v < 0) {
        throw InputError(file, line, key + " must not be negative");
    }
    return v;
}

// Frame numbers as TrackEval keys them, checked against the length.
size_t frame_index(std::string_view field, const std::string &file, long line, long long length) {
    long long frame = parse_whole(field, file, line, "frame");
    // Checked while still a long long, before the cast to an index. Frame 1 becomes index 0.
    if (frame < 1 || frame > length) {
        throw InputError(file, line,
                         "frame " + std::to_string(frame) + " lies outside 1.." + std::to_string(length) +
                             " (seqLength)");
    }
    return static_cast<size_t>(frame - 1);
}

int object_id(std::string_view field, const std::string &file, long line) {
    long long id = parse_whole(field, file, line, "id");
    // The upper bound keeps the id within an int, so the cast below cannot change it.
    if (id < 0 || id > 2000000000) {
        throw InputError(file, line, "id " + std::to_string(id) + " out of range");
    }
    return static_cast<int>(id);
}

template <class Row> void check_unique_ids(const std::vector<std::vector<Row>> &frames, const std::string &file) {
    std::unordered_set<int> seen;
    for (size_t t = 0; t < frames.size(); ++t) {
        // Cleared for each frame: the same id in different frames is one object over time, and
        // only a repeat inside a frame is an error.
        seen.clear();
        for (const Row &r : frames[t]) {
            if (!seen.insert(r.id).second) {
                throw InputError(file, r.line,
                                 "id " + std::to_string(r.id) + " appears twice in frame " + std::to_string(t + 1));
            }
        }
    }
}

} // namespace

SeqInfo parse_seqinfo(std::string_view text, const std::string &file) {
    SeqInfo info;
    bool in_sequence = false, has_length = false;
    long line = 0;
    size_t pos = 0;
    // The last line need not end in a newline: end is then text.size(), pos becomes one more than
    // that and the loop stops. Text that does end in a newline gives one last empty line, which is
    // skipped.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view content = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++line;
        if (content.empty() || content[0] == '#' || content[0] == ';') {
            continue;
        }
        if (content.front() == '[') {
            if (content.back() != ']') {
                throw InputError(file, line, "a section header lacks its ']'");
            }
            // The section name must match exactly, while keys are compared in lower case.
            in_sequence = content == "[Sequence]";
            continue;
        }
        // The first '=' or ':' splits the line, so the value may hold more of them. This comes
        // before the section test, so a malformed line is an error in other sections too.
        size_t eq = content.find_first_of("=:");
        if (eq == std::string_view::npos) {
            throw InputError(file, line, "a line is neither 'key=value' nor a section");
        }
        if (!in_sequence) {
            continue;
        }
        std::string key = lower(trim(content.substr(0, eq)));
        std::string_view value = trim(content.substr(eq + 1));
        // Other keys are passed over, and a key given twice keeps its last value.
        if (key == "name") {
            info.name = std::string(value);
        } else if (key == "seqlength") {
            info.length = ini_integer(value, file, line, "seqLength");
            has_length = true;
        } else if (key == "imwidth") {
            info.width = ini_integer(value, file, line, "imWidth");
        } else if (key == "imheight") {
            info.height = ini_integer(value, file, line, "imHeight");
        }
    }
    if (!has_length) {
        throw InputError(file, 0, "no seqLength in a [Sequence] section");
    }
    // The parsers allocate an entry for each frame before reading any row, so the length is
    // bounded here.
    if (info.length > 10000000) {
        throw InputError(file, 0, "seqLength out of range");
    }
    return info;
}

std::vector<SeqmapEntry> parse_seqmap(std::string_view text, const std::string &file) {
    std::vector<SeqmapEntry> names;
    for (const TextRow &row : split_rows(text, ',')) {
        if (row.line == 1) {
            continue; // the header, "name"
        }
        std::string_view name = row.fields[0];
        if (name.empty()) {
            continue;
        }
        // Such a name could not serve as a single component of a path.
        if (name.find('/') != std::string_view::npos || name == "." || name == "..") {
            throw InputError(file, row.line, "a sequence name holds '/' or is '.' or '..'");
        }
        names.push_back({std::string(name), row.line});
    }
    return names;
}

std::vector<std::vector<BoxRow>> parse_box_file(std::string_view text, const std::string &file, long long length,
                                                bool ground_truth) {
    // Frames without rows stay as empty vectors, so an index is always the frame number less one.
    std::vector<std::vector<BoxRow>> frames(static_cast<size_t>(length));
    const size_t min_columns = ground_truth ? 8 : 7;
    for_each_row(text, ',', [&](long line, const std::vector<std::string_view> &f) {
        // Carries just the line number for the messages; the fields are read from f.
        const TextRow row{line, {}};
        if (f.size() < min_columns || f.size() > 10) {
            throw InputError(file, row.line,
                             std::to_string(f.size()) + " columns, where " + std::to_string(min_columns) +
                                 " to 10 are expected");
        }
        BoxRow r{};
        r.line = row.line;
        size_t t = frame_index(f[0], file, row.line, length);
        r.id = object_id(f[1], file, row.line);
        r.x = parse_number(f[2], file, row.line, "bb_left");
        r.y = parse_number(f[3], file, row.line, "bb_top");
        r.w = parse_number(f[4], file, row.line, "bb_width");
        r.h = parse_number(f[5], file, row.line, "bb_height");
        if (r.w < 0 || r.h < 0) {
            throw InputError(file, row.line, "a negative box size");
        }
        // Read for trackers too, so a malformed confidence is an error although its value is not
        // stored.
        double marked = parse_number(f[6], file, row.line, ground_truth ? "consider flag" : "confidence");
        // Python's int() of a float, toward zero, is 0 for |x| < 1 (and a
        // huge flag is as considered as 1).
        r.zero_marked = ground_truth && std::fabs(marked) < 1 ? 0 : 1;
        if (f.size() >= 8) {
            double cls = parse_number(f[7], file, row.line, "class");
            // Tested before the cast, because converting a double that does not fit the integer
            // type is undefined.
            if (std::fabs(cls) > 1e9) {
                throw InputError(file, row.line, "class out of range");
            }
            // The class is read as a number and cut toward zero, so 1.0 is class 1 and 2.7 is
            // class 2. The range tests below see the cut value.
            r.cls = static_cast<long long>(cls);
        } else {
            r.cls = 1;
        }
        if (ground_truth && (r.cls < 1 || r.cls > 13)) {
            throw InputError(file, row.line, "ground-truth class " + std::to_string(r.cls) + " is not one of 1..13");
        }
        // Values below 1, such as -1, pass and are stored as they are.
        if (!ground_truth && r.cls > 1) {
            throw InputError(file, row.line,
                             "tracker class " + std::to_string(r.cls) + ": only pedestrians (1, or none) are scored");
        }
        frames[t].push_back(r);
    });
    check_unique_ids(frames, file);
    return frames;
}

MaskFile parse_mask_file(std::string_view text, const std::string &file, const SeqInfo &info, bool ground_truth) {
    MaskFile out;
    auto &frames = out.frames;
    frames.resize(static_cast<size_t>(info.length));
    out.ignore.resize(frames.size());
    // The line of the latest class-10 row in each frame. The merged region no longer knows its
    // rows, so an overlap with it is reported with this line.
    std::vector<long> ignore_line(frames.size(), 0);
    for_each_row(text, ' ', [&](long line, const std::vector<std::string_view> &f) {
        const TextRow row{line, {}};
        if (f.size() != 6) {
            throw InputError(file, row.line, std::to_string(f.size()) + " fields, where 6 are expected");
        }
        MaskRow r{};
        r.line = row.line;
        size_t t = frame_index(f[0], file, row.line, info.length);
        r.id = object_id(f[1], file, row.line);
        r.cls = parse_whole(f[2], file, row.line, "class");
        long long h = parse_whole(f[3], file, row.line, "img_height");
        long long w = parse_whole(f[4], file, row.line, "img_width");
        // Height and width are checked independently, each only if seqinfo gave it.
        if ((info.height >= 0 && h != info.height) || (info.width >= 0 && w != info.width)) {
            throw InputError(file, row.line,
                             "mask size " + std::to_string(h) + "x" + std::to_string(w) + " is not the image's " +
                                 std::to_string(info.height) + "x" + std::to_string(info.width));
        }
        std::string why;
        if (!decode_rle(f[5], h, w, r.mask, why)) {
            throw InputError(file, row.line, why);
        }
        // Ignore rows return before being stored, so their ids take no part in the check for
        // duplicates. In a tracker file class 10 is stored like any other class.
        if (ground_truth && r.cls == kIgnoreClass) {
            // Ignore regions may overlap one another: they count as one.
            Rle &region = out.ignore[t];
            // A region with no height and no runs has not been set yet. The first mask is copied
            // whole, which also gives the region its image size; later ones are merged in.
            region = region.height == 0 && region.runs.empty() ? r.mask : mask_union(region, r.mask);
            ignore_line[t] = row.line;
            return;
        }
        frames[t].push_back(std::move(r));
    });
    for (size_t t = 0; t < frames.size(); ++t) {
        // Masks of a frame are disjoint when their runs, in order, are.
        std::vector<std::pair<Run, long>> runs;
        for (const MaskRow &r : frames[t]) {
            for (const Run &run : r.mask.runs) {
                runs.push_back({run, r.line});
            }
        }
        for (const Run &run : out.ignore[t].runs) {
            runs.push_back({run, ignore_line[t]});
        }
        // Once sorted by start, comparing neighbours is enough: if any two runs overlap, some
        // neighbouring pair does too.
        std::sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.first.start < b.first.start; });
        for (size_t k = 1; k < runs.size(); ++k) {
            // A run of length 5 at 10 ends before 15, so a next run at 15 merely touches it and is
            // allowed, while one at 14 is an overlap.
            if (runs[k].first.start < runs[k - 1].first.start + runs[k - 1].first.length) {
                // Of the two rows involved, the later one is named.
                throw InputError(file, std::max(runs[k].second, runs[k - 1].second),
                                 "masks overlap in frame " + std::to_string(t + 1));
            }
        }
    }
    check_unique_ids(frames, file);
    return out;
}

} // namespace sye
