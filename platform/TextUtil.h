#pragma once
// UTF-8 helpers: limits count characters and never cut one in half.

#include <string>

// The first n characters of a UTF-8 text (invalid bytes count as one each).
std::string Utf8Left(const std::string& s, size_t n);
// Line breaks (CR, LF) removed.
std::string WithoutLineBreaks(const std::string& s);
