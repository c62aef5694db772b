/*
 * Turns a finished run's Summary into text that ends in a newline, as a sentence or as a JSON
 * object on one line. Both take their rate from one helper, so they differ only by the sentence's
 * rounding to one decimal.
 */
#include "summary.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace syr {
namespace {

double frames_per_second(const Summary &s) {
    // With no time measured the rate is 0, not a division by zero: JSON has no number for
    // infinity. 50 frames in 2 s give 25.
    return s.seconds > 0.0 ? s.frames / s.seconds : 0.0;
}

} // namespace

std::string summary_line(const Summary &s) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", frames_per_second(s));
    return "sy-render: " + std::to_string(s.frames) + (s.frames == 1 ? " frame" : " frames") + " of " +
           std::to_string(s.width) + "x" + std::to_string(s.height) + (s.luma ? " luma" : " Y/Cb/Cr") + " in " +
           s.directory + " (" + rate + " frames/s)\n";
}

std::string summary_json(const Summary &s) {
    // Starting from object() makes an empty list print as {} rather than null.
    nlohmann::ordered_json files = nlohmann::ordered_json::object();
    for (const auto &[kind, name] : s.files) {
        files[kind] = name;
    }
    // stats is JSON text already: parsed, it nests as an object instead of a quoted string;
    // malformed text throws here.
    const nlohmann::ordered_json j = {{"directory", s.directory},
                                      {"frames", s.frames},
                                      {"width", s.width},
                                      {"height", s.height},
                                      {"format", s.luma ? "luma" : "yc"},
                                      {"frames_per_second", frames_per_second(s)},
                                      {"files", files},
                                      {"stats", nlohmann::ordered_json::parse(s.stats)}};
    // The options refuse a directory name that is not UTF-8 with --json;
    // replacement rather than an exception all the same.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace syr
