#pragma once
// Text conversions of numbers, times and dates.

#include <cstdint>
#include <optional>
#include <string>

std::string IntToStr(long long Value);
// The old desktop's conversion: leading blanks, an optional sign, then decimal digits
// or "$" and hexadecimal digits, and nothing after; 32-bit signed range.
std::optional<std::int32_t> TryStrToInt(const std::string& S);
std::int32_t StrToIntDef(const std::string& S, std::int32_t Default);
// Upper case of the letters a to z only.
std::string UpperCase(const std::string& S);

// The current time of day in the user's long time format (hours, minutes and
// seconds, am/pm only where the locale has a 12-hour clock, no time zone).
std::string TimeToStrNow();
// Today's date in the user's short date format.
std::string DateToStrNow();
// The same conversions for a given time (seconds since midnight) and date.
std::string FormatTimeOfDay(int Hour, int Minute, int Second);
std::string FormatDate(int Year, int Month, int Day);
