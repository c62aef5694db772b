/*
 * Turns a set of ranges and a seed into concrete scenarios, so that the same base, ranges and seed
 * give the same plan again. plan_dataset() names and seeds each sequence, draw_scenario() fills it
 * in, and validate_scenario() has the last word before it joins the plan. A scenario is drawn from
 * several streams that share its seed but differ in a constant, so a draw added to one leaves the
 * others alone. Within a stream the order of draws is part of the result: moving, adding or
 * dropping one changes what follows. The drawing code does not check its ranges; validate_ranges()
 * does, and has to run first.
 */
#include "generator/datasets/dataset_plan.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

#include "generator/scene/camera.h"
#include "generator/scene/shapes.h"
#include "generator/scene/splitmix64.h"

namespace syr {
namespace {

// The scenario's own generator: never random(), which paints the frames.
class Draws : public SplitMix64 {
public:
    // The seed fills the upper 32 bits and the stream constant is XORed over the whole word, so
    // two seeds never start one stream from the same state.
    explicit Draws(uint32_t seed, uint64_t stream = 0x243f6a8885a308d3ULL)
        : SplitMix64((uint64_t{seed} << 32) ^ stream) {}

    using SplitMix64::whole;
    // Declaring whole() here would hide the base's two-argument overload, which this one calls;
    // the using-declaration above keeps it visible.
    int32_t whole(IntRange r) { return whole(r.lo, r.hi); }
    // Calls unit() even when lo equals hi, so a fixed range still takes its place in the stream
    // and simply yields lo.
    float real(RealRange r) { return static_cast<float>(r.lo + (r.hi - r.lo) * unit()); }
};

// The field is the key below "dataset", so fail("speed", ...) reads "dataset.speed: ...".
[[noreturn]] void fail(const std::string &field, const std::string &problem) {
    throw InputError("dataset." + field + ": " + problem);
}

// std::to_string() prints six decimals, which are trimmed here: 0.250000 becomes "0.25", and
// 1.000000 becomes "1." and then "1". Limits finer than six decimals are rounded in the message.
std::string text(double v) {
    std::string s = std::to_string(v);
    while (s.size() > 1 && s.back() == '0') {
        s.pop_back();
    }
    if (s.back() == '.') {
        s.pop_back();
    }
    return s;
}

// Once lo <= hi is known, testing lo against the lower bound and hi against the upper one covers
// everything between them.
void check(const std::string &field, IntRange r, int32_t lo, int32_t hi) {
    if (r.lo > r.hi) {
        fail(field, "min " + std::to_string(r.lo) + " is above max " + std::to_string(r.hi));
    }
    if (r.lo < lo || r.hi > hi) {
        fail(field, "must lie in " + std::to_string(lo) + ".." + std::to_string(hi));
    }
}

void check(const std::string &field, RealRange r, double lo, double hi) {
    // This has to come first: a NaN makes both comparisons below false and would pass as a valid
    // range.
    if (!std::isfinite(r.lo) || !std::isfinite(r.hi)) {
        fail(field, "must be finite numbers");
    }
    if (r.lo > r.hi) {
        fail(field, "min " + text(r.lo) + " is above max " + text(r.hi));
    }
    if (r.lo < lo || r.hi > hi) {
        fail(field, "must lie in " + text(lo) + ".." + text(hi));
    }
}

// The stream of the look-alikes, the luma drift and the camera: its own, so
// that the draws of the other streams, and the scenes they make, stay as
// they were.
constexpr uint64_t extras_stream = 0xa4093822299f31d0ULL;

// Looks at the ranges, not at the values drawn: a pan range of -5..5 that happens to draw 0 still
// gives the scenario a camera.
bool camera_asked(const DatasetRanges &r, const DatasetRanges &d) {
    return !at_default(r.camera_pan, d.camera_pan) || !at_default(r.camera_shake, d.camera_shake) ||
           !at_default(r.camera_gain, d.camera_gain);
}

// Look-alikes: objects 1..k-1 (0-based) take object 0's shape, size,
// growth and colour. Returns how many objects are alike.
size_t make_lookalikes(Scenario &s, int32_t k) {
    // A negative k counts as 0 and one above the object count as all of them: k = 6 with 4 objects
    // gives 4. With 0 or 1 the loop below changes nothing.
    const size_t n = std::min(s.objects.size(), static_cast<size_t>(std::max(k, 0)));
    for (size_t j = 1; j < n; ++j) {
        const Object &model = s.objects[0];
        Object &o = s.objects[j];
        // Noise, edge smoothing and motion are not copied, so look-alikes still move on their own.
        o.shape = model.shape;
        o.width = model.width;
        o.height = model.height;
        o.radius = model.radius;
        o.vertices = model.vertices;
        o.scale_rate = model.scale_rate;
        o.scale_period = model.scale_period;
        std::copy(std::begin(model.color), std::end(model.color), std::begin(o.color));
        int64_t ex = 0;
        int64_t ey = 0;
        shape_extent(o, ex, ey);
        // The position was drawn for the object's former size. It is pulled back so that x + ex
        // stays within width - 1: at width 640 and ex 100, an x of 600 becomes 539. An extent
        // larger than the frame leaves 0.
        o.x = static_cast<int32_t>(std::min<int64_t>(o.x, std::max<int64_t>(s.width - 1 - ex, 0)));
        o.y = static_cast<int32_t>(std::min<int64_t>(o.y, std::max<int64_t>(s.height - 1 - ey, 0)));
    }
    return n;
}

// The camera and the luma drift, the rest of the extras stream's draws.
void draw_camera_and_drift(Scenario &s, const DatasetRanges &r, Draws &e, size_t alike) {
    const DatasetRanges d = dataset_defaults(s.width, s.height);
    Camera c;
    // These draws are made whether or not the camera is kept below, because the drift draws come
    // after them in the same stream.
    const int32_t pan_x = e.whole(r.camera_pan);
    const int32_t pan_y = e.whole(r.camera_pan);
    c.shake_x = e.whole(r.camera_shake);
    c.shake_y = c.shake_x;
    c.shake_seed = static_cast<uint32_t>(e.next() >> 32);
    const float first = e.real(r.camera_gain);
    const float last = e.real(r.camera_gain);
    const int32_t end = s.frames - 1; // the last frame, 0-based
    c.path.push_back({0, 0, 0});
    c.gain.push_back({0, first});
    // With a single frame, end is 0 and a second key would fall on the same frame as the first.
    if (end > 0) {
        c.path.push_back({pan_x, pan_y, end});
        c.gain.push_back({end, last});
    }
    if (camera_asked(r, d)) {
        s.camera = c;
    }
    // One drift drawn for every object; look-alikes keep the first one's,
    // so that they stay alike.
    std::vector<float> changes;
    changes.reserve(s.objects.size());
    for (size_t j = 0; j < s.objects.size(); ++j) {
        changes.push_back(e.real(r.luma_drift));
    }
    if (at_default(r.luma_drift, d.luma_drift) || end <= 0) {
        return;
    }
    for (size_t j = 0; j < s.objects.size(); ++j) {
        Object &o = s.objects[j];
        AppearanceKey key;
        key.frame = end;
        key.has_color = true;
        // The end luma is clamped to 0..1, so 0.9 with a change of 0.3 ends at 1.0. With alike at
        // 0 or 1 each object uses its own change.
        key.color[0] = std::clamp(o.color[0] + changes[j < alike ? 0 : j], 0.0f, 1.0f);
        key.color[1] = o.color[1];
        key.color[2] = o.color[2];
        o.keyframes.push_back(key);
    }
}

} // namespace

// Both ends must match exactly. Options that depend on this test stay off at their default, so a
// range written out with the default values counts as not asked for.
bool at_default(IntRange r, IntRange d) {
    return r.lo == d.lo && r.hi == d.hi;
}

bool at_default(RealRange r, RealRange d) {
    return r.lo == d.lo && r.hi == d.hi;
}

DatasetRanges dataset_defaults(int32_t width, int32_t height) {
    const int32_t side = std::min(width, height);
    DatasetRanges r;
    r.objects = {2, 12};
    // The floors keep lo <= hi on small frames. A 640x480 frame gives 30..96; with a side of 16,
    // side / 5 is 3, so hi is lifted to lo and the range is 4..4.
    r.object_size.lo = std::max(side / 16, 4);
    r.object_size.hi = std::max(side / 5, r.object_size.lo);
    r.speed = {-6, 6};
    r.luma = {0.25, 1.0};
    r.chroma = {0.0, 1.0};
    r.noise = {0.0, 0.08};
    r.edge_smooth = {0.0, 1.0};
    r.growth = {0.0, 0.5};
    r.growth_period = {100, 400};
    r.background_luma = {0.1, 0.6};
    r.background_chroma = {0.4, 0.6};
    r.background_noise = {0.0, 0.05};
    r.background_tile = {std::max(side / 24, 4), std::max(side / 8, 4)};
    r.background_contrast = {0.0, 0.2};
    r.appear = {1, 1};
    r.life = {0, 0};
    r.exit = {0.0, 0.0};
    r.wrap = {0.0, 0.0};
    r.outside = {0.0, 0.0};
    r.path = {0, 0};
    r.pause = {0.0, 0.0};
    r.accel = {0, 0};
    r.accel_every = {10, 10};
    r.walk_jitter = {0, 0};
    r.walk_every = {5, 5};
    r.depth = {0, 0};
    r.depth_changes = {0, 0};
    r.lookalikes = {0, 0};
    // The defaults of the drift, the camera and the frame step are also what at_default() is
    // compared with, so a new value here must change the tests that rely on it too.
    r.luma_drift = {0.0, 0.0};
    r.camera_pan = {0, 0};
    r.camera_shake = {0, 0};
    r.camera_gain = {1.0, 1.0};
    r.frame_step = {1, 1};
    // -1 lies outside what validate_ranges() accepts for a real range of these knobs, which leaves
    // it free to mean "keep the base's value".
    r.det_miss_rate = r.det_burst_start = r.det_false_positives = r.det_duplicates = r.det_jitter_scale = {-1.0, -1.0};
    return r;
}

void fit_camera_travel(DatasetRanges &r, const Scenario &base, int32_t pan, IntRange shake) {
    // At 8192 pixels a side nothing is left, and the camera only changes
    // the gain.
    const int32_t room = std::max(max_side - std::max(base.width, base.height), 0);
    // Shake is served first and pan gets the rest, so that pan + 2 * shake never exceeds room.
    // With 12 pixels of room, a shake of 1..3 stays and the pan is limited to 6; with 5, the shake
    // drops to 1..2 and the pan to 1. A negative pan would turn the range around.
    r.camera_shake.hi = std::min(shake.hi, room / 2);
    r.camera_shake.lo = std::min(shake.lo, r.camera_shake.hi);
    const int32_t p = std::min(pan, room - 2 * r.camera_shake.hi);
    r.camera_pan = {-p, p};
}

void add_random_camera(Scenario &scenario, uint32_t seed) {
    const int32_t side = std::min(scenario.width, scenario.height);
    DatasetRanges r = dataset_defaults(scenario.width, scenario.height);
    fit_camera_travel(r, scenario, side / 4, {0, 2});
    // Differs from the default gain, so camera_asked() holds and a camera is set even where no
    // room is left to travel.
    r.camera_gain = {0.7, 1.3};
    Draws e(seed, extras_stream);
    e.whole(r.lookalikes); // drawn as a dataset's sequence draws it, unused
    // The drift range is still at its default here, so the objects get no key frames and only the
    // camera changes.
    draw_camera_and_drift(scenario, r, e, 0);
}

// Throws InputError for the first range that fails, in the order below.
void validate_ranges(const DatasetRanges &r) {
    check("objects", r.objects, 0, max_objects);
    check("object_size", r.object_size, 1, max_side);
    check("speed", r.speed, -max_speed, max_speed);
    check("luma", r.luma, 0.0, 1.0);
    check("chroma", r.chroma, 0.0, 1.0);
    check("noise", r.noise, 0.0, 1.0);
    check("edge_smooth", r.edge_smooth, 0.0, 1.0);
    // The scale stays in (0, 20] whatever the period.
    check("growth", r.growth, -0.9, 10.0);
    // At least 2, because draw_scenario() divides the growth by half the period in whole frames,
    // and 1 / 2 would be 0.
    check("growth_period", r.growth_period, 2, 2 * max_frames);
    check("background_luma", r.background_luma, 0.0, 1.0);
    check("background_chroma", r.background_chroma, 0.0, 1.0);
    check("background_noise", r.background_noise, 0.0, 1.0);
    // Only 0..0 skips the check; a mixed range such as 0..8 is refused.
    if (r.background_tile.lo != 0 || r.background_tile.hi != 0) {
        // A tile of one pixel is no texture; 0 alone means a plain colour.
        check("background_tile", r.background_tile, 2, max_side);
    }
    check("background_contrast", r.background_contrast, 0.0, 1.0);
    check("appear", r.appear, 1, max_frames);
    check("life", r.life, 0, max_frames);
    check("exit", r.exit, 0.0, 1.0);
    check("wrap", r.wrap, 0.0, 1.0);
    check("outside", r.outside, 0.0, 1.0);
    check("path", r.path, 0, 1000);
    check("pause", r.pause, 0.0, 1.0);
    check("accel", r.accel, -max_speed, max_speed);
    check("accel_every", r.accel_every, 1, max_frames);
    check("walk_jitter", r.walk_jitter, 0, max_speed);
    check("walk_every", r.walk_every, 1, max_frames);
    check("depth", r.depth, -1000000, 1000000);
    check("depth_changes", r.depth_changes, 0, 1000);
    check("lookalikes", r.lookalikes, 0, max_objects);
    check("luma_drift", r.luma_drift, -1.0, 1.0);
    check("camera_pan", r.camera_pan, -max_side, max_side);
    check("camera_shake", r.camera_shake, 0, max_shake);
    check("camera_gain", r.camera_gain, 0.0, static_cast<double>(max_gain));
    check("frame_step", r.frame_step, 1, 1000);
    // [-1, -1] keeps the base's knob.
    const auto knob = [](const char *field, RealRange range, double hi) {
        // Both ends must be -1 to skip the check. A range with just one, such as -1..0.5, is
        // refused as below 0.
        if (range.lo != -1.0 || range.hi != -1.0) {
            check(field, range, 0.0, hi);
        }
    };
    knob("det_miss_rate", r.det_miss_rate, 1.0);
    knob("det_burst_start", r.det_burst_start, 1.0);
    knob("det_false_positives", r.det_false_positives, 100.0);
    knob("det_duplicates", r.det_duplicates, 1.0);
    knob("det_jitter_scale", r.det_jitter_scale, 1.0);
}

// Depends on the base seed and the index but not on the count, so a longer dataset begins with the
// same seeds. The result is cut to 32 bits, so distinct seeds are not guaranteed.
uint32_t sequence_seed(uint32_t base, uint32_t index) {
    return static_cast<uint32_t>(splitmix64((uint64_t{base} << 32) | index));
}

std::string sequence_name(const std::string &name, int32_t index, int32_t count) {
    // At least four digits, more when the count needs them: index 0 of 10 gives "-0001", of 12000
    // "-00001". The index must be below count, or the unsigned subtraction below could wrap.
    const size_t digits = std::max<size_t>(4, std::to_string(count).size());
    std::string number = std::to_string(index + 1);
    number.insert(0, digits - number.size(), '0');
    return name + "-" + number;
}

Scenario draw_scenario(const Scenario &base, const DatasetRanges &r, uint32_t seed) {
    Draws d(seed);
    Scenario s;
    // The base gives the frame's form and the detection options; its objects and background are
    // not carried over.
    s.width = base.width;
    s.height = base.height;
    s.frames = base.frames;
    s.format = base.format;
    s.fps = base.fps;
    s.detections = base.detections;
    s.background.color[0] = d.real(r.background_luma);
    s.background.color[1] = d.real(r.background_chroma);
    s.background.color[2] = d.real(r.background_chroma);
    s.background.noise = d.real(r.background_noise);
    s.background.tile = d.whole(r.background_tile);
    s.background.contrast = d.real(r.background_contrast);
    const int32_t count = d.whole(r.objects);
    s.objects.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        Object o;
        const Shape shape =
            random_shapes_v1[static_cast<size_t>(d.whole(0, static_cast<int32_t>(random_shapes_v1.size()) - 1))];
        const int32_t a = d.whole(r.object_size);
        // A further size that give_shape() asks for is drawn from d at that moment, between the
        // first size and the position.
        const auto [w, h] = give_shape(o, shape, a, [&] { return d.whole(r.object_size); });
        // The largest x is width - w - 1, the limit that make_lookalikes() also keeps: 539 for a
        // width of 640 and a w of 100. A shape as wide as the frame or wider starts at 0.
        o.x = d.whole(0, std::max(s.width - w, 1) - 1);
        o.y = d.whole(0, std::max(s.height - h, 1) - 1);
        o.color[0] = d.real(r.luma);
        o.color[1] = d.real(r.chroma);
        o.color[2] = d.real(r.chroma);
        o.noise = d.real(r.noise);
        o.edge_smooth = d.real(r.edge_smooth);
        SpeedMotion m;
        m.speed_x = d.whole(r.speed);
        m.speed_y = d.whole(r.speed);
        o.motion = m;
        const float g = d.real(r.growth);
        // Drawn before g is tested, so an object without growth still uses up its period's draw.
        const int32_t p = d.whole(r.growth_period);
        if (g != 0.0f) {
            // Whole frames of growth up to the largest scale.
            const int32_t half = p / 2;
            // Spreads g over half the period: g = 0.5 with p = 200 gives 0.005 a frame. An odd
            // period rounds down, so 101 has a half of 50.
            o.scale_rate = static_cast<float>(static_cast<double>(g) / static_cast<double>(half));
            o.scale_period = p;
        }
        s.objects.push_back(std::move(o));
    }
    // The order matters: the look-alikes come first in this stream, as add_random_camera()
    // assumes, and their shared colour must be in place before the drift's key frames are built
    // from it.
    Draws extras(seed, extras_stream);
    const size_t alike = make_lookalikes(s, extras.whole(r.lookalikes));
    draw_timelines(s, r, seed);
    draw_camera_and_drift(s, r, extras, alike);
    Draws knobs(seed, 0xbe5466cf34e90c6cULL);
    for (const auto &[range, knob] : {std::pair{r.det_miss_rate, &DetectionOptions::miss_rate},
                                      std::pair{r.det_burst_start, &DetectionOptions::burst_start},
                                      std::pair{r.det_false_positives, &DetectionOptions::false_positives},
                                      std::pair{r.det_duplicates, &DetectionOptions::duplicates},
                                      std::pair{r.det_jitter_scale, &DetectionOptions::jitter_scale}}) {
        // Drawn before the test, so leaving one knob to the base does not shift the values of the
        // knobs after it.
        const double v = range.lo + ((range.hi - range.lo) * knobs.unit());
        if (range.lo != -1.0 || range.hi != -1.0) {
            s.detections.*knob = v;
        }
    }
    if (!at_default(r.frame_step, IntRange{1, 1})) {
        Draws rate(seed, 0x452821e638d01377ULL);
        s.frame_step = rate.whole(r.frame_step);
        // Comes last because the timelines, the camera and the drift are laid out over the full
        // count of world frames. What remains is the number of frames shown: 100 with a step of 3
        // gives 99 / 3 + 1 = 34, and a step beyond the end leaves 1.
        s.frames = ((s.frames - 1) / s.frame_step) + 1;
    }
    return s;
}

std::vector<PlannedSequence> plan_dataset(const Scenario &base, const DatasetRanges &ranges, const std::string &name,
                                          int32_t count, uint32_t base_seed) {
    std::vector<PlannedSequence> plan;
    // count must not be negative, since the cast would make it a huge size.
    plan.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        PlannedSequence p;
        p.index = i;
        p.name = sequence_name(name, i, count);
        p.seed = sequence_seed(base_seed, static_cast<uint32_t>(i));
        p.scenario = draw_scenario(base, ranges, p.seed);
        try {
            // Ranges that are valid one by one can still combine into a scenario that is not, so
            // each result is checked here. The message carries the name and the seed, which single
            // out the failing draw.
            validate_scenario(p.scenario);
        } catch (const InputError &e) {
            throw InputError("dataset: sequence " + p.name + " (seed " + std::to_string(p.seed) + "): " + e.what() +
                             "; narrow the dataset ranges");
        }
        plan.push_back(std::move(p));
    }
    return plan;
}

} // namespace syr
