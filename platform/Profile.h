#pragma once
// The platform's own profile files: plain text of "[section]" header lines
// and "key=value" lines, one file per name in the per-user configuration
// directory. Only TIniFile and the tests use these directly.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Longest value handed back, in characters (the old read buffer held 256
// bytes with the terminating zero).
constexpr std::size_t ProfileValueLimit = 255;

// The text layer works on a file's bytes. Section and key names compare
// without regard to (ASCII) case; the first matching section and, in it, the
// first matching key win.
std::optional<std::string> ProfileRead(std::string_view Content, std::string_view Section, std::string_view Key);
// The content with one key set: its line rewritten, or the key appended at the
// end of its section, or the section appended at the end; every other byte is
// kept. Names and value lose their line breaks first, so a write can never add
// a line of its own.
std::string ProfileWrite(std::string_view Content, std::string_view Section, std::string_view Key,
                         std::string_view Value);

// The file that a name means: a bare name lives in $XDG_CONFIG_HOME (by
// default ~/.config); a name with a slash is used as it stands. Empty when no
// home directory can be found.
std::string ProfilePath(const std::string& FileName);
// The value, or Default when the file, section or key is missing or unreadable.
std::string GetProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                             const std::string& Default);
// Replaces the file atomically with the key set; false when that failed, the
// file then being as it was.
bool WriteProfileString(const std::string& FileName, const std::string& Section, const std::string& Key,
                        const std::string& Value);
