// What each factor costs a tracker, from a dataset's counterfactual twins:
// the score on the twin (the sequence without the factor) less the score
// on the sequence, per pair and as the mean over the pairs of a factor.
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "evaluator/evaluator.h"
#include "numpy_sum.h"
#include "text_rows.h"

namespace fs = std::filesystem;

namespace sye {
namespace {

// A column of the report: name is both the JSON key and the table heading, and of reads the value
// from one sequence's metrics.
struct Score {
    const char *name;
    double (*of)(const MetricResults &m);
};

// The mean of an array holding one value per threshold, as a percentage; a must have kAlphas
// entries.
double mean100(const double *a) {
    return 100.0 * pairwise_sum(a, kAlphas) / kAlphas;
}

// The order here fixes the index k into each pair's differences, as well as the order of JSON keys
// and table columns. IDSW is a plain count while the others are scaled by 100, so a positive
// difference means more switches on the twin for IDSW, but a higher score on it for the rest.
const Score scores[] = {
    {"HOTA", [](const MetricResults &m) { return mean100(m.hota.HOTA); }},
    {"DetA", [](const MetricResults &m) { return mean100(m.hota.DetA); }},
    {"AssA", [](const MetricResults &m) { return mean100(m.hota.AssA); }},
    {"MOTA", [](const MetricResults &m) { return 100.0 * m.clear.MOTA.value; }},
    {"IDF1", [](const MetricResults &m) { return 100.0 * m.identity.IDF1.value; }},
    {"IDSW", [](const MetricResults &m) { return static_cast<double>(m.clear.IDSW); }},
};

// The pointer refers into t.sequences and holds only while that vector is unchanged; nullptr means
// that no sequence has the name.
const SequenceResult *find(const TrackerResult &t, const std::string &name) {
    for (const SequenceResult &s : t.sequences) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

} // namespace

std::vector<TwinPair> read_twins(const std::string &gt) {
    const fs::path file = fs::path(gt) / "dataset.json";
    std::error_code ec;
    // A ground-truth tree without this file simply has no twins. With ec given, a failed lookup
    // counts as absent and does not throw.
    if (!fs::is_regular_file(file, ec)) {
        return {};
    }
    // The last argument turns off parse exceptions, so malformed JSON arrives as a discarded value
    // and is reported as an InputError below.
    const nlohmann::json doc = nlohmann::json::parse(read_text_file(file.string()), nullptr, false);
    if (doc.is_discarded() || !doc.contains("sequences") || !doc["sequences"].is_array()) {
        throw InputError(file.string(), 0, "is not a dataset's dataset.json");
    }
    std::vector<TwinPair> out;
    for (const auto &s : doc["sequences"]) {
        if (s.contains("twin_of") && s.contains("without") && s["name"].is_string() && s["twin_of"].is_string() &&
            s["without"].is_string()) {
            // The entry that carries twin_of is the twin itself, so its own name goes second and
            // the sequence it was made from goes first.
            out.push_back(
                {s["twin_of"].get<std::string>(), s["name"].get<std::string>(), s["without"].get<std::string>()});
        }
    }
    return out;
}

// Pairs are scored one by one and then averaged per factor, each pair weighing the same. If IDF1
// is 60 on a sequence and 72.5 on its twin, the difference is 12.5; with a second pair at 7.5 the
// factor's mean is 10.
std::string twin_costs_json(const TrackerResult &t, const std::vector<TwinPair> &twins) {
    using nlohmann::ordered_json;
    ordered_json pairs = ordered_json::array();
    std::map<std::string, std::vector<std::vector<double>>> by_factor; // factor -> pairs' differences
    std::vector<std::string> order;
    for (const TwinPair &p : twins) {
        const SequenceResult *a = find(t, p.sequence);
        const SequenceResult *b = find(t, p.twin);
        if (a == nullptr || b == nullptr) {
            continue; // a tree scored without one of the two
        }
        ordered_json one = {{"sequence", p.sequence}, {"twin", p.twin}, {"without", p.factor}};
        std::vector<double> diff;
        for (const Score &s : scores) {
            const double d = s.of(b->metrics) - s.of(a->metrics);
            one[s.name] = {{"sequence", s.of(a->metrics)}, {"twin", s.of(b->metrics)}, {"difference", d}};
            diff.push_back(d);
        }
        // The map sorts factors by name, so order keeps them as first met. This test must come
        // before the insertion below, which creates the entry.
        if (by_factor.count(p.factor) == 0) {
            order.push_back(p.factor);
        }
        by_factor[p.factor].push_back(diff);
        pairs.push_back(one);
    }
    ordered_json factors = ordered_json::object();
    for (const std::string &f : order) {
        const auto &all = by_factor[f];
        ordered_json one = {{"pairs", all.size()}};
        for (size_t k = 0; k < std::size(scores); ++k) {
            double sum = 0;
            for (const auto &d : all) {
                sum += d[k];
            }
            // A factor enters the map only together with a pair's differences, so the divisor is
            // at least 1.
            one[scores[k].name] = sum / static_cast<double>(all.size());
        }
        factors[f] = one;
    }
    ordered_json root = {{"tracker", t.name}, {"factors", factors}, {"pairs", pairs}};
    return root.dump(1) + "\n";
}

std::string twin_costs_text(const TrackerResult &t, const std::vector<TwinPair> &twins) {
    // The table is read back from the JSON, so both reports show the same means, and ordered_json
    // keeps the factors in the same order.
    const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(twin_costs_json(t, twins));
    std::string out = "What each factor costs " + t.name + " (twin less sequence, mean over the pairs)\n";
    char line[256];
    std::snprintf(line, sizeof line, "%-12s %6s", "without", "pairs");
    out += line;
    for (const Score &s : scores) {
        std::snprintf(line, sizeof line, " %9s", s.name);
        out += line;
    }
    out += "\n";
    for (const auto &[factor, f] : doc["factors"].items()) {
        std::snprintf(line, sizeof line, "%-12s %6d", factor.c_str(), f["pairs"].get<int>());
        out += line;
        for (const Score &s : scores) {
            // The width matches the headings' " %9s", and the sign is always printed: 12.5 appears
            // as +12.500.
            std::snprintf(line, sizeof line, " %+9.3f", f[s.name].get<double>());
            out += line;
        }
        out += "\n";
    }
    return out;
}

} // namespace sye
