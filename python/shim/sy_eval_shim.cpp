/*
 * Carries one evaluation across a plain C boundary: options come in as JSON text, scores go out as
 * JSON text in malloc'd memory, and failures become a return code with a message. The call parses
 * the options, evaluates, writes the summary files if asked, adds events to the JSON if asked, and
 * copies the text out last. Nothing is kept between calls, and the caller owns the result until it
 * goes back through sye_free.
 */
#include "sy_eval_shim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "evaluator/evaluator.h"

namespace {

// Cuts a long message to fit and still ends it with a null: with size 8, "no options" arrives as
// "no opti". Without a buffer the message is dropped.
void set_error(char *error, size_t size, const std::string &message) {
    if (error != nullptr && size > 0)
        std::snprintf(error, size, "%s", message.c_str());
}

// Whole or not at all: a temporary beside the target, renamed.
void write_file(const std::filesystem::path &path, const std::string &text) {
    std::filesystem::create_directories(path.parent_path());
    const std::string tmp = path.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename. The flush pushes buffered bytes out
        // first, so that a full disk shows in the check and the old target stays as it was.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + path.string());
    }
    std::filesystem::rename(tmp, path);
}

} // namespace

int32_t sye_evaluate(const char *options_json, char **result, char *error, size_t error_size) noexcept {
    // Cleared before anything can fail, so that every failure with a result pointer leaves it
    // null.
    if (result != nullptr)
        *result = nullptr;
    if (options_json == nullptr || result == nullptr) {
        set_error(error, error_size, "no options");
        return 2;
    }
    try {
        sye::Options o;
        bool write_files = false;
        // This inner handler gives code 2 only to JSON errors in the options; one raised later,
        // while the result is built, ends as code 1.
        try {
            const nlohmann::json j = nlohmann::json::parse(options_json);
            // A missing "gt" or "trackers" throws here. The optional keys below take their default
            // only when absent: one of the wrong type throws too.
            o.gt = j.at("gt").get<std::string>();
            o.trackers = j.at("trackers").get<std::string>();
            if (j.value("mots", false))
                o.format = sye::Format::mots;
            o.benchmark = j.value("benchmark", std::string());
            o.split = j.value("split", std::string("train"));
            if (j.contains("trackers_to_eval"))
                o.tracker_names = j["trackers_to_eval"].get<std::vector<std::string>>();
            o.output_dir = j.value("output_dir", std::string());
            o.jobs = j.value("jobs", 1);
            write_files = j.value("write_files", false);
            o.events = j.value("events", false);
        } catch (const nlohmann::json::exception &e) {
            set_error(error, error_size, std::string("bad options: ") + e.what());
            return 2;
        }
        const sye::Evaluation ev = sye::evaluate(o);
        // Written before the JSON is built, so a failure further down can leave these files in
        // place.
        if (write_files)
            for (const sye::TrackerResult &t : ev.trackers) {
                write_file(std::filesystem::path(t.output_dir) / "pedestrian_summary.txt", sye::summary_text(t));
                write_file(std::filesystem::path(t.output_dir) / "pedestrian_detailed.csv", sye::detailed_text(t));
            }
        std::string text = sye::json_text(ev);
        if (o.events) {
            // Each tracker's event logs and attribution beside its scores,
            // as sy-eval --events writes them into files.
            nlohmann::ordered_json root = nlohmann::ordered_json::parse(text);
            for (const sye::TrackerResult &t : ev.trackers) {
                nlohmann::ordered_json &tracker = root["trackers"][t.name];
                nlohmann::ordered_json logs = nlohmann::ordered_json::object();
                for (const sye::SequenceResult &s : t.sequences)
                    logs[s.name] = s.events;
                tracker["events"] = logs;
                tracker["attribution"] = nlohmann::ordered_json::parse(sye::attribution_json(t));
            }
            // Bytes that are not valid UTF-8, as a log or a name may hold, are replaced; the
            // default handler would throw and lose the whole result.
            text = root.dump(1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
        }
        // malloc, not new, because sye_free hands the text to free.
        char *copy = static_cast<char *>(std::malloc(text.size() + 1));
        if (copy == nullptr) {
            set_error(error, error_size, "out of memory");
            return 1;
        }
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *result = copy;
        return 0;
    } catch (const sye::InputError &e) {
        set_error(error, error_size, e.what());
        return 2;
    } catch (const std::exception &e) {
        set_error(error, error_size, e.what());
        return 1;
    } catch (...) {
        set_error(error, error_size, "unknown failure");
        return 1;
    }
}

void sye_free(char *text) noexcept {
    std::free(text);
}
