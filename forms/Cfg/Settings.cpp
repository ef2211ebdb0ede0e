/*
 * Turns the texts of the Config section into typed values and back, driven by one table whose
 * member pointers say which field a row fills. Loading fetches the texts together and pairs them
 * with rows by position; saving walks the same rows and hands over the finished pairs at once. The
 * idle delay takes its own path: it is looked up alone, checked against a range and reported
 * through a note.
 */
#include "Settings.h"

#include <climits>
#include <optional>
#include <vector>

#include "SysUtils.h"
#include "TextUtil.h"

const char* const SettingsFileName = "NOXIDLE.INI";
const char* const SettingsSection = "Config";
const char* const IdleDelayKey = "IdleDelay";
const char* const CopyrightNotice = "Copyright (C) 1998 The Velmora developers";

namespace {
using V = TSettingsValues;

// Kind and pointer must agree: skText follows TextField, both integer kinds follow IntField, and
// the unused pointer is null.
const TSettingKey Keys[] = {
    {"Edit1", skText, "  Coming soon... We are on a mission from God", 0, &V::Edit1, nullptr},
    {"Banner", skInteger, nullptr, 100, nullptr, &V::Banner},
    {"Bounce", skInteger, nullptr, 8, nullptr, &V::Bounce},
    {"Clock", skText, "Show Clock", 0, &V::Clock, nullptr},
    {"Copyright", skNotice, CopyrightNotice, 0, nullptr, nullptr},
    {"FCol", skInteger, nullptr, clWhite, nullptr, &V::FCol},
    {"FSize", skSmallInt, nullptr, 10, nullptr, &V::FSize},
    {"FName", skText, "system", 0, &V::FName, nullptr},
};
}  // namespace


TSettingsValues LoadSettingsValues(const TIniFile& Ini)
{
    std::vector<std::string> keys;
    for (const TSettingKey& k : Keys)
        keys.push_back(k.Key);
    // One reading of the file for all the keys.
    const std::vector<std::optional<std::string>> stored = Ini.ReadStrings(SettingsSection, keys);
    TSettingsValues values;
    // The index ties keys, stored and Keys together, so keys must stay in table order.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const TSettingKey& k = Keys[i];
        switch (k.Kind) {
        case skText:
            values.*k.TextField = stored[i].value_or(k.Text);
            break;
        case skInteger:
            values.*k.IntField = IniTextToInteger(stored[i].value_or(""), k.Integer);
            break;
        case skSmallInt:
            // Only the low 16 bits survive: a stored 65546 loads as 10, and 40000 as -25536.
            values.*k.IntField = Int16(IniTextToInteger(stored[i].value_or(""), k.Integer));
            break;
        case skNotice:
            break;
        }
    }
    return values;
}

void SaveSettingsValues(TIniFile& Ini, const TSettingsValues& Values)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (const TSettingKey& k : Keys) {
        switch (k.Kind) {
        case skText:
            entries.emplace_back(k.Key, Values.*k.TextField);
            break;
        case skInteger:
            entries.emplace_back(k.Key, IntToStr(Values.*k.IntField));
            break;
        case skSmallInt:
            // Cut the same way as on loading, so 70000 is written as 4464, the number a later load
            // would give.
            entries.emplace_back(k.Key, IntToStr(Int16(Values.*k.IntField)));
            break;
        case skNotice:
            entries.emplace_back(k.Key, k.Text);
            break;
        }
    }
    // One replacement of the file: a save that fails or is cut short leaves the old file whole.
    Ini.WriteStrings(SettingsSection, entries);
}

int IdleDelayFromText(const std::optional<std::string>& Stored, std::string& Note)
{
    if (!Stored)
        return DefaultIdleDelay;
    // Read as every number of the file is; the least integer is no delay.
    constexpr std::int32_t unreadable = INT32_MIN;
    // The marker lies below MinIdleDelay, so unreadable text fails the same range check as 0 or
    // 14401.
    const std::int32_t seconds = IniTextToInteger(*Stored, unreadable);
    if (seconds >= MinIdleDelay && seconds <= MaxIdleDelay)
        return seconds;
    // Note is written only on this path; a missing or valid delay leaves the caller's text
    // untouched.
    Note = std::string(IdleDelayKey) + "=" + Utf8Left(*Stored, 40) + " in " + SettingsFileName +
           " is not a number of seconds from " + std::to_string(MinIdleDelay) + " to " + std::to_string(MaxIdleDelay) +
           "; waiting " + std::to_string(DefaultIdleDelay) + " seconds";
    return DefaultIdleDelay;
}

int LoadIdleDelay(const TIniFile& Ini, std::string& Note)
{
    // A named string, because the span needs an object to point at; one key asked for means one
    // answer to take.
    const std::string key = IdleDelayKey;
    return IdleDelayFromText(Ini.ReadStrings(SettingsSection, std::span(&key, 1)).front(), Note);
}
