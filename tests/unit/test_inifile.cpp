#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <chrono>
#include <climits>

#include "ConfigDir.h"
#include "IniFiles.h"
#include "Profile.h"
#include "WinApi.h"

namespace fs = std::filesystem;

namespace {
const char* const Missing = "<default>";

// The message a failed write raises, or "" when nothing was raised.
template <typename F>
std::string RaisedBy(F f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

std::vector<std::string> Entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// From here on in this process, as on a file system without unnamed files
// (NFS), an open with O_TMPFILE fails with EOPNOTSUPP; and the system call
// Call, when one is given, fails with Error.
void FailCalls(long Call = -1, int Error = 0)
{
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),   // the flags' low half
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, __O_TMPFILE, 0, 3),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(Call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(Error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(99);
}

using IniRead = ConfigDirTest;
using IniWrite = ConfigDirTest;
}  // namespace

TEST_F(IniRead, FollowsTheFileRules)
{
    WriteIni("; a comment\r\n"
             "orphan=before any section\r\n"
             "[other]\n"
             "Banner=1\n"
             "  [ CONFIG ]  trailing words\r\n"
             "  banner = 42\r\n"
             "Edit1=  two blanks=and an equals sign \r\n"
             "Empty=\r\n"
             "BANNER=second\r\n"
             "novalue\r\n"
             "cr=inner\rcr\r\n"
             "lf=after a lone line end\n"
             "\r\n"
             "[Config]\n"
             "Late=only in the duplicate section\n"
             "[Last]\n"
             "End=no line break");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Config", "Banner", " 42"},
        {"config", "BANNER", " 42"},
        {"Config", "Edit1", "  two blanks=and an equals sign "},
        {"Config", "Empty", ""},
        {"Config", "cr", "inner"},
        {"Config", "lf", "after a lone line end"},
        {"Config", "novalue", Missing},
        {"Config", "Late", Missing},
        {"Config", "orphan", Missing},
        {"Config", "Config", Missing},
        {"OTHER", "banner", "1"},
        {"Last", "End", "no line break"},
        {"Absent", "Banner", Missing},
    };
    const TIniFile ini("NOXIDLE.INI");
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, Missing), c.expected) << c.section << "/" << c.key;
    EXPECT_EQ(ini.ReadInteger("Config", "Banner", 0), 42);
}

TEST_F(IniRead, MissingFileGivesDefaultsAndTouchesNothing)
{
    {
        TIniFile ini("NOXIDLE.INI");
        EXPECT_EQ(ini.ReadString("Config", "Edit1", "x"), "x");
        EXPECT_EQ(ini.ReadInteger("Config", "Banner", 100), 100);
    }
    EXPECT_FALSE(fs::exists(Config));
}

TEST_F(IniRead, IntegersFollowTheOldConversion)
{
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"0x32", 50},         {"0X32", 50},          {"$32", 50},          {"  50", 50},
        {"+50", 50},          {"50px", 100},         {"5 0", 100},         {"0x", 100},
        {"-0x32", 100},       {"", 100},             {"$", 100},           {"-", 100},
        {"50 ", 100},         {"0x0x1", 100},        {"- 5", 100},         {"-$10", -16},
        {"-2147483648", INT32_MIN},                  {"2147483647", INT32_MAX},
        {"2147483648", 100},  {"-2147483649", 100},  {"0xFFFFFFFF", -1},   {"$100000000", 100},
        {"000000000000042", 42},
    };
    const TIniFile ini("NOXIDLE.INI");
    for (const Case& c : cases) {
        WriteIni(std::string("[Config]\nBanner=") + c.text + "\n");
        EXPECT_EQ(ini.ReadInteger("Config", "Banner", 100), c.expected) << "\"" << c.text << "\"";
    }
}

TEST_F(IniRead, ValuesAreCutTo255CharactersNeverInsideOne)
{
    std::string e300, e255;
    for (int i = 0; i < 300; ++i)
        e300 += "\xc3\xa9";
    for (int i = 0; i < 255; ++i)
        e255 += "\xc3\xa9";
    const std::string a254(254, 'a');
    struct Case {
        std::string stored;
        std::string expected;
    };
    const Case cases[] = {
        {std::string(300, 'a'), std::string(255, 'a')},
        {std::string(255, 'a'), std::string(255, 'a')},
        {e300, e255},
        {a254 + "\xe2\x82\xac" + "xyz", a254 + "\xe2\x82\xac"},
        // Not UTF-8: one character a byte, in the old code page.
        {std::string(300, '\xff'), [] {
             std::string s;
             for (int i = 0; i < 255; ++i)
                 s += "\xc3\xbf";
             return s;
         }()},
    };
    const TIniFile ini("NOXIDLE.INI");
    for (const Case& c : cases) {
        WriteIni("[Config]\r\nEdit1=" + c.stored + "\r\n");
        EXPECT_EQ(ini.ReadString("Config", "Edit1", Missing), c.expected) << c.stored.size() << " bytes";
    }
}

TEST_F(IniRead, HostileContentGivesDefaultsOrTheFirstMatch)
{
    std::string binary;
    for (int round = 0; round < 64; ++round)
        for (int b = 0; b < 256; ++b)
            binary += static_cast<char>((b * 7 + round) & 0xFF);
    const std::string megaLine(1 << 20, 'x');
    const TIniFile ini("NOXIDLE.INI");

    WriteIni(binary);
    EXPECT_EQ(ini.ReadString("Config", "Banner", Missing), Missing);

    WriteIni(binary + "\n[Config]\nEdit1=a" + std::string(1, '\0') + "b\nBanner=7\n");
    EXPECT_EQ(ini.ReadString("Config", "Edit1", Missing), std::string("a\0b", 3));
    EXPECT_EQ(ini.ReadInteger("Config", "Banner", 100), 7);

    WriteIni(megaLine + "\n[Config]\nEdit1=" + megaLine + "\nBanner=" + megaLine + "\nBounce=9");
    EXPECT_EQ(ini.ReadString("Config", "Edit1", Missing), std::string(255, 'x'));
    EXPECT_EQ(ini.ReadInteger("Config", "Banner", 100), 100);
    EXPECT_EQ(ini.ReadInteger("Config", "Bounce", 8), 9);

    // In the file's place, something that is not a file.
    fs::remove(IniPath());
    ASSERT_EQ(mkfifo(IniPath().c_str(), 0600), 0);
    EXPECT_EQ(ini.ReadString("Config", "Banner", Missing), Missing);
}

TEST_F(IniRead, BareNameMeansTheUserConfigurationDirectory)
{
    const fs::path home = Root / "home";
    struct Case {
        const char* config;   // nullptr: unset
        fs::path expected;
    };
    const Case cases[] = {
        {Config.c_str(), Config / "NOXIDLE.INI"},
        {nullptr, home / ".config" / "NOXIDLE.INI"},
        {"", home / ".config" / "NOXIDLE.INI"},
        {"relative/dir", home / ".config" / "NOXIDLE.INI"},
    };
    setenv("HOME", home.c_str(), 1);
    for (const Case& c : cases) {
        if (c.config)
            setenv("XDG_CONFIG_HOME", c.config, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(ProfilePath("NOXIDLE.INI"), c.expected.string()) << (c.config ? c.config : "(unset)");
    }
    // The same bare name for writing and reading, the directory made on the way.
    TIniFile ini("NOXIDLE.INI");
    ini.WriteString("Config", "Clock", "Hide Clock");
    EXPECT_EQ(ReadBytes(home / ".config" / "NOXIDLE.INI"), "[Config]\nClock=Hide Clock\n");
    EXPECT_EQ(ini.ReadString("Config", "Clock", Missing), "Hide Clock");
    EXPECT_EQ(fs::status(home / ".config").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(IniRead, NoHomeDirectoryStillReads)
{
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    const std::string path = ProfilePath("NOXIDLE.INI");
    EXPECT_TRUE(path.empty() || path.ends_with("/.config/NOXIDLE.INI")) << path;
    const TIniFile ini("NOXIDLE.INI");
    EXPECT_EQ(ini.ReadString("Velmora test section that no file has", "Banner", Missing), Missing);
}

TEST_F(IniWrite, ChangesOnlyTheOneKey)
{
    struct Case {
        const char* name;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    const std::string crlf = "; keep me\r\n[Config]\r\nBanner=1\r\nX=keep\r\n\r\n[Other]\r\nBanner=2\r\n";
    const Case cases[] = {
        {"rewrite in place", crlf, "CONFIG", "Banner", "55",
         "; keep me\r\n[Config]\r\nBanner=55\r\nX=keep\r\n\r\n[Other]\r\nBanner=2\r\n"},
        {"append to its section", crlf, "Config", "New", "v",
         "; keep me\r\n[Config]\r\nBanner=1\r\nX=keep\r\nNew=v\r\n\r\n[Other]\r\nBanner=2\r\n"},
        {"new section at the end", "[A]\nx=1", "Config", "Banner", "5", "[A]\nx=1\n\n[Config]\nBanner=5\n"},
        {"new file", "", "Config", "Banner", "5", "[Config]\nBanner=5\n"},
        {"header as the last line", "[Config]", "Config", "Banner", "5", "[Config]\nBanner=5\n"},
        {"a carriage return ends the file", "[Config]\r\nA=1\r", "Config", "B", "2",
         "[Config]\r\nA=1\rB=2\r\n"},
        {"carriage returns only", "[Config]\rA=1\r[Next]\r", "Config", "B", "2", "[Config]\rA=1\rB=2\r[Next]\r"},
        {"a new section after CR lines", "[A]\rx=1", "Config", "B", "2", "[A]\rx=1\r\r[Config]\rB=2\r"},
        {"byte-order mark", "\xef\xbb\xbf[Config]\r\nA=1\r\n", "config", "A", "2", "\xef\xbb\xbf[Config]\r\nA=2\r\n"},
        {"only a byte-order mark", "\xef\xbb\xbf", "Config", "A", "2", "\xef\xbb\xbf[Config]\nA=2\n"},
        {"foreign bytes", std::string("\x01\xff\0junk\n[Config]\nBanner=1\n\xfe\xfd", 25), "Config", "Banner",
         "2", std::string("\x01\xff\0junk\n[Config]\nBanner=2\n\xfe\xfd", 25)},
        {"first of duplicate sections", "[Config]\nA=1\n[Config]\nB=1\n", "Config", "B", "2",
         "[Config]\nA=1\nB=2\n[Config]\nB=1\n"},
        {"first of duplicate keys", "[Config]\nB=1\nB=2\n", "Config", "b", "3", "[Config]\nb=3\nB=2\n"},
    };
    TIniFile ini("NOXIDLE.INI");
    for (const Case& c : cases) {
        fs::remove(IniPath());
        if (!c.before.empty())
            WriteIni(c.before);
        ini.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(ReadIni(), c.after) << c.name;
        EXPECT_EQ(ini.ReadString(c.section, c.key, Missing), c.value) << c.name;
    }
}

TEST_F(IniWrite, LineBreaksNeverAddLines)
{
    TIniFile ini("NOXIDLE.INI");
    ini.WriteString("Config", "Edit1", "hi\r\n[Evil]\nBanner=666\r");
    ini.WriteString("Config", "[Evil]", "x");
    ini.WriteString("Config", "Bou\nnce=", "9");
    ini.WriteString("Con\r\nfig]", "Clock", "c");
    EXPECT_EQ(ReadIni(), "[Config]\nEdit1=hi[Evil]Banner=666\nEvil]=x\nBounce=9\nClock=c\n");
    EXPECT_EQ(ini.ReadString("Evil", "Banner", Missing), Missing);
    EXPECT_EQ(ini.ReadString("Config", "Banner", Missing), Missing);
    EXPECT_EQ(ini.ReadString("Config", "Edit1", Missing), "hi[Evil]Banner=666");
    EXPECT_EQ(ini.ReadString("Config", "[Evil]", Missing), "x");
}

TEST_F(IniWrite, KeepsTheModeAndWritesThroughSymbolicLinks)
{
    TIniFile ini("NOXIDLE.INI");
    WriteIni("[Config]\nBanner=1\n");
    fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    ini.WriteInteger("Config", "Banner", 2);
    EXPECT_EQ(fs::status(IniPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);

    const fs::path target = Root / "elsewhere" / "real.ini";
    WriteBytes(target, "[Config]\nBanner=1\n");
    fs::remove(IniPath());
    fs::create_symlink(target, IniPath());
    ini.WriteInteger("Config", "Banner", 3);
    EXPECT_TRUE(fs::is_symlink(IniPath()));
    EXPECT_EQ(ReadBytes(target), "[Config]\nBanner=3\n");
    EXPECT_EQ(ini.ReadInteger("Config", "Banner", 0), 3);
}

TEST_F(IniWrite, WithoutUnnamedFilesTheNewFileIsNamedAndEveryStepIsChecked)
{
    TIniFile ini("NOXIDLE.INI");
    const std::string old = "[Config]\nBanner=1\n";
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    WriteIni(old);
    fs::permissions(IniPath(), mode);
    // Each call of the save failing: the old file stays, and so does nothing else.
    for (const long call : {SYS_pwrite64, SYS_fchmod, SYS_fdatasync, SYS_close, SYS_rename}) {
        const int status = InChild([&] {
            FailCalls(call, EIO);
            return RaisedBy([&] { ini.WriteInteger("Config", "Banner", 2); }) == "Unable to write to NOXIDLE.INI" ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << "system call " << call;
        EXPECT_EQ(ReadIni(), old) << "system call " << call;
        EXPECT_EQ(Entries(Config), std::vector<std::string>{"NOXIDLE.INI"}) << "system call " << call;
    }
    EXPECT_EQ(InChild([&] {
                  FailCalls();
                  ini.WriteInteger("Config", "Banner", 2);
                  return 0;
              }),
              0);
    EXPECT_EQ(ReadIni(), "[Config]\nBanner=2\n");
    EXPECT_EQ(fs::status(IniPath()).permissions() & fs::perms::all, mode);
    EXPECT_EQ(Entries(Config), std::vector<std::string>{"NOXIDLE.INI"});
}

TEST_F(IniWrite, UnderTheInstanceLockAReadOrASaveRemovesWhatAKilledSaveLeft)
{
    TIniFile ini("NOXIDLE.INI");
    WriteIni("[Config]\nBanner=1\n");
    WriteBytes(Root / "target", "x");
    // Only this user's files of the temporary names stand for killed saves.
    const std::vector<std::string> others = {"NOXIDLE.INI.Ab12", "NOXIDLE.INI.Ab12Cd3", "NOXIDLE.INI.Ab-2Cd",
                                             "OTHER.INI.Ab12Cd", "NOXIDLE.INI.Folder", "NOXIDLE.INI.Linked"};
    const auto leave = [&] {
        WriteBytes(Config / "NOXIDLE.INI.Ab12Cd", "[Config]\nBanner=9\n");
        for (const std::string& name : others)
            if (name.ends_with("Folder"))
                fs::create_directories(Config / name);
            else if (name.ends_with("Linked") && !fs::is_symlink(Config / name))
                fs::create_symlink(Root / "target", Config / name);
            else if (!name.ends_with("Linked"))
                WriteBytes(Config / name, "x");
        if (geteuid() == 0) {
            WriteBytes(Config / "NOXIDLE.INI.Theirs", "x");
            ASSERT_EQ(chown((Config / "NOXIDLE.INI.Theirs").c_str(), 65534, 65534), 0);
        }
    };
    std::vector<std::string> kept = others;
    kept.push_back("NOXIDLE.INI");
    if (geteuid() == 0)
        kept.push_back("NOXIDLE.INI.Theirs");
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> all = kept;
    all.push_back("NOXIDLE.INI.Ab12Cd");
    std::sort(all.begin(), all.end());

    setenv("XDG_RUNTIME_DIR", Root.c_str(), 1);
    for (const bool locked : {false, true})
        for (const bool save : {false, true}) {
            leave();
            ASSERT_EQ(InChild([&] {
                          if (locked && (PreviousInstanceRunning("velmora-unit") || InstanceLockPath().empty()))
                              return 1;
                          if (save)
                              ini.WriteInteger("Config", "Banner", 2);
                          else
                              ini.ReadInteger("Config", "Banner", 0);
                          return 0;
                      }),
                      0);
            EXPECT_EQ(Entries(Config), locked ? kept : all) << "locked " << locked << ", save " << save;
        }
    EXPECT_EQ(ReadBytes(Root / "target"), "x");
    unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(IniWrite, FailureRaisesAndLeavesTheFileAsItWas)
{
    TIniFile ini("NOXIDLE.INI");

    fs::create_directories(IniPath());
    WriteBytes(IniPath() / "inside", "x");
    // Standard error says where and why.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RaisedBy([&] { ini.WriteString("Config", "Banner", "1"); }), "Unable to write to NOXIDLE.INI");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(program_invocation_short_name) + ": cannot write to " + IniPath().string() + ": Is a directory\n");
    EXPECT_TRUE(fs::is_directory(IniPath()));
    EXPECT_EQ(ReadBytes(IniPath() / "inside"), "x");
    fs::remove_all(IniPath());

    // A full disk in the middle of writing the new file.
    const std::string old = "[Config]\nBanner=1\n" + std::string(200000, ';') + "\n";
    WriteIni(old);
    const int status = InChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        return RaisedBy([&] { ini.WriteString("Config", "Banner", "2"); }) == "Unable to write to NOXIDLE.INI" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadIni(), old);
    EXPECT_EQ(Entries(Config), std::vector<std::string>{"NOXIDLE.INI"});
}

TEST_F(IniWrite, PermissionsStopTheWriteAndKeepTheFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    TIniFile ini("NOXIDLE.INI");
    const std::string old = "[Config]\nBanner=1\n";
    WriteIni(old);
    fs::permissions(Config, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(RaisedBy([&] { ini.WriteString("Config", "Banner", "3"); }), "Unable to write to NOXIDLE.INI");
    fs::permissions(Config, fs::perms::owner_all);
    EXPECT_EQ(ReadIni(), old);
    // An unreadable file is never replaced: its content would be lost.
    fs::permissions(IniPath(), fs::perms::owner_write);
    EXPECT_EQ(RaisedBy([&] { ini.WriteString("Config", "Banner", "4"); }), "Unable to write to NOXIDLE.INI");
    fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadIni(), old);
}

TEST_F(IniWrite, InterruptedSaveLeavesTheOldOrTheNewFileWhole)
{
    const std::string foreign = "[Other]\n" + std::string(4 << 20, 'f') + "\n";
    const std::string one = foreign + "\n[Config]\nBanner=1\n";
    const std::string two = foreign + "\n[Config]\nBanner=2\n";
    WriteIni(one);
    const pid_t writer = fork();
    if (writer == 0) {
        TIniFile ini("NOXIDLE.INI");
        for (int i = 0;; ++i)
            ini.WriteInteger("Config", "Banner", 1 + i % 2);
    }
    int seenOne = 0, seenTwo = 0, torn = 0;
    // Both files are seen within a second or two; a machine under load, or
    // a sanitizer build, may take many times that.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((seenOne < 5 || seenTwo < 5) && std::chrono::steady_clock::now() < until) {
        const std::string now = ReadIni();
        seenOne += now == one;
        seenTwo += now == two;
        torn += now != one && now != two;
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_GE(seenOne + seenTwo, 10) << "the writer did not get going";
    const std::string last = ReadIni();
    EXPECT_TRUE(last == one || last == two);
    // A kill between the new file's naming and its move into place leaves
    // it under its temporary name, whole; nothing else is left.
    const std::vector<std::string> entries = Entries(Config);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), "NOXIDLE.INI");
    EXPECT_LE(entries.size(), 2u);
    if (entries.size() == 2) {
        EXPECT_EQ(entries[1].rfind("NOXIDLE.INI.", 0), 0u) << entries[1];
    }
}

TEST_F(IniWrite, FiftyMegabyteFileKeepsItsContent)
{
    std::string big;
    big.reserve(50u << 20);
    for (int i = 0; big.size() < (50u << 20); ++i)
        big += "[S" + std::to_string(i) + "]\nBanner=" + std::to_string(i) + "\n" + std::string(200, 'z') + "\n";
    const std::string before = big + "[Config]\r\nBanner=7\r\n";
    WriteIni(before);
    TIniFile ini("NOXIDLE.INI");
    EXPECT_EQ(ini.ReadInteger("Config", "Banner", 100), 7);
    ini.WriteInteger("Config", "Bounce", 9);
    EXPECT_TRUE(ReadIni() == before + "Bounce=9\n");
    EXPECT_EQ(ini.ReadInteger("Config", "Bounce", 8), 9);
}
