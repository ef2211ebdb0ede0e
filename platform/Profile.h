#pragma once
// The platform's own profile files: plain text of "[section]" header lines
// and "key=value" lines, one file per name in the per-user configuration
// directory. Only TIniFile and the tests use these directly.
//
// A file is only ever walked through, a piece at a time: reading holds a
// bounded part of each line, and a write streams the old bytes into the new
// file, so a file of any size costs the same memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Longest value handed back, in characters (the old desktop's read buffer held 256
// bytes with the terminating zero).
constexpr std::size_t ProfileValueLimit = 255;

// Where a file's bytes come from: fills Buffer from the byte at Offset on and
// gives how many bytes it placed (0 at the end), or -1 when reading failed.
using TProfileSource = std::function<std::int64_t(std::uint64_t Offset, char* Buffer, std::size_t Size)>;
// Where new bytes go: false when they could not all be taken.
using TProfileSink = std::function<bool(std::string_view Bytes)>;
using TProfileEntry = std::pair<std::string, std::string>;   // key, value

// The text layer. Lines end at LF, CR LF or a lone CR; a UTF-8 byte-order
// mark at the start of the file is not part of the first line. Section and
// key names compare without regard to (ASCII) case; the first matching
// section and, in it, the first matching key win.

// The values of Keys in Section, in one pass that stops where the first
// matching section ends; nullopt for a key that is not there. Unset when the
// source failed.
std::optional<std::vector<std::optional<std::string>>> ProfileReadKeys(const TProfileSource& Source,
                                                                       std::string_view Section,
                                                                       std::span<const std::string> Keys);
// The content with every entry set, in order, into Section: a key's line is
// rewritten, a missing key appended at the end of its section, a missing
// section appended at the end of the file; every other byte is kept, and new
// lines end as the file's first line does. A value whose stored bytes already
// mean the new value keeps those bytes. Names and values lose their line
// breaks first, so a write can never add a line of its own. False when the
// source or the sink failed.
bool ProfileWriteKeys(const TProfileSource& Source, const TProfileSink& Sink, std::string_view Section,
                      std::span<const TProfileEntry> Entries);

// The file that a name means: a bare name lives in $XDG_CONFIG_HOME (by
// default ~/.config); a name with a slash is used as it stands. Empty when no
// home directory can be found.
std::string ProfilePath(const std::string& FileName);
// The values of Keys, read in one pass; a missing or unreadable file, section
// or key gives nullopt. Never throws. A file that exists but could not be
// read is said once on standard error and kept from being replaced, until a
// later reading of it succeeds.
std::vector<std::optional<std::string>> GetProfileStrings(const std::string& FileName, const std::string& Section,
                                                          std::span<const std::string> Keys);
// Replaces the file atomically, once, with every entry set; false when that
// failed, the file then being as it was, and one line on standard error with
// the file's path says why. The replacement is a new file: a hard link to
// the old one keeps the old content. A file that no one may write, or that
// belongs to another user, is kept and the write fails. Symbolic links are
// followed as the kernel's protection of shared folders would follow them.
// A reading or a write first removes what a killed save of this program
// left beside the file, once no save owns it any more.
bool WriteProfileStrings(const std::string& FileName, const std::string& Section,
                         std::span<const TProfileEntry> Entries);
