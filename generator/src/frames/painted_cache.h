// The pixels that the fill paints for each object that only moves, kept
// from the first frame that counts them. A whole-pixel translation changes
// nothing of which pixels lie inside a polygon, so the set, taken relative
// to the top-left corner, holds in every frame; a scaled object is
// repainted instead. Internal to the core: the sequence makes one for its
// objects (its snapshots share it) and the ground truth fills and reads it.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace syr {

// Columns dx0 .. dx1 - 1 of row dy, from the object's top-left corner.
struct PaintedSpan {
    int32_t dy;
    int32_t dx0;
    int32_t dx1;
};

class PaintedCache {
public:
    explicit PaintedCache(size_t objects) : entries_(objects) {}

    // Object k's spans, made by make() the first time they are asked for,
    // on whichever thread asks first. What make() throws leaves the entry
    // to be made again.
    template <typename Make> const std::vector<PaintedSpan> &spans(size_t k, Make &&make) {
        Entry &e = entries_[k];
        std::call_once(e.once, [&] { e.spans = make(); });
        return e.spans;
    }

private:
    struct Entry {
        std::once_flag once;
        std::vector<PaintedSpan> spans;
    };
    std::vector<Entry> entries_;
};

} // namespace syr
