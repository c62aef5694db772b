/* libsypolygon_eval.so: the evaluator behind a small C ABI, for the Python
 * package's evaluate(). Private to the package: not part of the library's
 * API, and its calls may change with it. */
#ifndef SY_EVAL_SHIM_H
#define SY_EVAL_SHIM_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define SYE_NOEXCEPT noexcept
#else
#define SYE_NOEXCEPT
#endif

#define SYE_API __attribute__((visibility("default")))

/* Scores the trackers that options_json names, a JSON object with "gt" and
 * "trackers" (paths, as sy-eval's GT and TRACKERS), and optionally "mots"
 * (bool), "benchmark", "split", "trackers_to_eval" (list of names),
 * "output_dir", "jobs", "write_files" (bool: the summary files, as
 * sy-eval writes them) and "events" (bool: each tracker also gets "events",
 * its sequences' event logs as text, and "attribution", as sy-eval --events
 * writes them). Returns 0 with *result the JSON of every field (as sy-eval
 * --json writes it; free it with sye_free), 2 for bad input and 1 for any
 * other failure, with a one-line message in error. */
SYE_API int32_t sye_evaluate(const char *options_json, char **result, char *error, size_t error_size) SYE_NOEXCEPT;
SYE_API void sye_free(char *text) SYE_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
