/*
 * Checks how settings pass between a TSettingsValues and the ini file: what a load makes of the
 * stored text, and which bytes a save leaves behind. The tests mostly put raw bytes in place with
 * WriteIni, load them, change a value, save, and compare ReadIni with the exact text expected. A
 * save has to merge into the file that is there, so foreign sections, line ends and unchanged
 * lines are compared as well as the settings. The later tests make a save fail or die half way.
 * Those saves run in child processes, because file size limits, kills and a change of user would
 * otherwise hit the test program itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "ConfigDir.h"
#include "Settings.h"

namespace fs = std::filesystem;

namespace {
using SettingsFile = ConfigDirTest;

// The values are given by position, so their order must follow the fields of TSettingsValues. The
// two leading spaces belong to the message and have to survive a load and a save.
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

// Turns the outcome of a save into text: the exception's message, or an empty string when the save
// went through. A child process can then compare it and hand the result back as its exit status.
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
    // 45 counts the two leading spaces; a trimmed message would have 43.
    EXPECT_EQ(Defaults.Edit1.size(), 45u);
}

TEST_F(SettingsFile, StoredValuesLoadByTheirKind)
{
    using Expect = void (*)(TSettingsValues&);
    struct Case {
        const char* line;
        Expect expect;
    };
    // Each row changes only what its line should change, so an empty function means that the line
    // is ignored and the default stays. Numbers may be hexadecimal with 0x or $, but "-0x32" is no
    // number. FSize keeps the low 16 bits as a signed value: 65546 - 65536 gives 10, and 65535
    // gives -1. Banner and Bounce are not limited to a range on loading, so 500 and 0 come
    // through.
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
        // The section name in capitals and the CR LF ends make every row check two more things:
        // names match in any case, and no carriage return sticks to a value.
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
    // 128 spaces and 127 two-byte letters make 255 characters in 382 bytes, so a limit counted in
    // bytes would cut this message. It also begins and ends with a space, which trimming would
    // lose.
    for (int i = 0; i < 255; ++i)
        message += i % 2 ? "\xc3\xa4" : " ";
    const TSettingsValues values{message, 0, 31, "Hide Clock", clBtnFace, -12, "DejaVu Sans Mono"};
    TIniFile ini(SettingsFileName);
    // With the defaults saved first, the second save has to replace lines that exist rather than
    // write a fresh file.
    SaveSettingsValues(ini, Defaults);
    SaveSettingsValues(ini, values);
    EXPECT_EQ(LoadSettingsValues(ini), values);
    const std::string once = ReadIni();
    // Saving the same values again must not change a byte, or lines would pile up or move with
    // every save.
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
    // The holes stay holes: the new file takes no more of the disk than the old.
    struct stat st {};
    ASSERT_EQ(stat(IniPath().c_str(), &st), 0);
    EXPECT_LT(st.st_blocks * 512, 1 << 20);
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
    // Written as it is, this text would put a line "Banner=1" ahead of the real Banner line. As
    // the first of two equal keys counts, 1 would load instead of 77. The save drops the line
    // breaks, so everything stays on the Edit1 line and no section [Other] comes into being.
    values.Edit1 = "hi\nBanner=1\r\n[Other]\nx=2";
    values.Banner = 77;
    SaveSettingsValues(ini, values);
    TSettingsValues loaded = LoadSettingsValues(ini);
    EXPECT_EQ(loaded.Edit1, "hiBanner=1[Other]x=2");
    EXPECT_EQ(loaded.Banner, 77);
    EXPECT_EQ(ReadString(ini, "Other", "x", "absent"), "absent");

    values.Edit1 = std::string(300, 'm');
    SaveSettingsValues(ini, values);
    EXPECT_EQ(LoadSettingsValues(ini).Edit1, std::string(255, 'm'));
}

// Each line with the line end after it.
std::string Lines(std::string_view End, std::initializer_list<std::string_view> Items)
{
    std::string out;
    for (std::string_view item : Items) {
        out += item;
        out += End;
    }
    return out;
}

// The lines a save adds for default values, without line ends so that Lines can give them those of
// the file under test. Banner and Bounce are spelled out in the rows because their numbers vary.
const char* const E = "Edit1=  Coming soon... We are on a mission from God";
const char* const C = "Clock=Show Clock";
const char* const N = "Copyright=Copyright (C) 1998 The Velmora developers";
const char* const F = "FCol=16777215";
const char* const S = "FSize=10";
const char* const M = "FName=system";

TEST_F(SettingsFile, EveryKindOfFileLoadsAndSavesByteForByte)
{
    using Change = void (*)(TSettingsValues&);
    struct Case {
        const char* name;
        std::string before;
        Change loaded;     // what loads, as a change of the defaults
        Change edit;       // what the user changes before OK
        std::string after;
    };
    const Change none = [](TSettingsValues&) {};
    const Change bounce12 = [](TSettingsValues& v) { v.Bounce = 12; };
    const std::string bom = "\xef\xbb\xbf";
    // In these rows a new line takes the line end that the file's first line has. A value that did
    // not change keeps its old bytes, so in the Windows-1252 row only Edit1 turns to UTF-8, e9
    // becoming c3 a9. A header with a NUL in it does not match [Config]: its Banner=20 is not
    // loaded, and a new section follows after a blank line. The explicit lengths 20 and 21 keep
    // the literals from ending at that NUL.
    const Case cases[] = {
        {"a whole file of the old desktop's",
         "[Config]\r\nEdit1=Hi\r\nBanner=20\r\nBounce=9\r\nClock=Hide Clock\r\nCopyright=x\r\nFCol=255\r\nFSize=12\r\n"
         "FName=Arial\r\n",
         [](TSettingsValues& v) { v = {"Hi", 20, 9, "Hide Clock", 255, 12, "Arial"}; }, bounce12,
         Lines("\r\n", {"[Config]", "Edit1=Hi", "Banner=20", "Bounce=12", "Clock=Hide Clock", N, "FCol=255",
                        "FSize=12", "FName=Arial"})},
        {"carriage returns only", "[Config]\rBanner=20\rBounce=9\r",
         [](TSettingsValues& v) { v.Banner = 20, v.Bounce = 9; }, bounce12,
         Lines("\r", {"[Config]", "Banner=20", "Bounce=12", E, C, N, F, S, M})},
        {"mixed line ends: new lines as the first one ends", "[Other]\r\nx=1\n[Config]\rBanner=20\r\nBounce=9\n",
         [](TSettingsValues& v) { v.Banner = 20, v.Bounce = 9; }, bounce12,
         "[Other]\r\nx=1\n[Config]\rBanner=20\r\nBounce=12\n" + Lines("\r\n", {E, C, N, F, S, M})},
        {"byte-order mark", bom + "[Config]\nBanner=55\nEdit1=Hello\n",
         [](TSettingsValues& v) { v.Banner = 55, v.Edit1 = "Hello"; }, bounce12,
         bom + Lines("\n", {"[Config]", "Banner=55", "Edit1=Hello", "Bounce=12", C, N, F, S, M})},
        {"Windows-1252: kept unchanged, written in UTF-8 when changed",
         "[Config]\r\nEdit1=Caf\xe9 cr\xe8me\r\nClock=\x80 \x9f\r\nFName=Caf\xe9\r\n",
         [](TSettingsValues& v) { v.Edit1 = "Café crème", v.Clock = "€ Ÿ", v.FName = "Café"; },
         [](TSettingsValues& v) { v.Edit1 = "Café"; },
         "[Config]\r\nEdit1=Caf\xc3\xa9\r\nClock=\x80 \x9f\r\nFName=Caf\xe9\r\n" +
             Lines("\r\n", {"Banner=100", "Bounce=8", N, F, S})},
        // What loads is what the dialog holds, and a save writes what it holds.
        {"a stored message longer than 255 characters: saved as it loaded, cut",
         "[Config]\nEdit1=" + std::string(300, 'x') + "\n", [](TSettingsValues& v) { v.Edit1 = std::string(255, 'x'); },
         none, Lines("\n", {"[Config]", "Edit1=" + std::string(255, 'x'), "Banner=100", "Bounce=8", C, N, F, S, M})},
        {"a long Windows-1252 message: cut, and written in UTF-8",
         "[Config]\nEdit1=" + std::string(300, '\xe9') + "\n",
         [](TSettingsValues& v) {
             v.Edit1.clear();
             // The limit counts characters, not bytes: 300 bytes of e9 load as 255 letters, which
             // take 510 bytes in UTF-8.
             for (int i = 0; i < 255; ++i)
                 v.Edit1 += "é";
         },
         none, [] {
             // The lambda is called on the spot, since the table needs a finished string here.
             std::string e = "Edit1=";
             for (int i = 0; i < 255; ++i)
                 e += "é";
             return Lines("\n", {"[Config]", e, "Banner=100", "Bounce=8", C, N, F, S, M});
         }()},
        {"duplicates: the first section and the first key count",
         "[config]\nBanner=20\nbanner=30\n\n[CONFIG]\nBounce=9\n", [](TSettingsValues& v) { v.Banner = 20; },
         bounce12,
         "[config]\nBanner=20\nbanner=30\n" + Lines("\n", {E, "Bounce=12", C, N, F, S, M}) +
             "\n[CONFIG]\nBounce=9\n"},
        {"0 bytes", "", none, bounce12, Lines("\n", {"[Config]", E, "Banner=100", "Bounce=12", C, N, F, S, M})},
        {"only a byte-order mark", bom, none, bounce12,
         bom + Lines("\n", {"[Config]", E, "Banner=100", "Bounce=12", C, N, F, S, M})},
        {"only carriage returns", "\r\r\r", none, none,
         "\r\r\r" + Lines("\r", {"[Config]", E, "Banner=100", "Bounce=8", C, N, F, S, M})},
        {"a NUL in the section header", std::string("[Con\0fig]\nBanner=20\n", 20), none, none,
         std::string("[Con\0fig]\nBanner=20\n\n", 21) +
             Lines("\n", {"[Config]", E, "Banner=100", "Bounce=8", C, N, F, S, M})},
    };
    TIniFile ini(SettingsFileName);
    for (const Case& c : cases) {
        WriteIni(c.before);
        TSettingsValues expected = Defaults;
        c.loaded(expected);
        TSettingsValues values = LoadSettingsValues(ini);
        EXPECT_EQ(values, expected) << c.name;
        c.edit(values);
        SaveSettingsValues(ini, values);
        EXPECT_EQ(ReadIni(), c.after) << c.name;
        // Loading once more shows that the bytes compared above also mean the values that were
        // saved.
        EXPECT_EQ(LoadSettingsValues(ini), values) << c.name;
    }
}

TEST_F(SettingsFile, FailedSaveRaisesAndLeavesTheFileAsItWas)
{
    TIniFile ini(SettingsFileName);
    TSettingsValues changed = Defaults;
    changed.Banner = 55;
    changed.Clock = "Hide Clock";
    const std::string old = "[Other]\nx=1\n\n[Config]\nClock=Show Clock\n";

    // The disk fills up at any point of writing the new file: no file stays
    // no file, an old file stays whole, and no temporary file is left.
    for (const bool hadFile : {false, true}) {
        fs::remove_all(Config);
        if (hadFile)
            WriteIni(old);
        // The size of the new file, from a save that is let through.
        ASSERT_EQ(InChild([&] { return RaisedBySave(ini, changed).empty() ? 0 : 1; }), 0);
        // The length of a complete new file sets the limits below; the largest, size - 1, lets all
        // but the last byte through.
        const rlim_t size = fs::file_size(IniPath());
        fs::remove(IniPath());
        if (hadFile)
            WriteIni(old);
        for (const rlim_t room : {rlim_t{0}, rlim_t{1}, size / 3, size / 2, size - 1}) {
            // A limit and a signal setting hold for the whole process, and an ordinary user cannot
            // raise a lowered hard limit again. In a child they end with it.
            const int status = InChild([&] {
                // Going over the limit raises SIGXFSZ, which by default ends the process. With the
                // signal ignored the write fails with an error instead, and the save can report
                // it.
                signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{room, room};
                setrlimit(RLIMIT_FSIZE, &limit);
                return RaisedBySave(ini, changed) == "Unable to write to NOXIDLE.INI" ? 0 : 1;
            });
            EXPECT_EQ(status, 0) << room << " bytes of room";
            if (hadFile)
                EXPECT_EQ(ReadIni(), old) << room << " bytes of room";
            else
                EXPECT_FALSE(fs::exists(IniPath())) << room << " bytes of room";
            // Counting the folder's entries finds a leftover temporary file under any name.
            EXPECT_EQ(std::distance(fs::directory_iterator(Config), fs::directory_iterator()), hadFile ? 1 : 0);
        }
    }

    fs::remove(IniPath());
    // A folder standing in the file's place cannot be replaced by a file, so the save has to fail
    // whatever the permissions are.
    fs::create_directories(IniPath());
    EXPECT_EQ(RaisedBySave(ini, Defaults), "Unable to write to NOXIDLE.INI");
    EXPECT_TRUE(fs::is_directory(IniPath()));
    // This removes a folder only when it is empty, and throws otherwise.
    fs::remove(IniPath());

    // A dangling link in the file's place reads as no file; its target's
    // folder is missing, so the save fails and the link stays.
    fs::create_symlink(Root / "gone" / "target.ini", IniPath());
    EXPECT_EQ(LoadSettingsValues(ini), Defaults);
    const std::string raised = RaisedBySave(ini, changed);
    EXPECT_EQ(raised, "Unable to write to NOXIDLE.INI");
    // is_symlink looks at the link itself, while exists would follow it to the missing target and
    // answer false.
    EXPECT_TRUE(fs::is_symlink(IniPath()));
}

TEST_F(SettingsFile, KilledSaveLeavesTheOldOrTheNewFileWhole)
{
    // A save long enough for kills to land in each of its steps.
    const std::string foreign = "[Other]\n" + std::string(2 << 20, 'f') + "\n\n";
    TSettingsValues changed = Defaults;
    changed.Edit1 = "new message";
    changed.Banner = 55;
    TIniFile ini(SettingsFileName);
    const std::string old = foreign + Lines("\n", {"[Config]", "Edit1=old message", "FName=Arial"});
    WriteIni(old);
    SaveSettingsValues(ini, changed);
    // The result of an undisturbed save is the only content besides the old one that a killed save
    // may leave.
    const std::string fresh = ReadIni();

    long whole = 0;   // microseconds from the start of a save to its end
    // Runs one save in a child and returns what the file then holds. A negative delay lets the
    // save finish and stores its duration in whole; any other delay is the time after which the
    // child is killed.
    const auto round = [&](long delayUs) {
        WriteIni(old);
        const auto started = std::chrono::steady_clock::now();
        const pid_t saver = fork();
        if (saver == 0) {
            SaveSettingsValues(ini, changed);
            // _exit skips the exit handlers and the buffered output that the child copied from the
            // test program.
            _exit(0);
        }
        if (delayUs >= 0) {
            usleep(static_cast<useconds_t>(delayUs));
            // SIGKILL cannot be caught, so the save gets no chance to tidy up. A child that has
            // already ended keeps its process number until waitpid, so the signal cannot reach
            // another process.
            kill(saver, SIGKILL);
        }
        // Only after this wait is it certain that nothing writes to the file any more.
        waitpid(saver, nullptr, 0);
        if (delayUs < 0)
            whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started)
                        .count();
        // A killed save may leave its temporary file; the next round starts clean.
        for (const auto& e : fs::directory_iterator(Config))
            if (e.path() != IniPath())
                fs::remove(e.path());
        return ReadIni();
    };
    ASSERT_TRUE(round(-1) == fresh);

    // The seed is fixed, but the delays are spread over the duration measured in this run, so the
    // kills land at different points from run to run.
    std::mt19937 random(18);
    int seenOld = 0, seenNew = 0, torn = 0;
    for (int i = 0; i < 60; ++i) {
        const std::string now = round(std::uniform_int_distribution<long>(0, whole)(random));
        seenOld += now == old;
        seenNew += now == fresh;
        torn += now != old && now != fresh;
    }
    // Each round adds to exactly one of the three counts. The two checks after this one make sure
    // that kills fell on both sides of the moment the new file takes over; without them, zero torn
    // files would prove little.
    EXPECT_EQ(torn, 0);
    EXPECT_GT(seenOld, 0) << "no kill landed before the save ended";
    EXPECT_GT(seenNew, 0) << "no save ran to its end";
}

TEST_F(SettingsFile, HugeSparseFilesLoadAndKeepEveryByte)
{
    TIniFile ini(SettingsFileName);
    const std::string head = "[Config]\nBanner=20\nEdit1=big\n";
    const std::string tail = "\n[After]\nx=1\n";
    // 4 GB of holes: read in one pass, in bounded memory, without an exception.
    WriteIni(head);
    // Growing the file fills it with NULs that need no disk space where the file system supports
    // holes. The head ends in a line break, so the NULs form a line of their own and do not become
    // part of Edit1.
    fs::resize_file(IniPath(), 4ull << 30);
    TSettingsValues expected = Defaults;
    expected.Banner = 20;
    expected.Edit1 = "big";
    EXPECT_EQ(LoadSettingsValues(ini), expected);

    // A save streams the old bytes: every one of them is still there.
    const std::uintmax_t middle = 64u << 20;
    WriteIni(head);
    fs::resize_file(IniPath(), head.size() + middle);
    {
        // Append mode puts the tail behind the hole, and its first line break ends the line of
        // NULs. The block closes the stream, so the bytes are in the file before the load.
        std::ofstream out(IniPath(), std::ios::binary | std::ios::app);
        out << tail;
    }
    TSettingsValues values = LoadSettingsValues(ini);
    EXPECT_EQ(values, expected);
    values.Bounce = 12;
    SaveSettingsValues(ini, values);
    // The holes stay holes: the new file takes no more of the disk than the old.
    struct stat st {};
    ASSERT_EQ(stat(IniPath().c_str(), &st), 0);
    // st_blocks counts units of 512 bytes, so this allows less than 1 MiB on disk for a file of
    // more than 64 MiB.
    EXPECT_LT(st.st_blocks * 512, 1 << 20);
    // The NULs are one long line of the section: the new keys come after it.
    const std::string added = Lines("\n", {"Bounce=12", C, N, F, S, M});
    // The 1 is the line break that ends the NULs. It is the first byte of the tail, hence the
    // tail's size less one; in all, the file grows by exactly the added lines.
    ASSERT_EQ(fs::file_size(IniPath()), head.size() + middle + 1 + added.size() + tail.size() - 1);
    std::ifstream in(IniPath(), std::ios::binary);
    std::string got(head.size(), '\0');
    in.read(got.data(), static_cast<std::streamsize>(got.size()));
    EXPECT_EQ(got, head);
    std::vector<char> chunk(1 << 20);
    std::uintmax_t zeros = 0;
    // Reads on from where the head ended, 1 MiB at a time, so the 64 MiB are never in memory at
    // once. The count equals middle only if every byte of the stretch is still NUL.
    for (std::uintmax_t left = middle; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, chunk.size()));
        in.read(chunk.data(), static_cast<std::streamsize>(n));
        zeros += static_cast<std::uintmax_t>(std::count(chunk.begin(), chunk.begin() + static_cast<long>(n), '\0'));
        left -= n;
    }
    EXPECT_EQ(zeros, middle);
    got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "\n" + added + "[After]\nx=1\n");
}

TEST_F(SettingsFile, ReadOnlyDirectoryRaisesAndKeepsTheFile)
{
    WriteIni("[Config]\nBanner=5\n");
    if (!UseAnOrdinaryUser())
        GTEST_SKIP() << "permissions do not stop root, and no other user could be made";
    // Without write permission on the folder, no file can be created, renamed or removed in it.
    fs::permissions(Config, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(InChildAsOrdinaryUser([] {
                  TIniFile ini(SettingsFileName);
                  return RaisedBySave(ini, Defaults) == "Unable to write to NOXIDLE.INI" ? 0 : 1;
              }),
              0);
    // Write access comes back before the test ends, as an ordinary user could not delete the
    // folder's content without it.
    fs::permissions(Config, fs::perms::owner_all);
    EXPECT_EQ(ReadIni(), "[Config]\nBanner=5\n");
}
