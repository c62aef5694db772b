// Numbers printed as TrackEval's Python prints them.
#pragma once

#include <string>

#include "evaluator/evaluator.h"

namespace sye {

// repr() of a float: the shortest digits that read back the same, in fixed
// notation for exponents -4..15 (with ".0" when whole), else d.ddde+XX.
std::string python_repr(double value);
// str() of a value that is an int or a float.
std::string python_str(Num value);
// '{0:1.5g}'.format(value).
std::string python_g5(double value);

} // namespace sye
