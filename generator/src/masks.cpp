#include "generator/masks.h"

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

std::vector<ObjectMask> visible_masks(const std::vector<Truth> &truth, const LabelPlane &labels) {
    const auto h = static_cast<uint64_t>(labels.height);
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
        // Every visible pixel lies in the object's box; outside it the mask
        // is zeros.
        Runs runs(static_cast<uint64_t>(labels.width) * h);
        for (int32_t x = t.left; x < t.left + t.width; ++x) {
            const uint64_t column = static_cast<uint64_t>(x) * h;
            if (runs.on() && t.top > 0) {
                runs.toggle(column);
            }
            for (int32_t y = t.top; y < t.top + t.height; ++y) {
                const bool set = labels.at(x, y) == t.id;
                if (set != runs.on()) {
                    runs.toggle(column + static_cast<uint64_t>(y));
                }
                if (set) {
                    ++m.area;
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
            if (runs.on() && t.top + t.height < labels.height) {
                runs.toggle(column + static_cast<uint64_t>(t.top + t.height));
            }
        }
        // A run that reaches the foot of the box's last column goes on no
        // further.
        const uint64_t after = static_cast<uint64_t>(t.left + t.width) * h;
        if (runs.on() && after < static_cast<uint64_t>(labels.width) * h) {
            runs.toggle(after);
        }
        m.left = x0;
        m.top = y0;
        m.width = x1 - x0 + 1;
        m.height = y1 - y0 + 1;
        m.rle = rle_string(runs.finish());
        out.push_back(std::move(m));
    }
    return out;
}

std::string pixels_rle(std::vector<uint32_t> pixels, int32_t width, int32_t height) {
    const auto w = static_cast<uint64_t>(width);
    const auto h = static_cast<uint64_t>(height);
    for (uint32_t &p : pixels) {
        p = static_cast<uint32_t>((p % w * h) + (p / w));
    }
    std::sort(pixels.begin(), pixels.end());
    Runs runs(w * h);
    uint64_t next = 0; // just past the last pixel set
    for (const uint32_t p : pixels) {
        if (!runs.on()) {
            runs.toggle(p);
        } else if (p != next) {
            runs.toggle(next);
            runs.toggle(p);
        }
        next = uint64_t{p} + 1;
    }
    if (runs.on() && next < w * h) {
        runs.toggle(next);
    }
    return rle_string(runs.finish());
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
