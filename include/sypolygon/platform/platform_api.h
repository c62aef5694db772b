/* What every declaration of the sibling libraries shares: C linkage, no
 * exceptions, and default visibility, so that these symbols are found in
 * the sibling's shared object even when the including code is built with
 * hidden visibility. */
#ifndef SY_PLATFORM_API_H
#define SY_PLATFORM_API_H

#ifdef __cplusplus
#define PLATFORM_NOEXCEPT noexcept
#define PLATFORM_BEGIN_DECLS extern "C" {
#define PLATFORM_END_DECLS }
#else
#define PLATFORM_NOEXCEPT
#define PLATFORM_BEGIN_DECLS
#define PLATFORM_END_DECLS
#endif

#endif /* SY_PLATFORM_API_H */
