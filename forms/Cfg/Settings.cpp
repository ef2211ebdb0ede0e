#include "Settings.h"

const char* const SettingsFileName = "NOXIDLE.INI";
const char* const SettingsSection = "Config";
const char* const CopyrightNotice = "Copyright (C) 1998 The Velmora developers";

namespace {
using V = TSettingsValues;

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

std::span<const TSettingKey> SettingsKeys() { return Keys; }

TSettingsValues DefaultSettings()
{
    TSettingsValues values;
    for (const TSettingKey& k : Keys) {
        if (k.TextField)
            values.*k.TextField = k.Text;
        if (k.IntField)
            values.*k.IntField = k.Integer;
    }
    return values;
}

TSettingsValues LoadSettingsValues(const TIniFile& Ini)
{
    TSettingsValues values;
    for (const TSettingKey& k : Keys) {
        switch (k.Kind) {
        case skText:
            values.*k.TextField = Ini.ReadString(SettingsSection, k.Key, k.Text);
            break;
        case skInteger:
            values.*k.IntField = Ini.ReadInteger(SettingsSection, k.Key, k.Integer);
            break;
        case skSmallInt:
            values.*k.IntField = Int16(Ini.ReadInteger(SettingsSection, k.Key, k.Integer));
            break;
        case skNotice:
            break;
        }
    }
    return values;
}

void SaveSettingsValues(TIniFile& Ini, const TSettingsValues& Values)
{
    for (const TSettingKey& k : Keys) {
        switch (k.Kind) {
        case skText:
            Ini.WriteString(SettingsSection, k.Key, Values.*k.TextField);
            break;
        case skInteger:
            Ini.WriteInteger(SettingsSection, k.Key, Values.*k.IntField);
            break;
        case skSmallInt:
            Ini.WriteInteger(SettingsSection, k.Key, Int16(Values.*k.IntField));
            break;
        case skNotice:
            Ini.WriteString(SettingsSection, k.Key, k.Text);
            break;
        }
    }
}
