#include "generator/truth/masks.h"

#include <algorithm>

namespace syr {
namespace {

// Collects run lengths from the positions (in column-major order) where the
// mask turns on or off.
class Runs {
public:
    explicit Runs(uint64_t total) : total_(total) {}
    bool on() const { return on_; }
    void toggle(uint64_t at) {
        counts_.push_back(static_cast<uint32_t>(at - start_));
        start_ = at;
        on_ = !on_;
    }
    RunLengths finish() {
        counts_.push_back(static_cast<uint32_t>(total_ - start_));
        return std::move(counts_);
    }

private:
    uint64_t total_;
    uint64_t start_ = 0;
    bool on_ = false;
    RunLengths counts_;
};

} // namespace

std::string rle_string(const RunLengths &counts) {
    std::string out;
    for (size_t i = 0; i < counts.size(); ++i) {
        int64_t x = counts[i];
        if (i > 2) {
            x -= counts[i - 2];
        }
        for (bool more = true; more;) {
            auto c = static_cast<char>(x & 0x1f);
            // An arithmetic shift: a negative difference ends at -1.
            x >>= 5;
            more = (c & 0x10) != 0 ? x != -1 : x != 0;
            if (more) {
                c = static_cast<char>(c | 0x20);
            }
            out += static_cast<char>(c + 48);
        }
    }
    return out;
}

namespace {

// The run lengths of a mask of a width x height image whose pixels all lie
// in the box (left, top, w, h) and are those where set(x, y) holds; each
// pixel of the box is looked at once, down its columns, and seen(x, y) is
// called for each that is set.
template <typename Set, typename Seen>
RunLengths box_runs(int32_t left, int32_t top, int32_t w, int32_t h, int32_t width, int32_t height, Set &&set,
                    Seen &&seen) {
    const auto column_height = static_cast<uint64_t>(height);
    const uint64_t total = static_cast<uint64_t>(width) * column_height;
    Runs runs(total);
    for (int32_t x = left; x < left + w; ++x) {
        const uint64_t column = static_cast<uint64_t>(x) * column_height;
        // Above the box the column is zeros.
        if (runs.on() && top > 0) {
            runs.toggle(column);
        }
        for (int32_t y = top; y < top + h; ++y) {
            const bool on = set(x, y);
            if (on != runs.on()) {
                runs.toggle(column + static_cast<uint64_t>(y));
            }
            if (on) {
                seen(x, y);
            }
        }
        // And below it.
        if (runs.on() && top + h < height) {
            runs.toggle(column + static_cast<uint64_t>(top + h));
        }
    }
    // A run that reaches the foot of the box's last column goes on no
    // further.
    const uint64_t after = static_cast<uint64_t>(left + w) * column_height;
    if (runs.on() && after < total) {
        runs.toggle(after);
    }
    return runs.finish();
}

} // namespace

std::vector<ObjectMask> visible_masks(const std::vector<Truth> &truth, const LabelPlane &labels) {
    std::vector<ObjectMask> out;
    for (const Truth &t : truth) {
        if (t.visible_pixels == 0) {
            continue;
        }
        ObjectMask m;
        m.id = t.id;
        int32_t x0 = t.left + t.width;
        int32_t y0 = t.top + t.height;
        int32_t x1 = -1;
        int32_t y1 = -1;
        // Every visible pixel lies in the object's box.
        const RunLengths counts = box_runs(
            t.left, t.top, t.width, t.height, labels.width, labels.height,
            [&](int32_t x, int32_t y) { return labels.at(x, y) == t.id; },
            [&](int32_t x, int32_t y) {
                ++m.area;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            });
        m.left = x0;
        m.top = y0;
        m.width = x1 - x0 + 1;
        m.height = y1 - y0 + 1;
        m.rle = rle_string(counts);
        out.push_back(std::move(m));
    }
    return out;
}

std::string box_rle(const PixelBox &pixels, int32_t width, int32_t height) {
    return rle_string(box_runs(
        pixels.left, pixels.top, pixels.width, pixels.height, width, height,
        [&](int32_t x, int32_t y) { return pixels.at(x, y); }, [](int32_t, int32_t) {}));
}

std::string mots_lines(int32_t frame, const std::vector<ObjectMask> &masks, int32_t width, int32_t height) {
    std::string out;
    const std::string tail =
        " " + std::to_string(mots_class) + " " + std::to_string(height) + " " + std::to_string(width) + " ";
    for (const ObjectMask &m : masks) {
        out += std::to_string(frame) + " " + std::to_string(mots_id_base + m.id) + tail + m.rle + "\n";
    }
    return out;
}

} // namespace syr
