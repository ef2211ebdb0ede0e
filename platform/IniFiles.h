#pragma once
// The settings-file object: it only remembers a file name; every read and
// write goes to the file on its own, one key at a time.

#include <cstdint>
#include <string>

#include "Classes.h"

class TIniFile : public TObject {
public:
    explicit TIniFile(const std::string& FileName) : FFileName(FileName) {}

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    // The text read as a number ("0x" at the start counts as "$"), or Default.
    std::int32_t ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) const;
    // Both raise "Unable to write to <file name>" when the file cannot be written.
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value);

private:
    std::string FFileName;
};
