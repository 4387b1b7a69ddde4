// Fields of a separated text line (the stored data lines of a form), split at the process-wide
// field separator.
#pragma once

#include <string>
#include <string_view>

namespace vorn {

// The separator ExtractField splits at; ";" until a program sets another one.
std::string& FieldSeparator();

// Field K (counted from 1) of Line split at FieldSeparator(). Empty when the line is empty,
// K < 1 or the line has fewer than K fields; an empty separator leaves the line one field.
std::string ExtractField(std::string_view Line, int K);

} // namespace vorn
