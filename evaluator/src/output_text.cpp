// TrackEval's outputs: pedestrian_summary.txt (space-separated, the summary
// fields of COMBINED as its tables print them), pedestrian_detailed.csv
// (every field of every sequence and COMBINED, as Python's str() gives it),
// both with csv's \r\n line ends; the terminal tables; and one JSON file.
#include <nlohmann/json.hpp>

#include "evaluator/evaluator.h"
#include "metrics.h"
#include "numpy_sum.h"
#include "python_text.h"

namespace sye {
namespace {

// One table of fields for every output: a field's name, kind and value.
enum class Kind { float_array, integer_array, real, integer };

// The kind decides which member counts: the array kinds read kAlphas doubles through array, the
// other two read value. The pointer is borrowed from a MetricResults, which must outlive the
// field.
struct Field {
    const char *name;
    Kind kind;
    const double *array = nullptr; // arrays
    Num value;                     // the others
};

// Pairwise like numpy, because the detailed file prints the mean in full and a plain running sum
// could differ in the last digit.
double mean(const double *a) {
    return pairwise_sum(a, kAlphas) / kAlphas;
}

// A double holds whole numbers exactly up to 2^53, and the flag keeps the number marked as an
// integer.
Num integer(int64_t v) {
    return {static_cast<double>(v), true};
}

// The summary list picks, by name, the fields that the summary file and the tables show. Each name
// in it must also occur in fields, or find throws.
struct MetricFields {
    const char *metric;
    std::vector<Field> fields;
    std::vector<const char *> summary;
};

// The order of entries here sets the order of columns in the detailed file and the tables, and of
// keys in the JSON. A new field reaches the detailed file and the JSON by itself, the tables only
// through the summary list, and the summary file only if its name is also in summary_text's order.
// The arrays point into m, so a temporary must not be passed if the result is kept.
std::vector<MetricFields> metric_fields(const MetricResults &m) {
    const HotaResult &h = m.hota;
    const ClearResult &c = m.clear;
    const IdentityResult &i = m.identity;
    const CountResult &n = m.count;
    return {
        {"HOTA",
         {{"HOTA", Kind::float_array, h.HOTA, {}},
          {"DetA", Kind::float_array, h.DetA, {}},
          {"AssA", Kind::float_array, h.AssA, {}},
          {"DetRe", Kind::float_array, h.DetRe, {}},
          {"DetPr", Kind::float_array, h.DetPr, {}},
          {"AssRe", Kind::float_array, h.AssRe, {}},
          {"AssPr", Kind::float_array, h.AssPr, {}},
          {"LocA", Kind::float_array, h.LocA, {}},
          {"OWTA", Kind::float_array, h.OWTA, {}},
          {"HOTA_TP", Kind::integer_array, h.TP, {}},
          {"HOTA_FN", Kind::integer_array, h.FN, {}},
          {"HOTA_FP", Kind::integer_array, h.FP, {}},
          {"HOTA(0)", Kind::real, nullptr, h.hota0},
          {"LocA(0)", Kind::real, nullptr, h.loca0},
          {"HOTALocA(0)", Kind::real, nullptr, h.hota_loca0}},
         {"HOTA", "DetA", "AssA", "DetRe", "DetPr", "AssRe", "AssPr", "LocA", "OWTA", "HOTA(0)", "LocA(0)",
          "HOTALocA(0)"}},
        {"CLEAR",
         {{"MOTA", Kind::real, nullptr, c.MOTA},
          {"MOTP", Kind::real, nullptr, c.MOTP},
          {"MODA", Kind::real, nullptr, c.MODA},
          {"CLR_Re", Kind::real, nullptr, c.Re},
          {"CLR_Pr", Kind::real, nullptr, c.Pr},
          {"MTR", Kind::real, nullptr, c.MTR},
          {"PTR", Kind::real, nullptr, c.PTR},
          {"MLR", Kind::real, nullptr, c.MLR},
          {"sMOTA", Kind::real, nullptr, c.sMOTA},
          {"CLR_F1", Kind::real, nullptr, c.F1},
          {"FP_per_frame", Kind::real, nullptr, c.FP_per_frame},
          {"MOTAL", Kind::real, nullptr, c.MOTAL},
          {"MOTP_sum", Kind::real, nullptr, c.MOTP_sum},
          {"CLR_TP", Kind::integer, nullptr, integer(c.TP)},
          {"CLR_FN", Kind::integer, nullptr, integer(c.FN)},
          {"CLR_FP", Kind::integer, nullptr, integer(c.FP)},
          {"IDSW", Kind::integer, nullptr, integer(c.IDSW)},
          {"MT", Kind::integer, nullptr, integer(c.MT)},
          {"PT", Kind::integer, nullptr, integer(c.PT)},
          {"ML", Kind::integer, nullptr, integer(c.ML)},
          {"Frag", Kind::integer, nullptr, {static_cast<double>(c.Frag), !c.Frag_float}},
          {"CLR_Frames", Kind::integer, nullptr, integer(c.Frames)}},
         {"MOTA", "MOTP", "MODA", "CLR_Re", "CLR_Pr", "MTR", "PTR", "MLR", "sMOTA", "CLR_TP", "CLR_FN", "CLR_FP",
          "IDSW", "MT", "PT", "ML", "Frag"}},
        {"Identity",
         {{"IDF1", Kind::real, nullptr, i.IDF1},
          {"IDR", Kind::real, nullptr, i.IDR},
          {"IDP", Kind::real, nullptr, i.IDP},
          {"IDTP", Kind::integer, nullptr, integer(i.IDTP)},
          {"IDFN", Kind::integer, nullptr, integer(i.IDFN)},
          {"IDFP", Kind::integer, nullptr, integer(i.IDFP)}},
         {"IDF1", "IDR", "IDP", "IDTP", "IDFN", "IDFP"}},
        {"Count",
         {{"Dets", Kind::integer, nullptr, integer(n.Dets)},
          {"GT_Dets", Kind::integer, nullptr, integer(n.GT_Dets)},
          {"IDs", Kind::integer, nullptr, integer(n.IDs)},
          {"GT_IDs", Kind::integer, nullptr, integer(n.GT_IDs)}},
         {"Dets", "GT_Dets", "IDs", "GT_IDs"}},
    };
}

const Field &find(const MetricFields &m, const char *name) {
    for (const Field &f : m.fields) {
        // Compared as strings, since equal literals need not share an address.
        if (std::string(f.name) == name) {
            return f;
        }
    }
    throw std::logic_error(name);
}

std::string summary_value(const Field &f) {
    switch (f.kind) {
    case Kind::float_array:
        // Ratios are shown as percentages: a HOTA array with mean 0.5 prints from 50. Every array
        // or real field named in a summary list is scaled this way, so a field that is no ratio
        // would come out 100 times too large.
        return python_g5(100 * mean(f.array));
    case Kind::real:
        return python_g5(100 * f.value.value);
    default:
        // Integer arrays would land here too, though their numbers are not in value; the summary
        // lists therefore name none of them.
        return std::to_string(static_cast<long long>(f.value.value));
    }
}

int alpha_label(int a) {
    // The cast truncates, so the label depends on hota_alpha's exact value: 0.05 gives 5 and 0.1
    // gives 10, as in HOTA___5 and HOTA___10.
    return static_cast<int>(100 * hota_alpha(a));
}

// The detailed columns of a metric: its single fields (floats, then ints),
// then each array's 19 values and their mean.
template <class Out> void detailed(const MetricFields &m, Out out) {
    // Grouped by the declared kind and not by the value's own flag, so Frag stays among the
    // integers even when its value is a float. Header and rows both come from this walk, which
    // keeps their columns aligned.
    for (Kind k : {Kind::real, Kind::integer}) {
        for (const Field &f : m.fields) {
            if (f.kind == k) {
                out(std::string(f.name), python_str(f.value));
            }
        }
    }
    for (Kind k : {Kind::float_array, Kind::integer_array}) {
        for (const Field &f : m.fields) {
            if (f.kind == k) {
                for (int a = 0; a < kAlphas; ++a) {
                    out(std::string(f.name) + "___" + std::to_string(alpha_label(a)), python_repr(f.array[a]));
                }
                out(std::string(f.name) + "___AUC", python_repr(mean(f.array)));
            }
        }
    }
}

std::string csv_field(const std::string &s) {
    // Quotes are added only where a comma, a quote or a line end would break the row. Inner quotes
    // are doubled: a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        return s;
    }
    std::string q = "\"";
    for (char c : s) {
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return q + "\"";
}

std::string padded(const std::string &s, size_t width) {
    // A text that fills the width is kept whole and gets no space after it, so the 11 characters
    // of HOTALocA(0) push the rest of a 10-wide row one place on. Width is counted in bytes.
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

} // namespace

std::string summary_text(const TrackerResult &t) {
    static const char *order[] = {
        "HOTA",    "DetA",        "AssA",   "DetRe", "DetPr", "AssRe",  "AssPr",   "LocA", "OWTA",  "HOTA(0)",
        "LocA(0)", "HOTALocA(0)", "MOTA",   "MOTP",  "MODA",  "CLR_Re", "CLR_Pr",  "MTR",  "PTR",   "MLR",
        "CLR_TP",  "CLR_FN",      "CLR_FP", "IDSW",  "MT",    "PT",     "ML",      "Frag", "sMOTA", "IDF1",
        "IDR",     "IDP",         "IDTP",   "IDFN",  "IDFP",  "Dets",   "GT_Dets", "IDs",  "GT_IDs"};
    const auto metrics = metric_fields(t.combined);
    std::string names, values;
    for (const char *name : order) {
        // The outer list fixes the order, which differs from that of the tables: sMOTA, for one,
        // comes after Frag. A name that no summary list holds is passed over without an error.
        for (const MetricFields &m : metrics) {
            for (const char *s : m.summary) {
                if (std::string(s) == name) {
                    // Both lines grow in the same step, so the nth value always stands under the
                    // nth name.
                    if (!names.empty()) {
                        names += ' ';
                        values += ' ';
                    }
                    names += name;
                    values += summary_value(find(m, name));
                }
            }
        }
    }
    return names + "\r\n" + values + "\r\n";
}

std::string detailed_text(const TrackerResult &t) {
    std::string header = "seq";
    // The names do not depend on the numbers, so the combined result can supply the header for
    // every sequence.
    for (const MetricFields &m : metric_fields(t.combined)) {
        detailed(m, [&](const std::string &name, const std::string &) { header += "," + name; });
    }
    std::string text = header + "\r\n";
    auto row = [&](const std::string &name, const MetricResults &r) {
        // Only the sequence name comes from outside, so it alone needs quoting.
        std::string line = csv_field(name);
        for (const MetricFields &m : metric_fields(r)) {
            detailed(m, [&](const std::string &, const std::string &value) { line += "," + value; });
        }
        text += line + "\r\n";
    };
    for (const SequenceResult &s : t.sequences) {
        row(s.name, s.metrics);
    }
    row("COMBINED", t.combined);
    return text;
}

std::string table_text(const TrackerResult &t) {
    std::string text;
    const auto combined = metric_fields(t.combined);
    for (size_t k = 0; k < combined.size(); ++k) {
        const MetricFields &head = combined[k];
        text += "\n" + padded(std::string(head.metric) + ": " + t.name + "-pedestrian", 35);
        for (const char *s : head.summary) {
            text += padded(s, 10);
        }
        text += "\n";
        auto row = [&](const std::string &name, const MetricResults &r) {
            // Copies one entry out of a temporary list. Its arrays still point into r, which lives
            // through the call. The same k finds the same metric because metric_fields has a fixed
            // order.
            const MetricFields m = metric_fields(r)[k];
            text += padded(name, 35);
            for (const char *s : m.summary) {
                text += padded(summary_value(find(m, s)), 10);
            }
            text += "\n";
        };
        for (const SequenceResult &s : t.sequences) {
            row(s.name, s.metrics);
        }
        row("COMBINED", t.combined);
    }
    return text;
}

std::string json_text(const Evaluation &ev) {
    using nlohmann::ordered_json;
    auto fields = [](const MetricResults &r) {
        // The ordered type keeps keys as inserted; the plain json type would sort them by name.
        ordered_json out = ordered_json::object();
        for (const MetricFields &m : metric_fields(r)) {
            ordered_json metric = ordered_json::object();
            for (const Field &f : m.fields) {
                if (f.kind == Kind::float_array || f.kind == Kind::integer_array) {
                    // Count arrays are stored as doubles too, so a count of 12 is written as 12.0.
                    metric[f.name] = std::vector<double>(f.array, f.array + kAlphas);
                } else if (f.value.integer && f.kind == Kind::integer) {
                    // Reached only if both the kind and the value's flag say integer. A Frag
                    // flagged as float, or the integer zero that HOTA(0) keeps for an empty
                    // sequence, goes to the branch below and is written as a float.
                    metric[f.name] = static_cast<long long>(f.value.value);
                } else {
                    metric[f.name] = f.value.value;
                }
            }
            out[m.metric] = metric;
        }
        return out;
    };
    ordered_json root;
    root["benchmark"] = ev.benchmark;
    root["split"] = ev.split;
    root["class"] = "pedestrian";
    std::vector<double> alphas;
    alphas.reserve(kAlphas);
    for (int a = 0; a < kAlphas; ++a) {
        alphas.push_back(hota_alpha(a));
    }
    root["alphas"] = alphas;
    ordered_json trackers = ordered_json::object();
    for (const TrackerResult &t : ev.trackers) {
        ordered_json tr;
        tr["output_dir"] = t.output_dir;
        ordered_json seqs = ordered_json::object();
        for (const SequenceResult &s : t.sequences) {
            seqs[s.name] = fields(s.metrics);
        }
        tr["sequences"] = seqs;
        tr["COMBINED"] = fields(t.combined);
        // Keyed by name: a second tracker of the same name would replace the first, and the same
        // holds for sequences above.
        trackers[t.name] = tr;
    }
    root["trackers"] = trackers;
    // Indents by one space and leaves non-ASCII text unescaped. The replace handler puts U+FFFD in
    // place of invalid UTF-8, for example in a name, where the default would throw and lose the
    // whole output.
    return root.dump(1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

} // namespace sye
