// Who hides whom, against the pixels: each object is painted alone to find
// all of its pixels, and the frame of all of them, each in a grey of its
// own, shows which object is seen at each of those pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "generator/formats/outputs.h"
#include "generator/frames/sequence.h"
#include "test_objects.h"

namespace {

using sytest::circle;
using sytest::rect;
using sytest::ring;

using Pixel = std::pair<int32_t, int32_t>; // (x, y)
// id -> occluder -> hidden pixels
using Hidden = std::map<int32_t, std::map<int32_t, int64_t>>;

const std::vector<sy_point> star = {{50, 0},  {62, 34}, {98, 35}, {69, 56}, {79, 90},
                                    {50, 70}, {21, 90}, {31, 56}, {2, 35},  {38, 34}};

// Every non-black pixel of the frame by its sample.
std::map<Pixel, uint8_t> samples_of(const sy::image &frame, int32_t dx = 0, int32_t dy = 0) {
    std::map<Pixel, uint8_t> out;
    int32_t stride = 0;
    const uint8_t *samples = frame.read_pixels_c(0, stride);
    for (int32_t y = 0; y < frame.get_height(); ++y) {
        for (int32_t x = 0; x < frame.get_width(); ++x) {
            const uint8_t v = samples[(static_cast<std::ptrdiff_t>(y) * stride) + x];
            if (v != 0) {
                out[{x + dx, y + dy}] = v;
            }
        }
    }
    return out;
}

// Object k's pixels wherever they lie: painted alone, white, moved by a
// margin into an image that holds all of it, and moved back.
std::set<Pixel> alone(const syr::Scenario &s, size_t k) {
    constexpr int32_t margin = 200;
    syr::Object o = s.objects[k];
    o.x += margin;
    o.y += margin;
    o.color[0] = 1.0f;
    o.timeline = {};
    syr::Sequence big(sytest::plain_scene(s.width + (2 * margin), s.height + (2 * margin), 1, {o}));
    std::set<Pixel> out;
    for (const auto &[p, v] : samples_of(big.render(), -margin, -margin)) {
        EXPECT_EQ(v, 255);
        out.insert(p);
    }
    return out;
}

// What the pixels say: for each object, of its pixels, those outside the
// image (occluder 0) and those where the frame shows another object's grey.
Hidden painted_hidden(const syr::Scenario &s, std::map<int32_t, int64_t> &pixels) {
    syr::Sequence sequence(s);
    const std::map<Pixel, uint8_t> frame = samples_of(sequence.render());
    std::map<uint8_t, int32_t> owner;
    std::vector<std::set<Pixel>> all;
    for (size_t k = 0; k < s.objects.size(); ++k) {
        all.push_back(alone(s, k));
        syr::Scenario one = s;
        one.objects = {s.objects[k]};
        one.objects[0].timeline = {};
        syr::Sequence single(one);
        for (const auto &[p, v] : samples_of(single.render())) {
            owner[v] = static_cast<int32_t>(k + 1);
        }
    }
    Hidden out;
    for (size_t k = 0; k < all.size(); ++k) {
        const int32_t id = static_cast<int32_t>(k + 1);
        pixels[id] = static_cast<int64_t>(all[k].size());
        for (const Pixel &p : all[k]) {
            if (p.first < 0 || p.second < 0 || p.first >= s.width || p.second >= s.height) {
                ++out[id][0];
                continue;
            }
            const auto seen = frame.find(p);
            EXPECT_NE(seen, frame.end()) << "a painted pixel shows the background";
            const int32_t who = seen == frame.end() ? -1 : owner.at(seen->second);
            if (who != id) {
                ++out[id][who];
            }
        }
    }
    return out;
}

// The occlusion record's rows of frame 1, made as a run makes them.
std::string record_rows(const syr::Scenario &s, std::vector<syr::Truth> &truth) {
    syr::OutputSettings o;
    o.occlusion = true;
    const auto outputs = syr::make_products(s, o);
    syr::Sequence sequence(s);
    syr::OutputFrame f;
    f.number = 1;
    syr::fill_truth(f, sequence.objects(), syr::truth_needs(outputs));
    truth = f.truth;
    for (const auto &output : outputs) {
        if (output->file().first == "occlusion") {
            syr::OutputFrame::Made made;
            output->prepare(f, made);
            return made.text;
        }
    }
    ADD_FAILURE() << "no occlusion output among the products";
    return {};
}

Hidden parse(const std::string &text) {
    Hidden out;
    std::istringstream in(text);
    std::string line;
    std::tuple<int32_t, int32_t> before{0, -1};
    while (std::getline(in, line)) {
        int32_t frame = 0;
        int32_t id = 0;
        int32_t occluder = 0;
        int64_t hidden = 0;
        char c1 = 0, c2 = 0, c3 = 0;
        std::istringstream row(line);
        row >> frame >> c1 >> id >> c2 >> occluder >> c3 >> hidden;
        EXPECT_TRUE(row && row.eof() && c1 == ',' && c2 == ',' && c3 == ',') << line;
        EXPECT_EQ(frame, 1);
        EXPECT_GT(hidden, 0) << line;
        EXPECT_NE(occluder, id) << line;
        // By object, then by occluder from 0 up, each pair once.
        EXPECT_LT(before, std::make_tuple(id, occluder)) << line;
        before = {id, occluder};
        out[id][occluder] = hidden;
    }
    return out;
}

syr::Object grey(syr::Object o, int32_t k) {
    o.color[0] = 0.25f + (0.15f * static_cast<float>(k));
    return o;
}

syr::Object deep(syr::Object o, int32_t depth) {
    o.timeline.depth = {{0, depth}};
    return o;
}

// Overlaps among three and four objects, across the border and a corner,
// one object wholly covered, and a painting order that depth sets against
// the order of the file: the rows are what the pixels show, and with an
// object's visible pixels they add up to all of its pixels.
TEST(Occlusion, RowsAreTheOccludersThatThePixelsShow) {
    struct Case {
        const char *name;
        std::vector<syr::Object> objects;
    };
    const std::vector<Case> cases = {
        {"three rectangles in file order", {rect(10, 10, 40, 30), rect(30, 20, 40, 30), rect(20, 5, 15, 50)}},
        {"depth paints the first last",
         {deep(rect(10, 10, 40, 30), 0), deep(rect(30, 20, 40, 30), 5), deep(circle(40, 20, 15), 2)}},
        {"across the border, covered there too", {circle(-15, 40, 20), rect(0, 30, 30, 40)}},
        {"a star behind a bow-tie over a corner", {ring(80, 20, star), ring(100, 50, sytest::bow_tie)}},
        {"wholly covered", {rect(50, 30, 10, 10), circle(40, 20, 25), rect(55, 25, 30, 8)}},
        {"wholly seen and apart", {circle(5, 5, 8), rect(70, 50, 20, 10)}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<syr::Object> objects;
        for (size_t i = 0; i < k.objects.size(); ++i) {
            objects.push_back(grey(k.objects[i], static_cast<int32_t>(i)));
        }
        const syr::Scenario s = sytest::plain_scene(120, 80, 1, objects);
        std::map<int32_t, int64_t> pixels;
        const Hidden expected = painted_hidden(s, pixels);
        std::vector<syr::Truth> truth;
        const Hidden rows = parse(record_rows(s, truth));
        EXPECT_EQ(rows, expected);
        for (const syr::Truth &t : truth) {
            int64_t sum = t.visible_pixels;
            for (const auto &[occluder, hidden] :
                 rows.count(t.id) != 0 ? rows.at(t.id) : std::map<int32_t, int64_t>{}) {
                sum += hidden;
            }
            EXPECT_EQ(sum, t.pixels) << "object " << t.id;
            EXPECT_EQ(t.pixels, pixels[t.id]) << "object " << t.id;
        }
    }
}

// Asked for or not, the other outputs' truth stays as it is; it is an
// output of its own, asked for by its kind.
TEST(Occlusion, IsAnOutputOfItsOwnKind) {
    syr::OutputSettings o;
    EXPECT_TRUE(syr::ask_for(o, "occlusion"));
    EXPECT_TRUE(o.occlusion);
    const syr::Scenario s = sytest::plain_scene(40, 30, 2, {rect(5, 5, 10, 10), rect(10, 10, 10, 10)});
    const auto outputs = syr::make_products(s, o);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1]->file(), std::make_pair(std::string("occlusion"), std::string("gt/occlusion.txt")));
    EXPECT_NE(syr::output_arguments(o).find("\"occlusion\":true"), std::string::npos);
    EXPECT_EQ(syr::output_arguments(syr::OutputSettings{}).find("occlusion"), std::string::npos);
}

} // namespace
