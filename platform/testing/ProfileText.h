#pragma once
// The settings file's text layer over content held in memory, as the
// fuzzing drives it: the same reads and writes as over a file.

#include <optional>
#include <string>
#include <string_view>

// What a stored value means: UTF-8 as it stands, and a value that is not
// valid UTF-8 in the old desktop's single-byte code page (Windows-1252);
// cut to the first ProfileValueLimit characters.
std::string ProfileValueText(std::string_view Stored);

std::optional<std::string> ProfileRead(std::string_view Content, std::string_view Section, std::string_view Key);
std::string ProfileWrite(std::string_view Content, std::string_view Section, std::string_view Key,
                         std::string_view Value);
