#include "IniFiles.h"

#include "Profile.h"
#include "SysUtils.h"

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const
{
    return GetProfileString(FFileName, Section, Ident, Default);
}

std::vector<std::optional<std::string>> TIniFile::ReadStrings(const std::string& Section,
                                                              std::span<const std::string> Idents) const
{
    return GetProfileStrings(FFileName, Section, Idents);
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    const std::pair<std::string, std::string> entry{Ident, Value};
    WriteStrings(Section, std::span(&entry, 1));
}

void TIniFile::WriteStrings(const std::string& Section, std::span<const std::pair<std::string, std::string>> Values)
{
    if (!WriteProfileStrings(FFileName, Section, Values))
        throw Exception("Unable to write to " + FFileName);
}

std::int32_t IniTextToInteger(std::string Text, std::int32_t Default)
{
    if (Text.size() >= 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X'))
        Text.replace(0, 2, "$");
    return StrToIntDef(Text, Default);
}
