/* The logger library (liblogger). */
#ifndef SY_PLATFORM_LOGGER_H
#define SY_PLATFORM_LOGGER_H

#include <stdint.h>

#include "platform_api.h"

#pragma GCC visibility push(default)
PLATFORM_BEGIN_DECLS

typedef int (*logger_reporter_fn)(int32_t level, const char *file, const char *function, int32_t line,
                                  const char *format, ...);

/* Reports below this level are not made by callers. */
extern int32_t logger_level;
/* Above 0: callers ask for a backtrace of this depth after a report. */
extern int32_t logger_backtrace;
/* Always holds a callable reporter. */
extern logger_reporter_fn logger_reporter;

/* The part of a source path worth showing; the result is not to be freed. */
const char *logger_strip(const char *path) PLATFORM_NOEXCEPT;
void logger_backtrace_stderr(int32_t depth) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS
#pragma GCC visibility pop

#endif /* SY_PLATFORM_LOGGER_H */
