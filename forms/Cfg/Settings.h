#pragma once
// The settings kept in NOXIDLE.INI, section Config: one table of keys, their
// kinds and defaults, which both loading and saving read.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "IniFiles.h"
#include "Types.h"

extern const char* const SettingsFileName;
extern const char* const SettingsSection;
extern const char* const CopyrightNotice;

// The values as the dialog's controls hold them.
struct TSettingsValues {
    std::string Edit1;          // the banner message
    std::int32_t Banner = 0;    // banner speed, as stored (the spin edit clamps it)
    std::int32_t Bounce = 0;    // bounce step, as stored
    std::string Clock;          // the clock choice
    TColor FCol = 0;            // the message font's colour, size and face
    std::int32_t FSize = 0;
    std::string FName;
    friend bool operator==(const TSettingsValues&, const TSettingsValues&) = default;
};

enum TSettingKind {
    skText,
    skInteger,
    skSmallInt,   // an integer of which only the low 16 bits count, as a signed number
    skNotice,     // written with a fixed text on every save, never read
};

struct TSettingKey {
    const char* Key;
    TSettingKind Kind;
    const char* Text;                       // default of a text key; the notice's fixed text
    std::int32_t Integer;                   // default of an integer key
    std::string TSettingsValues::*TextField;
    std::int32_t TSettingsValues::*IntField;
};

// Reads every key of the table in one reading of the file; a missing or
// unusable one gives its default.
TSettingsValues LoadSettingsValues(const TIniFile& Ini);
// Writes every key in table order, in one replacement of the file; when that
// fails it raises "Unable to write to <file>" and the file stays as it was.
void SaveSettingsValues(TIniFile& Ini, const TSettingsValues& Values);

// The idle watch's delay in seconds, under a key of its own that the dialog
// neither shows nor writes.
extern const char* const IdleDelayKey;
constexpr int DefaultIdleDelay = 600;
constexpr int MinIdleDelay = 1;
constexpr int MaxIdleDelay = 14400;   // four hours
// The delay that a stored text means: the default when it is missing, and
// also when it is not a whole number of seconds in range, Note then saying
// so on one line.
int IdleDelayFromText(const std::optional<std::string>& Stored, std::string& Note);
int LoadIdleDelay(const TIniFile& Ini, std::string& Note);
