#pragma once
// UTF-8 helpers: limits count characters and never cut one in half.

#include <string>

// The first n characters of a UTF-8 text (invalid bytes count as one each).
std::string Utf8Left(const std::string& s, size_t n);
// Number of characters in a UTF-8 text.
size_t Utf8Length(const std::string& s);
// Line breaks (CR, LF) removed.
std::string WithoutLineBreaks(const std::string& s);
