// Scenario files, the input that users hand over most: any bytes go to the
// reader, a scenario it takes to the checks, and one they pass is rendered
// for two frames at a tiny size (as `--size 32x24 --frames 2` would), its
// ground truth, masks and motion counted from the painted pixels. Bad input
// must end as InputError and nothing else; whatever is read must write back
// as JSON that reads the same. fuzz_scenario.dict holds every name of the
// reader's tables (a test of the generator checks it against them).
#include <cstdlib>
#include <exception>
#include <string>

#include "fuzz_common.h"
#include "generator/generator.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    syfuzz::start_input();
    const std::string text(reinterpret_cast<const char *>(data), size);
    syr::Scenario s;
    try {
        s = syr::parse_scenario(text, "fuzz.json");
    } catch (const syr::InputError &) {
        return 0;
    }
    // What is read writes back as a scenario that reads the same.
    const std::string written = syr::scenario_json(s);
    try {
        check(syr::scenario_json(syr::parse_scenario(written, "written.json")) == written);
    } catch (const syr::InputError &) {
        check(false);
    }
    s.width = 32;
    s.height = 24;
    s.frames = 2;
    try {
        syr::validate_scenario(s);
    } catch (const syr::InputError &) {
        return 0;
    }
    syr::Sequence sequence(s);
    syr::OutputFrame frame;
    for (int32_t f = 0; f < s.frames; ++f) {
        if (f > 0) {
            sequence.step();
        }
        sequence.turn_at_borders();
        const sy::image image = sequence.render();
        check(static_cast<bool>(image));
        syr::fill_truth(frame, sequence.objects(), syr::need_masks | syr::need_amodal | syr::need_steps);
        for (const syr::Truth &t : frame.truth) {
            check(t.id >= 1 && static_cast<size_t>(t.id) <= s.objects.size());
            check(t.visible_pixels <= t.pixels);
        }
    }
    return 0;
}
