// Any bytes as file content, section, key and value: reading and writing
// never crash, a write is read back as written (line breaks removed, read as
// any stored value is), writing it again changes nothing, and nothing
// outside the one key's line changes.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>

#include "Profile.h"
#include "ProfileText.h"
#include "TextUtil.h"

namespace {
void Require(bool Condition, const char* What)
{
    if (!Condition) {
        std::fprintf(stderr, "profile_fuzz: %s\n", What);
        std::abort();
    }
}

// The bytes of Before that After no longer has, between their common start and end.
std::string_view Replaced(std::string_view Before, std::string_view After)
{
    size_t head = 0;
    while (head < Before.size() && head < After.size() && Before[head] == After[head])
        ++head;
    size_t tail = 0;
    while (tail < Before.size() - head && tail < After.size() - head &&
           Before[Before.size() - 1 - tail] == After[After.size() - 1 - tail])
        ++tail;
    return Before.substr(head, Before.size() - head - tail);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzedDataProvider in(Data, Size);
    const std::string section = in.ConsumeRandomLengthString(64);
    const std::string key = in.ConsumeRandomLengthString(64);
    const std::string value = in.ConsumeRandomLengthString(1200);
    const std::string otherSection = in.ConsumeRandomLengthString(16);
    const std::string otherKey = in.ConsumeRandomLengthString(16);
    const std::string content = in.ConsumeRemainingBytesAsString();

    const auto before = ProfileRead(content, section, key);
    const auto otherBefore = ProfileRead(content, otherSection, otherKey);
    const std::string written = ProfileWrite(content, section, key, value);

    const auto back = ProfileRead(written, section, key);
    Require(back.has_value(), "the written key is not found");
    Require(*back == ProfileValueText(WithoutLineBreaks(value)), "the written key reads back otherwise");
    Require(ProfileWrite(written, section, key, value) == written, "writing the same value again changes the file");

    const auto otherAfter = ProfileRead(written, otherSection, otherKey);
    Require(otherAfter == otherBefore || otherAfter == back, "another key changed its value");

    const std::string_view lost = Replaced(content, written);
    Require(lost.find_first_of("\r\n") == std::string_view::npos, "a write changed more than one line");
    Require(before.has_value() || lost.empty(), "a new key replaced existing bytes");
    return 0;
}
