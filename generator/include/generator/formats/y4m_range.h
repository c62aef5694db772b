// The sample range of the y4m stream (y4m.h has its rules), apart from the
// writer, for the settings that name it.
#pragma once

namespace syr {

enum class Y4mRange { limited, full };

} // namespace syr
