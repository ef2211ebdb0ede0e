/*
 * Passes each batch of keys to the profile functions in a single call, turns a failed write into
 * an exception, and parses integer text separately.
 */
#include "IniFiles.h"

#include "Profile.h"
#include "SysUtils.h"

std::vector<std::optional<std::string>> TIniFile::ReadStrings(const std::string& Section,
                                                              std::span<const std::string> Idents) const
{
    return GetProfileStrings(FFileName, Section, Idents);
}

void TIniFile::WriteStrings(const std::string& Section, std::span<const std::pair<std::string, std::string>> Values)
{
    if (!WriteProfileStrings(FFileName, Section, Values))
        throw Exception("Unable to write to " + FFileName);
}

std::int32_t IniTextToInteger(std::string Text, std::int32_t Default)
{
    // Only a leading prefix is swapped, so "0x1F" becomes "$1F" while "-0x1F" goes on unchanged;
    // the size test guards both index reads.
    if (Text.size() >= 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X'))
        Text.replace(0, 2, "$");
    return StrToIntDef(Text, Default);
}
