/*
 * Checks how ModeOf picks a mode from a command line and how JoinArguments builds such a line from
 * argv.
 */
#include <gtest/gtest.h>

#include "Shell.h"

namespace {
struct ModeCase {
    const char* line;
    TMode mode;
};

// The first word must be exactly /s in either case, so "/SS" and "x /S" configure. Control
// characters such as \x01 separate words as blanks do.
const ModeCase modeCases[] = {
    {"", mdConfigure},          {"/c", mdConfigure},      {"/C", mdConfigure},     {"/p 1234", mdConfigure},
    {"-s", mdConfigure},        {"/s", mdSaver},          {"/S", mdSaver},         {"/S 1234", mdSaver},
    {"  /s", mdSaver},          {"\t/s", mdSaver},        {"/S:1234", mdConfigure}, {"/SS", mdConfigure},
    {"/S,", mdConfigure},       {"x /S", mdConfigure},    {"\x01/s\x1f", mdSaver}, {"/\xc5\x9b", mdConfigure},
    {"   ", mdConfigure},       {"/s\n1", mdSaver},
};
}  // namespace

TEST(ModeTest, FirstParameterDecides)
{
    for (const ModeCase& c : modeCases)
        EXPECT_EQ(ModeOf(c.line), c.mode) << "command line: \"" << c.line << "\"";
}

TEST(ModeTest, LongLinesSelectAModeWithoutCrashing)
{
    EXPECT_EQ(ModeOf("/s" + std::string(100000, ' ') + "x"), mdSaver);
    EXPECT_EQ(ModeOf(std::string(100000, 'S')), mdConfigure);
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    // After the control characters and the blank, the first word starts with "!", so it is not /s.
    EXPECT_EQ(ModeOf(binary), mdConfigure);
}

TEST(ModeTest, ArgumentsJoinWithSingleBlanks)
{
    char a0[] = "QZW", a1[] = "/S", a2[] = "1234";
    char* argv[] = {a0, a1, a2, nullptr};
    // The program name in argv[0] is left out.
    EXPECT_EQ(JoinArguments(3, argv), "/S 1234");
    EXPECT_EQ(JoinArguments(1, argv), "");
}
