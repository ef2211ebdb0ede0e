#pragma once
// The settings-file object: it only remembers a file name; every read and
// write goes to the file on its own, with every key it asks for or sets.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Classes.h"

class TIniFile : public TObject {
public:
    explicit TIniFile(const std::string& FileName) : FFileName(FileName) {}

    const std::string& FileName() const { return FFileName; }

    // Several keys of one section in one reading of the file; nullopt for a
    // key that is missing.
    std::vector<std::optional<std::string>> ReadStrings(const std::string& Section,
                                                        std::span<const std::string> Idents) const;
    // Several keys (ident, value) in one replacement of the file. Raises
    // "Unable to write to <file name>" when the file cannot be written, and
    // then leaves it as it was; standard error says why.
    void WriteStrings(const std::string& Section, std::span<const std::pair<std::string, std::string>> Values);

private:
    std::string FFileName;
};

// An integer key's text read as a number ("0x" at the start counts as "$"),
// or Default.
std::int32_t IniTextToInteger(std::string Text, std::int32_t Default);
