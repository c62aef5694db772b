/*
 * Closes a stdio file whatever happened before, saving errno first because fclose() and unlink()
 * may overwrite it.
 */
#include "formats/written_file.h"

#include <cerrno>
#include <unistd.h>

namespace syr {

bool close_written(std::FILE *file, const std::string &path, bool ok) {
    ok = std::fflush(file) == 0 && ok && std::ferror(file) == 0;
    const int err = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        unlink(path.c_str());
        errno = err != 0 ? err : EIO;
    }
    return ok;
}

} // namespace syr
