#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "ConfigDir.h"
#include "Settings.h"

namespace fs = std::filesystem;

namespace {
using SettingsFile = ConfigDirTest;

const TSettingsValues Defaults{"  Coming soon... We are on a mission from God", 100, 8, "Show Clock", 16777215, 10,
                               "system"};

const char* const FreshFile = "[Config]\n"
                              "Edit1=  Coming soon... We are on a mission from God\n"
                              "Banner=100\n"
                              "Bounce=8\n"
                              "Clock=Show Clock\n"
                              "Copyright=Copyright (C) 1998 The Velmora developers\n"
                              "FCol=16777215\n"
                              "FSize=10\n"
                              "FName=system\n";

std::string RaisedBySave(TIniFile& ini, const TSettingsValues& values)
{
    try {
        SaveSettingsValues(ini, values);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}
}  // namespace

TEST_F(SettingsFile, NoFileGivesTheDefaults)
{
    const TIniFile ini(SettingsFileName);
    EXPECT_EQ(LoadSettingsValues(ini), Defaults);
    EXPECT_EQ(DefaultSettings(), Defaults);
    EXPECT_EQ(Defaults.Edit1.size(), 45u);
}

TEST_F(SettingsFile, StoredValuesLoadByTheirKind)
{
    using Expect = void (*)(TSettingsValues&);
    struct Case {
        const char* line;
        Expect expect;
    };
    const Case cases[] = {
        {"Banner=0x32", [](TSettingsValues& v) { v.Banner = 50; }},
        {"banner=-0x32", [](TSettingsValues&) {}},
        {"Banner=500", [](TSettingsValues& v) { v.Banner = 500; }},
        {"Bounce=0", [](TSettingsValues& v) { v.Bounce = 0; }},
        {"FSize=65546", [](TSettingsValues& v) { v.FSize = 10; }},
        {"FSize=65535", [](TSettingsValues& v) { v.FSize = -1; }},
        {"FSize=-12", [](TSettingsValues& v) { v.FSize = -12; }},
        {"FSize=big", [](TSettingsValues&) {}},
        {"FCol=-6", [](TSettingsValues& v) { v.FCol = clWindow; }},
        {"FCol=$FF", [](TSettingsValues& v) { v.FCol = clRed; }},
        {"Clock=show clock", [](TSettingsValues& v) { v.Clock = "show clock"; }},
        {"Edit1=", [](TSettingsValues& v) { v.Edit1 = ""; }},
        {"FNAME=  Arial  ", [](TSettingsValues& v) { v.FName = "  Arial  "; }},
        {"Copyright=edited by hand", [](TSettingsValues&) {}},
    };
    const TIniFile ini(SettingsFileName);
    for (const Case& c : cases) {
        WriteIni(std::string("[CONFIG]\r\n") + c.line + "\r\n");
        TSettingsValues expected = Defaults;
        c.expect(expected);
        EXPECT_EQ(LoadSettingsValues(ini), expected) << c.line;
    }
}

TEST_F(SettingsFile, FirstSaveWritesTheEightKeysInOrder)
{
    TIniFile ini(SettingsFileName);
    SaveSettingsValues(ini, Defaults);
    EXPECT_EQ(ReadIni(), FreshFile);
}

TEST_F(SettingsFile, SaveThenLoadGivesBackEveryValue)
{
    std::string message;
    for (int i = 0; i < 255; ++i)
        message += i % 2 ? "\xc3\xa4" : " ";
    const TSettingsValues values{message, 0, 31, "Hide Clock", clBtnFace, -12, "DejaVu Sans Mono"};
    TIniFile ini(SettingsFileName);
    SaveSettingsValues(ini, Defaults);
    SaveSettingsValues(ini, values);
    EXPECT_EQ(LoadSettingsValues(ini), values);
    const std::string once = ReadIni();
    SaveSettingsValues(ini, values);
    EXPECT_EQ(ReadIni(), once);
}

TEST_F(SettingsFile, SaveKeepsForeignContentByteForByte)
{
    WriteIni("; hand-made\r\n"
             "[Desktop]\r\n"
             "Wallpaper=tiles.bmp\r\n"
             "\r\n"
             "[CONFIG]\r\n"
             "banner=42\r\n"
             "Extra=unknown key\r\n"
             "Copyright=edited\r\n"
             "\r\n"
             "[After]\r\n"
             "x=1");
    TIniFile ini(SettingsFileName);
    TSettingsValues values = LoadSettingsValues(ini);
    EXPECT_EQ(values.Banner, 42);
    values.Bounce = 12;
    SaveSettingsValues(ini, values);
    EXPECT_EQ(ReadIni(), "; hand-made\r\n"
                         "[Desktop]\r\n"
                         "Wallpaper=tiles.bmp\r\n"
                         "\r\n"
                         "[CONFIG]\r\n"
                         "Banner=42\r\n"
                         "Extra=unknown key\r\n"
                         "Copyright=Copyright (C) 1998 The Velmora developers\r\n"
                         "Edit1=  Coming soon... We are on a mission from God\r\n"
                         "Bounce=12\r\n"
                         "Clock=Show Clock\r\n"
                         "FCol=16777215\r\n"
                         "FSize=10\r\n"
                         "FName=system\r\n"
                         "\r\n"
                         "[After]\r\n"
                         "x=1");
}

TEST_F(SettingsFile, MessagesCannotBreakTheFile)
{
    TIniFile ini(SettingsFileName);
    TSettingsValues values = Defaults;
    values.Edit1 = "hi\nBanner=1\r\n[Other]\nx=2";
    values.Banner = 77;
    SaveSettingsValues(ini, values);
    TSettingsValues loaded = LoadSettingsValues(ini);
    EXPECT_EQ(loaded.Edit1, "hiBanner=1[Other]x=2");
    EXPECT_EQ(loaded.Banner, 77);
    EXPECT_EQ(ini.ReadString("Other", "x", "absent"), "absent");

    values.Edit1 = std::string(300, 'm');
    SaveSettingsValues(ini, values);
    EXPECT_EQ(LoadSettingsValues(ini).Edit1, std::string(255, 'm'));
}

TEST_F(SettingsFile, FailedWriteRaisesAndKeepsTheEarlierKeys)
{
    TIniFile ini(SettingsFileName);

    // The disk fills up after the third key: the fourth write fails.
    const std::string firstThree = std::string(FreshFile).substr(0, std::string(FreshFile).find("Clock="));
    const int status = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{firstThree.size(), firstThree.size()};
        setrlimit(RLIMIT_FSIZE, &limit);
        return RaisedBySave(ini, Defaults) == "Unable to write to NOXIDLE.INI" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadIni(), firstThree);
    fs::remove(IniPath());

    fs::create_directories(IniPath());
    EXPECT_EQ(RaisedBySave(ini, Defaults), "Unable to write to NOXIDLE.INI");
    EXPECT_TRUE(fs::is_directory(IniPath()));
    fs::remove(IniPath());
}

TEST_F(SettingsFile, ReadOnlyDirectoryRaisesAndKeepsTheFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    TIniFile ini(SettingsFileName);
    WriteIni("[Config]\nBanner=5\n");
    fs::permissions(Config, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(RaisedBySave(ini, Defaults), "Unable to write to NOXIDLE.INI");
    fs::permissions(Config, fs::perms::owner_all);
    EXPECT_EQ(ReadIni(), "[Config]\nBanner=5\n");
}
