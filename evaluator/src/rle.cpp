/*
 * Decodes COCO's compressed run-length text into runs of set pixels and compares masks run by run,
 * without expanding them to pixels. A run is a start and a length in the flattened image.
 * decode_rle and mask_union leave runs sorted and apart, with area as their sum, and
 * intersection_area depends on that order. Image sizes are not compared, so both masks must come
 * from images of the same size.
 */
#include "rle.h"

#include <algorithm>

namespace sye {

bool decode_rle(std::string_view s, long long height, long long width, Rle &out, std::string &why) {
    out = Rle{};
    out.height = height;
    out.width = width;
    if (height < 0 || width < 0 || height > (1 << 20) || width > (1 << 20)) {
        why = "image size out of range";
        return false;
    }
    const uint64_t total = static_cast<uint64_t>(height) * static_cast<uint64_t>(width);
    std::vector<uint32_t> counts;
    size_t p = 0;
    while (p < s.size()) {
        int64_t x = 0;
        int k = 0;
        bool more = true;
        while (more) {
            if (p >= s.size()) {
                why = "RLE ends inside a count";
                return false;
            }
            if (k > 6) {
                why = "RLE count too long";
                return false;
            }
            const int c = static_cast<unsigned char>(s[p]) - 48;
            if (c < 0 || c > 63) {
                why = "RLE holds a character outside '0'..'o'";
                return false;
            }
            // Each character holds five bits, lowest group first, and 0x20 says that more follow.
            // "T3" is 36 then 3: 4 + (3 << 5) = 100.
            x |= static_cast<int64_t>(c & 0x1f) << (5 * k);
            more = (c & 0x20) != 0;
            ++p;
            ++k;
            // Bit 0x10 of the last character is the sign and fills the bits above those read: "O"
            // is 31, which becomes -1.
            if (!more && ((c & 0x10) != 0)) {
                x |= static_cast<int64_t>(-1) * (int64_t{1} << (5 * k));
            }
        }
        // From the fourth count on, the text holds the difference from the count two before: after
        // 5, 10, 20 a stored 2 means 12.
        if (counts.size() > 2) {
            x += counts[counts.size() - 2];
        }
        if (x < 0 || x > static_cast<int64_t>(total)) {
            why = "RLE count out of range";
            return false;
        }
        counts.push_back(static_cast<uint32_t>(x));
    }
    uint64_t pos = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        // Counts alternate between background and mask, starting with background, so odd ones are
        // set pixels.
        if (i % 2 == 1 && counts[i] > 0) {
            // A background count of 0 makes two runs touch. They are joined: 2, 3, 0, 4 gives one
            // run of 7 at 2.
            if (!out.runs.empty() && out.runs.back().start + out.runs.back().length == pos) {
                out.runs.back().length += counts[i];
            } else {
                out.runs.push_back({pos, counts[i]});
            }
            out.area += counts[i];
        }
        pos += counts[i];
        if (pos > total) {
            break;
        }
    }
    // On failure out may already hold some runs, so it is only meaningful when true is returned.
    if (pos != total) {
        why = "RLE covers " + std::to_string(pos) + " pixels, not " + std::to_string(height) + "x" +
              std::to_string(width);
        return false;
    }
    return true;
}

uint64_t intersection_area(const Rle &a, const Rle &b) {
    uint64_t sum = 0;
    size_t i = 0, j = 0;
    while (i < a.runs.size() && j < b.runs.size()) {
        const uint64_t a0 = a.runs[i].start, a1 = a0 + a.runs[i].length;
        const uint64_t b0 = b.runs[j].start, b1 = b0 + b.runs[j].length;
        const uint64_t lo = std::max(a0, b0), hi = std::min(a1, b1);
        if (hi > lo) {
            sum += hi - lo;
        }
        // The run that ends first cannot meet any later run of the other mask, so it is the one to
        // leave behind.
        if (a1 < b1) {
            ++i;
        } else {
            ++j;
        }
    }
    return sum;
}

Rle mask_union(const Rle &a, const Rle &b) {
    Rle out;
    out.height = a.height;
    out.width = a.width;
    std::vector<Run> all(a.runs);
    all.insert(all.end(), b.runs.begin(), b.runs.end());
    std::sort(all.begin(), all.end(), [](const Run &x, const Run &y) { return x.start < y.start; });
    for (const Run &r : all) {
        if (!out.runs.empty() && r.start <= out.runs.back().start + out.runs.back().length) {
            Run &last = out.runs.back();
            // The max keeps the longer end when r lies wholly inside the last run.
            last.length = std::max(last.start + last.length, r.start + r.length) - last.start;
        } else {
            out.runs.push_back(r);
        }
    }
    for (const Run &r : out.runs) {
        out.area += r.length;
    }
    return out;
}

double mask_iou(const Rle &a, const Rle &b) {
    const uint64_t i = intersection_area(a, b);
    // Also covers two empty masks, whose union of 0 would otherwise be the divisor.
    if (i == 0) {
        return 0;
    }
    return static_cast<double>(i) / static_cast<double>(a.area + b.area - i);
}

// Not symmetric: the overlap is divided by the area of a alone.
double mask_ioa(const Rle &a, const Rle &b) {
    const uint64_t i = intersection_area(a, b);
    if (i == 0) {
        return 0;
    }
    return static_cast<double>(i) / static_cast<double>(a.area);
}

} // namespace sye
