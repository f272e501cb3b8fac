#pragma once
// The qpdf pass of the PDF text module, kept apart from the rest of the suite's headers: qpdf's headers
// cannot be compiled as C++20 by clang 14 (its JSON class holds a vector of itself in a nested class, whose
// destructor C++20 makes clang instantiate before the class is complete), so this part is C++17 and names
// no header of ours that needs C++20.

#include <functional>
#include <string>

namespace filter {

// Rewrites the PDF so that every text-showing operator in a font for which isDeviceFace(base font name)
// holds draws invisibly. True with the new document in out; false when no such text was found, or with
// qpdf's reason in error when the document cannot be read.
bool hideDeviceFaceText(const std::string& pdf, const std::function<bool(const std::string&)>& isDeviceFace,
                        std::string& out, std::string& error);

} // namespace filter
