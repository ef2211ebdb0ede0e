/*
 * Exercises the INI reader and writer and the single-instance lock against real files, comparing
 * file bytes, folder listings, permissions and error text with exact expectations. The fixture's
 * folder is the shared state: a case writes a file, calls the code through a TIniFile or a lock
 * name, then looks at what is on disk. Cases that need failing system calls, another user or a
 * process stopped halfway do that part in a child process, because those changes last as long as
 * the process. Parents and children that must act in a fixed order signal each other through
 * pipes.
 */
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
#include <sys/wait.h>

#include <chrono>
#include <climits>

#include "ConfigDir.h"
#include "IniFiles.h"
#include "Profile.h"
#include "TestAccess.h"
#include "WinApi.h"

namespace fs = std::filesystem;

namespace {
// The default handed to reads, chosen as text that no file here holds: getting it back means the
// key was not found, which an empty result could not tell apart from a key stored with an empty
// value.
const char* const Missing = "<default>";

// The message a failed write raises, or "" when nothing was raised.
template <typename F>
std::string RaisedBy(F f)
{
    // Only Exception is caught; anything else thrown passes through to the caller.
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "";
}

// Names are sorted because directory iteration has no fixed order; callers can then compare the
// whole folder with a list in byte order, so one stray file fails the comparison.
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
    // Jump counts are relative to the next instruction. A call other than openat skips three,
    // landing on the test for Call with the call number still loaded. An openat loads its flags
    // instead: with the unnamed-file bit it gets EOPNOTSUPP, without it jumps to the final allow.
    // The default Call of -1 becomes 0xFFFFFFFF, which matches no system call.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),   // the flags' low half
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, 020000000, 0, 3),   // the unnamed-file bit alone, not O_DIRECTORY
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(Call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(Error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    // Without the no-new-privileges flag the kernel refuses a filter from an unprivileged process.
    // A filter cannot be taken off again, so this belongs in a child. Status 99 keeps a failed
    // set-up apart from the 0 and 1 that the children use for their own results.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(99);
}

// A signal handler receives only the signal number, so the descriptor it writes to has to reach it
// through a global.
int stopNotify = -1;

// Runs in place of the trapped call, which the kernel has not carried out. It must not return, or
// the program would go on as if the call had come back; it uses only calls allowed inside a signal
// handler.
void OnStoppedCall(int)
{
    (void)!write(stopNotify, "s", 1);
    // pause ends whenever some other handled signal arrives, hence the loop.
    for (;;)
        pause();
}

// From here on in this process, the system call Call does not return: the
// process says so on Notify and waits there until it is killed.
void StopAtCall(long Call, int Notify)
{
    // The descriptor and the handler have to be in place before the filter: a trapped call raises
    // SIGSYS, whose default action ends the process, and a handler without a descriptor would tell
    // nobody.
    stopNotify = Notify;
    signal(SIGSYS, OnStoppedCall);
    // The one chosen call number leads to the trap, everything else is allowed.
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(Call), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    // This adds to a filter already installed by FailCalls rather than replacing it. The kernel
    // runs both and takes the stricter answer, so unnamed files go on failing while the chosen
    // call traps.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(99);
}

// A save of File's in another process, stopped at its rename with its new
// file named and whole: a save in flight, until the process is killed.
struct TStoppedSave {
    // Stays -1, with TempName empty, when no pipe could be made. Callers have to check TempName
    // before passing Pid to Kill, since kill with -1 signals every process the caller may reach.
    pid_t Pid = -1;
    std::string TempName;   // the new file's name beside the target
};

// Forks a child that saves Banner=2 and is trapped as it asks for the rename, so the target still
// has its old content. With UnnamedFiles false the child's O_TMPFILE opens fail first, which sends
// the save down its other path. TempName comes back empty when the child never got to the rename.
// The child is left running or unreaped, and the caller ends it with Kill.
TStoppedSave StopASave(const std::string& File, const fs::path& TargetDir, bool UnnamedFiles)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    TStoppedSave save;
    save.Pid = fork();
    if (save.Pid == 0) {
        close(fds[0]);
        if (!UnnamedFiles)
            FailCalls();
        StopAtCall(SYS_renameat, fds[1]);
        TIniFile ini(File);
        WriteInteger(ini, "Config", "Banner", 2);
        _exit(0);
    }
    // The parent has to drop its own copy of the write end: if the child exits without reaching
    // the rename, read then sees the end of the pipe and returns 0 instead of waiting for ever.
    close(fds[1]);
    char c = 0;
    const bool stopped = read(fds[0], &c, 1) == 1;
    close(fds[0]);
    // The folder is searched only after the child's signal, because by then the new file has its
    // name. Should several names match, the last one listed wins, so the folder ought to hold no
    // older leftovers.
    if (stopped)
        for (const auto& e : fs::directory_iterator(TargetDir))
            if (e.path().filename().string().find(".velmora-save-") != std::string::npos)
                save.TempName = e.path().filename().string();
    return save;
}

// SIGKILL cannot be caught, so the process gets no chance to tidy up after itself. Waiting for it
// ensures that it is gone, with its descriptors closed, before the caller looks at what it left.
void Kill(pid_t Pid)
{
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
}

using IniRead = ConfigDirTest;
using IniWrite = ConfigDirTest;
}  // namespace

TEST_F(IniRead, FollowsTheFileRules)
{
    // Each line sets up one rule: text before the first header, a header with inner blanks, other
    // case and trailing words, blanks around a key, a repeated key, a line without an equals sign,
    // a lone carriage return inside a line, a second section of the same name, and a last line
    // without a break.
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
    // Blanks before the equals sign are dropped while those after it stay, so "  banner = 42"
    // reads as " 42". The first match wins for keys and for sections: BANNER=second is passed
    // over, and Late, present only in the second [Config], is not found. The lone carriage return
    // ends its line, which leaves "inner".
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
        EXPECT_EQ(ReadString(ini, c.section, c.key, Missing), c.expected) << c.section << "/" << c.key;
    // The stored text is " 42" with its blank; the integer conversion skips leading blanks.
    EXPECT_EQ(ReadInteger(ini, "Config", "Banner", 0), 42);
}

TEST_F(IniRead, MissingFileGivesDefaultsAndTouchesNothing)
{
    {
        // The inner block ends the object's life before the check below, so its destructor is held
        // to the same rule: not even the folder may appear.
        TIniFile ini("NOXIDLE.INI");
        EXPECT_EQ(ReadString(ini, "Config", "Edit1", "x"), "x");
        EXPECT_EQ(ReadInteger(ini, "Config", "Banner", 100), 100);
    }
    EXPECT_FALSE(fs::exists(Config));
}

TEST_F(IniRead, IntegersFollowTheOldConversion)
{
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // Hexadecimal takes any 32-bit pattern, so 0xFFFFFFFF is -1, while $100000000 needs 33 bits
    // and gives the default. Decimal has to fit a signed 32-bit number: 2147483647 passes and
    // 2147483648 does not. A minus sign works before $ but not before 0x, and leading blanks are
    // accepted where trailing ones are not. No valid case comes to 100, so a 100 can only be the
    // default.
    const Case cases[] = {
        {"0x32", 50},         {"0X32", 50},          {"$32", 50},          {"  50", 50},
        {"+50", 50},          {"50px", 100},         {"5 0", 100},         {"0x", 100},
        {"-0x32", 100},       {"", 100},             {"$", 100},           {"-", 100},
        {"50 ", 100},         {"0x0x1", 100},        {"- 5", 100},         {"-$10", -16},
        {"-2147483648", INT32_MIN},                  {"2147483647", INT32_MAX},
        {"2147483648", 100},  {"-2147483649", 100},  {"0xFFFFFFFF", -1},   {"$100000000", 100},
        {"000000000000042", 42},
    };
    // Made once, before any file of the loop is written; each read therefore has to pick up the
    // content as it is at that moment.
    const TIniFile ini("NOXIDLE.INI");
    for (const Case& c : cases) {
        WriteIni(std::string("[Config]\nBanner=") + c.text + "\n");
        EXPECT_EQ(ReadInteger(ini, "Config", "Banner", 100), c.expected) << "\"" << c.text << "\"";
    }
}

TEST_F(IniRead, ValuesAreCutTo255CharactersNeverInsideOne)
{
    // This character takes two bytes in UTF-8, so 300 of them are 600 bytes and the expected
    // result is 510. A cut at byte 255 would leave half a character at the end.
    std::string e300, e255;
    for (int i = 0; i < 300; ++i)
        e300 += "\xc3\xa9";
    for (int i = 0; i < 255; ++i)
        e255 += "\xc3\xa9";
    // Puts the three-byte character that follows exactly at place 255: it has to survive whole,
    // 257 bytes in all, and the "xyz" after it has to go.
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
        // Not UTF-8: one character a byte, in the old desktop's code page.
        {std::string(300, '\xff'), [] {
             // Each stored 0xFF byte counts as one character and comes back as its two-byte UTF-8
             // form, so 300 bytes in the file give 255 characters, or 510 bytes.
             std::string s;
             for (int i = 0; i < 255; ++i)
                 s += "\xc3\xbf";
             return s;
         }()},
    };
    const TIniFile ini("NOXIDLE.INI");
    for (const Case& c : cases) {
        WriteIni("[Config]\r\nEdit1=" + c.stored + "\r\n");
        EXPECT_EQ(ReadString(ini, "Config", "Edit1", Missing), c.expected) << c.stored.size() << " bytes";
    }
}

TEST_F(IniRead, HostileContentGivesDefaultsOrTheFirstMatch)
{
    // Multiplying by 7, an odd number, makes each round pass through all 256 byte values once.
    // Neighbouring bytes differ by 7, or by 8 between rounds, so neither Config nor Banner can
    // turn up by chance, although brackets, line breaks and zero bytes do.
    std::string binary;
    for (int round = 0; round < 64; ++round)
        for (int b = 0; b < 256; ++b)
            binary += static_cast<char>((b * 7 + round) & 0xFF);
    const std::string megaLine(1 << 20, 'x');
    const TIniFile ini("NOXIDLE.INI");

    WriteIni(binary);
    EXPECT_EQ(ReadString(ini, "Config", "Banner", Missing), Missing);

    // The line break before the header ends whatever line the binary part left open. A zero byte
    // is kept as part of the value, and the expected string is given its length because a plain
    // literal would stop at that byte.
    WriteIni(binary + "\n[Config]\nEdit1=a" + std::string(1, '\0') + "b\nBanner=7\n");
    EXPECT_EQ(ReadString(ini, "Config", "Edit1", Missing), std::string("a\0b", 3));
    EXPECT_EQ(ReadInteger(ini, "Config", "Banner", 100), 7);

    // Lines of one mebibyte stand before, inside and after the wanted section. The long text is
    // cut to 255 characters, the long Banner is no number and gives 100, and Bounce is still found
    // behind them.
    WriteIni(megaLine + "\n[Config]\nEdit1=" + megaLine + "\nBanner=" + megaLine + "\nBounce=9");
    EXPECT_EQ(ReadString(ini, "Config", "Edit1", Missing), std::string(255, 'x'));
    EXPECT_EQ(ReadInteger(ini, "Config", "Banner", 100), 100);
    EXPECT_EQ(ReadInteger(ini, "Config", "Bounce", 8), 9);

    // In the file's place, something that is not a file.
    fs::remove(IniPath());
    // An ordinary open of a FIFO for reading waits until somebody writes, and nobody does here:
    // the read has to come back with the default instead of hanging.
    ASSERT_EQ(mkfifo(IniPath().c_str(), 0600), 0);
    EXPECT_EQ(ReadString(ini, "Config", "Banner", Missing), Missing);
}

TEST_F(IniRead, BareNameMeansTheUserConfigurationDirectory)
{
    const fs::path home = Root / "home";
    struct Case {
        const char* config;   // nullptr: unset
        fs::path expected;
    };
    // Only an absolute XDG_CONFIG_HOME counts. An empty or relative one is treated like an unset
    // one, and the path falls back to .config under HOME.
    const Case cases[] = {
        {Config.c_str(), Config / "NOXIDLE.INI"},
        {nullptr, home / ".config" / "NOXIDLE.INI"},
        {"", home / ".config" / "NOXIDLE.INI"},
        {"relative/dir", home / ".config" / "NOXIDLE.INI"},
    };
    // HOME points into the test's own folder, so that the fallback cases stay away from the
    // settings of whoever runs the tests.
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
    // The environment is still that of the last case, a relative XDG_CONFIG_HOME, so this goes to
    // .config under HOME.
    WriteString(ini, "Config", "Clock", "Hide Clock");
    EXPECT_EQ(ReadBytes(home / ".config" / "NOXIDLE.INI"), "[Config]\nClock=Hide Clock\n");
    EXPECT_EQ(ReadString(ini, "Config", "Clock", Missing), "Hide Clock");
    // The folder made by the save is open to its owner alone, mode 0700.
    EXPECT_EQ(fs::status(home / ".config").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(IniRead, NoHomeDirectoryStillReads)
{
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    const std::string path = ProfilePath("NOXIDLE.INI");
    // Two outcomes are accepted, since without HOME a home directory may or may not be found by
    // other means.
    EXPECT_TRUE(path.empty() || path.ends_with("/.config/NOXIDLE.INI")) << path;
    const TIniFile ini("NOXIDLE.INI");
    // The path may lead to a real settings file outside the test's folder, so the section asked
    // for is one that such a file will not have.
    EXPECT_EQ(ReadString(ini, "Velmora test section that no file has", "Banner", Missing), Missing);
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
    // A new key goes after the last line of its section, ahead of the blank line that parts it
    // from the next one. A new section first completes an unfinished last line, then adds a blank
    // line, except where the file holds nothing but a byte-order mark. Added lines use the file's
    // own kind of line break. A rewritten line takes the key's spelling from the call, so B=1
    // becomes b=3, while an existing header keeps its own.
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
        // Nothing may carry over from the case before; an empty "before" then means that there is
        // no file at all, rather than an empty one.
        fs::remove(IniPath());
        if (!c.before.empty())
            WriteIni(c.before);
        WriteString(ini, c.section, c.key, c.value);
        EXPECT_EQ(ReadIni(), c.after) << c.name;
        EXPECT_EQ(ReadString(ini, c.section, c.key, Missing), c.value) << c.name;
    }
}

TEST_F(IniWrite, LineBreaksNeverAddLines)
{
    TIniFile ini("NOXIDLE.INI");
    // Line breaks are taken out of values, keys and section names. A leading bracket is also
    // dropped from a key, which would otherwise read as a header, and so is an equals sign, which
    // would end the key early. "Con\r\nfig]" comes down to Config, so Clock joins the existing
    // section.
    WriteString(ini, "Config", "Edit1", "hi\r\n[Evil]\nBanner=666\r");
    WriteString(ini, "Config", "[Evil]", "x");
    WriteString(ini, "Config", "Bou\nnce=", "9");
    WriteString(ini, "Con\r\nfig]", "Clock", "c");
    EXPECT_EQ(ReadIni(), "[Config]\nEdit1=hi[Evil]Banner=666\nEvil]=x\nBounce=9\nClock=c\n");
    EXPECT_EQ(ReadString(ini, "Evil", "Banner", Missing), Missing);
    EXPECT_EQ(ReadString(ini, "Config", "Banner", Missing), Missing);
    EXPECT_EQ(ReadString(ini, "Config", "Edit1", Missing), "hi[Evil]Banner=666");
    // The name is reduced in the same way for reading as for writing, so the caller finds the
    // value under the key it used, although the file says "Evil]".
    EXPECT_EQ(ReadString(ini, "Config", "[Evil]", Missing), "x");
}

TEST_F(IniWrite, KeepsTheModeAndWritesThroughSymbolicLinks)
{
    TIniFile ini("NOXIDLE.INI");
    WriteIni("[Config]\nBanner=1\n");
    // Mode 0604 is not what a usual umask would give a new file, so finding it afterwards shows
    // that it was carried over.
    fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    WriteInteger(ini, "Config", "Banner", 2);
    EXPECT_EQ(fs::status(IniPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);

    const fs::path target = Root / "elsewhere" / "real.ini";
    WriteBytes(target, "[Config]\nBanner=1\n");
    fs::remove(IniPath());
    fs::create_symlink(target, IniPath());
    // The new content has to land on the link's target. A rename onto the link itself would turn
    // it into a plain file and leave the real one with its old content.
    WriteInteger(ini, "Config", "Banner", 3);
    EXPECT_TRUE(fs::is_symlink(IniPath()));
    EXPECT_EQ(ReadBytes(target), "[Config]\nBanner=3\n");
    EXPECT_EQ(ReadInteger(ini, "Config", "Banner", 0), 3);
}

TEST_F(IniWrite, WithoutUnnamedFilesTheNewFileIsNamedAndEveryStepIsChecked)
{
    TIniFile ini("NOXIDLE.INI");
    const std::string old = "[Config]\nBanner=1\n";
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    WriteIni(old);
    fs::permissions(IniPath(), mode);
    // The user's look-alikes beside it, one in the save's own form from
    // another machine: a failed save takes back only its own new file.
    const std::vector<std::string> neighbours = {
        "NOXIDLE.INI", "NOXIDLE.INI.backup", "NOXIDLE.INI.velmora-save-0123456789abcdef-fedcba9876543210-Other001"};
    // Index 0 is the settings file, already written. The list is in sorted order because it is
    // compared directly with what Entries returns.
    for (std::size_t i = 1; i < neighbours.size(); ++i)
        WriteBytes(Config / neighbours[i], old);
    // Each call of the save failing: the old file stays, and so does nothing else.
    for (const long call : {SYS_pwrite64, SYS_fchmod, SYS_fdatasync, SYS_close, SYS_renameat}) {
        // The child reports 0 only when the save failed with the expected message. The calls
        // listed above have to be ones that the save really makes: for any other, the filter would
        // hit nothing, the save would succeed and the child would report 1.
        const int status = InChild([&] {
            FailCalls(call, EIO);
            return RaisedBy([&] { WriteInteger(ini, "Config", "Banner", 2); }) == "Unable to write to NOXIDLE.INI" ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << "system call " << call;
        EXPECT_EQ(ReadIni(), old) << "system call " << call;
        EXPECT_EQ(Entries(Config), neighbours) << "system call " << call;
        for (std::size_t i = 1; i < neighbours.size(); ++i)
            EXPECT_EQ(ReadBytes(Config / neighbours[i]), old) << neighbours[i];
    }
    for (std::size_t i = 1; i < neighbours.size(); ++i)
        fs::remove(Config / neighbours[i]);
    // With no call given, unnamed files are all that fails. That alone must not stop the save: it
    // takes the named route, keeps the mode and leaves no extra file.
    EXPECT_EQ(InChild([&] {
                  FailCalls();
                  WriteInteger(ini, "Config", "Banner", 2);
                  return 0;
              }),
              0);
    EXPECT_EQ(ReadIni(), "[Config]\nBanner=2\n");
    EXPECT_EQ(fs::status(IniPath()).permissions() & fs::perms::all, mode);
    EXPECT_EQ(Entries(Config), std::vector<std::string>{"NOXIDLE.INI"});
}

TEST_F(IniWrite, CleanUpRemovesOnlyWhatThisProgramLeftAndNoSaveOwns)
{
    TIniFile ini("NOXIDLE.INI");
    const fs::path dotfiles = Root / "dotfiles";
    const fs::path precious = Root / "precious";
    WriteBytes(precious, "x");
    const auto other = MakeUser();
    // Round 1 in the configuration folder, with and without unnamed files;
    // round 2 through the user's own link into ~/dotfiles.
    for (const int round : {0, 1, 2}) {
        // Rounds 0 and 1 work in the configuration folder itself, round 1 being the one without
        // unnamed files; in round 2 the leftovers lie beside the link's target, not beside the
        // link.
        const fs::path dir = round == 2 ? dotfiles : Config;
        fs::remove_all(Config);
        fs::remove_all(dotfiles);
        WriteBytes(dir / "NOXIDLE.INI", "[Config]\nBanner=1\n");
        if (round == 2) {
            fs::create_directories(Config);
            fs::create_symlink(dotfiles / "NOXIDLE.INI", IniPath());
        }
        const TStoppedSave living = StopASave("NOXIDLE.INI", dir, round != 1);
        // Stops the test before Kill could be given a process number of -1, and before the name is
        // cut up below.
        ASSERT_FALSE(living.TempName.empty()) << "round " << round;
        const std::string mark = "NOXIDLE.INI.velmora-save-";
        // The stopped save's real name supplies the parts that forged names need. The mark has 25
        // characters, so the first part is characters 25 to 40, a dash follows at 41, and the
        // second part is 42 to 57.
        const std::string machine = living.TempName.substr(mark.size(), 16);
        const std::string boot = living.TempName.substr(mark.size() + 17, 16);
        const auto leftover = [&](const std::string& m, const std::string& b, const std::string& r) {
            return mark + m + "-" + b + "-" + r;
        };
        // name -> whether the clean-up may remove it
        std::vector<std::pair<std::string, bool>> names = {
            {living.TempName, false},   // a save in flight in another process
            {leftover(machine, boot, "Dead0001"), true},                                  // its writer is gone
            {leftover(machine, "0123456789abcdef", "Dead0002"), true},                    // an earlier boot of this machine
            {leftover("0123456789abcdef", "fedcba9876543210", "Dead0003"), false},        // another machine's
            {leftover(machine, boot, "Folder01"), false},
            {leftover(machine, boot, "Linked01"), false},
            {leftover(machine, boot, "TwoNames"), false},   // a hard link of the user's
            {leftover(machine, boot, "Dead0004") + "x", false},
            {"NOXIDLE.INI.velmora-save-" + machine, false},
            {"OTHER.INI" + leftover(machine, boot, "Dead0005").substr(11), false},
        };
        // Endings that people or other programs give to copies. Several have six characters, as
        // names from mkstemp do, so a short random-looking ending must not be enough to get a file
        // removed.
        for (const char* copy : {"backup", "before", "250101", "2026v1", "bak", "orig", "Ab12Cd"})
            names.emplace_back(std::string("NOXIDLE.INI.") + copy, false);
        // This case needs a second user and is left out where none could be made.
        if (other)
            names.emplace_back(leftover(machine, boot, "Theirs01"), false);
        for (const auto& [name, removable] : names) {
            // The stopped save has already made this file; writing to it would spoil the save in
            // flight.
            if (name == living.TempName)
                continue;
            if (name.ends_with("Folder01"))
                fs::create_directories(dir / name);
            else if (name.ends_with("Linked01"))
                fs::create_symlink(precious, dir / name);
            else
                WriteBytes(dir / name, "[Config]\nBanner=9\n");
            // The second name lies outside the folder under test, so it gives the file a link
            // count of two without showing up in the listing.
            if (name.ends_with("TwoNames"))
                fs::create_hard_link(dir / name, Root / "hard-link");
            if (name.ends_with("Theirs01")) {
                ASSERT_EQ(chown((dir / name).c_str(), other->Uid, other->Gid), 0);
            }
        }
        // Builds the listing wanted after a clean-up: the settings file and each name not marked
        // removable. With livingGone set, the stopped save's file is expected to be gone too.
        const auto expect = [&](bool livingGone) {
            std::vector<std::string> kept = {"NOXIDLE.INI"};
            for (const auto& [name, removable] : names)
                if (!removable && !(livingGone && name == living.TempName))
                    kept.push_back(name);
            std::sort(kept.begin(), kept.end());
            return kept;
        };
        // A start reads while the other save is in flight, then saves itself.
        EXPECT_EQ(ReadInteger(ini, "Config", "Banner", 0), 1) << "round " << round;
        // Reading alone has already done the clean-up, and it spared the file of the writer that
        // is still alive.
        EXPECT_EQ(Entries(dir), expect(false)) << "round " << round;
        // Banner stays 1 in the result because the stopped save, which would have made it 2, never
        // reached its rename.
        WriteInteger(ini, "Config", "Bounce", 5);
        EXPECT_EQ(ReadBytes(dir / "NOXIDLE.INI"), "[Config]\nBanner=1\nBounce=5\n") << "round " << round;
        // Once that writer is killed, what it left goes at the next reading.
        Kill(living.Pid);
        // The value is ignored; the call is made for the clean-up that comes with reading.
        ReadInteger(ini, "Config", "Banner", 0);
        EXPECT_EQ(Entries(dir), expect(true)) << "round " << round;
        // The link among the leftovers points here, so this shows that nothing was done through
        // it.
        EXPECT_EQ(ReadBytes(precious), "x");
        // It lies outside the folders emptied at the start of a round, and the next round could
        // not create it again if it were still there.
        fs::remove(Root / "hard-link");
    }
}

TEST_F(IniWrite, ProtectedFileIsKeptAndTheSaveSaysWhy)
{
    const auto user = MakeUser(), stranger = MakeUser();
    const auto member = MakeGroup(), outside = MakeGroup();
    if (!user || !stranger || !member || !outside)
        GTEST_SKIP() << "needs root and useradd, to make the users and groups of the cases";
    // The user owns both folders, so the kernel would allow the file to be replaced whatever its
    // own owner and mode are. A refusal therefore has to come from the save's own checks.
    ASSERT_EQ(chown(Root.c_str(), user->Uid, user->Gid), 0);
    fs::create_directories(Config);
    ASSERT_EQ(chown(Config.c_str(), user->Uid, user->Gid), 0);
    const std::string old = "[Config]\nBanner=1\n";
    struct Case {
        const char* name;
        bool asRoot;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* why;   // empty: the save goes through, keeping the
        uid_t newOwner = 0;    // owner, group and mode given here
        gid_t newGroup = 0;
        mode_t newMode = 0;
    };
    // Replacing a file makes its saver the owner, so a stranger's file is refused even at 0666.
    // When the user cannot give the new file the old group, it gets the user's own group and loses
    // the group rights, 0664 becoming 0604, so that they do not pass to other people. Root is not
    // held back by permissions, so the read-only case has a reason of its own, and root's save
    // leaves the file with its owner.
    const Case cases[] = {
        {"own file, read-only", false, user->Uid, user->Gid, 0444, "Permission denied"},
        {"own file, write-only: its content would be lost", false, user->Uid, user->Gid, 0200, "Permission denied"},
        {"own file, read-only, and root saves", true, user->Uid, user->Gid, 0444, "it is read-only"},
        {"another user's, open to all", false, stranger->Uid, stranger->Gid, 0666, "it belongs to another user"},
        {"another user's", false, stranger->Uid, stranger->Gid, 0644, "Permission denied"},
        {"a group of the user's", false, user->Uid, *member, 0640, "", user->Uid, *member, 0640},
        {"a group the user is not in", false, user->Uid, *outside, 0664, "", user->Uid, user->Gid, 0604},
        {"root saves the user's file", true, user->Uid, *member, 0640, "", user->Uid, *member, 0640},
    };
    for (const Case& c : cases) {
        WriteIni(old);
        ASSERT_EQ(chown(IniPath().c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(IniPath().c_str(), c.mode), 0);
        // The inode number is kept to compare later: a file replaced by one with equal content
        // would have another number.
        struct stat before {};
        stat(IniPath().c_str(), &before);
        const fs::path err = Root / "stderr";
        // The change of user and the redirected standard error both stay in the child. Its result
        // is 0 for a save that went through, 1 for one that raised and 2 when the redirect failed.
        const int status = InChild([&] {
            if (!c.asRoot)
                BecomeUser(*user, {*member});
            if (!freopen(err.c_str(), "w", stderr))
                return 2;
            TIniFile ini("NOXIDLE.INI");
            return RaisedBy([&] { WriteInteger(ini, "Config", "Banner", 2); }).empty() ? 0 : 1;
        });
        const std::string said = ReadBytes(err);
        struct stat after {};
        stat(IniPath().c_str(), &after);
        if (*c.why) {
            EXPECT_EQ(status, 1) << c.name;
            EXPECT_EQ(said, std::string(program_invocation_short_name) + ": cannot write to " + IniPath().string() +
                                ": " + c.why + "\n")
                << c.name;
            EXPECT_EQ(ReadIni(), old) << c.name;
            EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
            EXPECT_EQ(after.st_uid, c.owner) << c.name;
            EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
        } else {
            EXPECT_EQ(status, 0) << c.name << ": " << said;
            EXPECT_EQ(ReadIni(), "[Config]\nBanner=2\n") << c.name;
            EXPECT_EQ(after.st_uid, c.newOwner) << c.name;
            EXPECT_EQ(after.st_gid, c.newGroup) << c.name;
            EXPECT_EQ(after.st_mode & 07777, c.newMode) << c.name;
        }
        EXPECT_EQ(Entries(Config), std::vector<std::string>{"NOXIDLE.INI"}) << c.name;
    }
}

TEST_F(IniWrite, LinksInASharedFolderAreFollowedOnlyAsTheKernelWould)
{
    const auto user = MakeUser(), stranger = MakeUser();
    if (!user || !stranger)
        GTEST_SKIP() << "needs root and useradd, to make the user and the stranger";
    // The user's own file elsewhere, and a shared folder for the settings.
    fs::permissions(Root, fs::perms::owner_all | fs::perms::others_exec);
    // The folder above lets others pass through without listing it, so the user can reach both
    // places by name.
    const fs::path home = Root / "home", shared = Root / "shared";
    const std::string notes = "the user's own notes\n";
    fs::create_directories(home);
    // The user has to own this folder, because the child creates its error output here and a
    // followed save makes its new file here.
    ASSERT_EQ(chown(home.c_str(), user->Uid, user->Gid), 0);
    fs::create_directories(shared);
    const fs::path err = home / "stderr";
    const std::string prefix = std::string(program_invocation_short_name) + ": ";

    struct Case {
        const char* name;
        mode_t folder;
        bool strangersLink;
        bool plantedAfterLoad;
        bool followed;
        bool onTheWay = false;   // the link stands for the settings' folder, not the file
    };
    // Linux's protected-symlinks rule concerns folders that are both sticky and open to all: there
    // a link is followed only if it belongs to the one following it or to the folder's owner. The
    // shared folder is not the stranger's, so that link is refused. The user's own link is
    // followed, and so is any link once the sticky bit is missing.
    const Case cases[] = {
        {"the stranger's link in a sticky folder open to all", 01777, true, false, false},
        {"the same, planted once the settings were read", 01777, true, true, false},
        {"the stranger's link there for the settings' folder", 01777, true, false, false, true},
        {"the user's own link there", 01777, false, false, true},
        {"the stranger's link in a folder without the sticky bit", 0777, true, false, true},
    };
    for (const Case& c : cases) {
        // With onTheWay the link takes the place of the settings folder and leads to home, so the
        // file at risk is home/NOXIDLE.INI. Otherwise the link is the settings file itself and
        // leads to notes.txt.
        const fs::path config = c.onTheWay ? shared / "config" : shared;
        const fs::path ini = config / "NOXIDLE.INI";
        const fs::path link = c.onTheWay ? config : ini;
        const fs::path victim = c.onTheWay ? home / "NOXIDLE.INI" : home / "notes.txt";
        const std::string refused = ini.string() + ": it is another user's link in a folder open to all, so it is not followed\n";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        WriteBytes(victim, notes);
        ASSERT_EQ(chown(victim.c_str(), user->Uid, user->Gid), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.folder), 0);
        // lchown sets the owner of the link itself, where chown would go through it and change the
        // target.
        const auto plant = [&] {
            fs::create_symlink(c.onTheWay ? home : victim, link);
            const TUser& owner = c.strangersLink ? *stranger : *user;
            return lchown(link.c_str(), owner.Uid, owner.Gid) == 0;
        };
        if (!c.plantedAfterLoad) {
            ASSERT_TRUE(plant());
        }
        // One pipe tells the parent that the child has read the settings, the other tells the
        // child to go on. Between the two the child stands still, which puts a late link exactly
        // between its reading and its saving.
        int loaded[2], planted[2];
        ASSERT_EQ(pipe(loaded), 0);
        ASSERT_EQ(pipe(planted), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            BecomeUser(*user);
            if (!freopen(err.c_str(), "w", stderr))
                _exit(2);
            TIniFile file("NOXIDLE.INI");
            const int banner = ReadInteger(file, "Config", "Banner", 100);
            char go = 0;
            (void)!write(loaded[1], "l", 1);
            (void)!read(planted[0], &go, 1);
            const bool saved = RaisedBy([&] { WriteInteger(file, "Config", "Banner", 7); }).empty();
            // Packs both results into one exit status, which holds values up to 255. The notes
            // have no Banner, so the read gives 100 with or without the link: 201 means saved and
            // 200 means refused.
            _exit(banner * 2 + (saved ? 1 : 0));
        }
        // With the parent's copy of the write end closed, a child that dies early makes the read
        // below return 0 and fail the check, instead of blocking.
        close(loaded[1]);
        close(planted[0]);
        char go = 0;
        ASSERT_EQ(read(loaded[0], &go, 1), 1);
        if (c.plantedAfterLoad) {
            EXPECT_TRUE(plant());
        }
        ASSERT_EQ(write(planted[1], "p", 1), 1);
        int status = 0;
        waitpid(pid, &status, 0);
        close(loaded[0]);
        close(planted[1]);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        const std::string said = ReadBytes(err);
        // Checked in each case: a followed save replaces the file behind the link, never the link.
        // It is removed afterwards so that the next case can plant its own.
        EXPECT_TRUE(fs::is_symlink(link)) << c.name;
        fs::remove(link);
        if (c.followed) {
            EXPECT_EQ(WEXITSTATUS(status), 100 * 2 + 1) << c.name << ": " << said;
            EXPECT_EQ(ReadBytes(victim), notes + "\n[Config]\nBanner=7\n") << c.name;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 100 * 2) << c.name;
            EXPECT_EQ(ReadBytes(victim), notes) << c.name;
            // A link planted after the reading draws a complaint from the save only; one that was
            // there from the start draws one from the read as well.
            EXPECT_EQ(said, (c.plantedAfterLoad ? "" : prefix + "cannot read " + refused) + prefix + "cannot write to " + refused)
                << c.name;
        }
    }
}

TEST_F(IniWrite, AFailedLookAtTheFileSaysTheSystemsReason)
{
    WriteIni("[Config]\nBanner=1\n");
    const fs::path err = Root / "stderr";
    EXPECT_EQ(InChild([&] {
                  if (!freopen(err.c_str(), "w", stderr))
                      return 2;
                  TIniFile ini("NOXIDLE.INI");
                  // Installed after the redirect, so that the redirect cannot be hit by it. From
                  // here each look-up through this call fails with EIO: the read has to fall back
                  // to 100 and the save has to raise, each leaving its line on standard error.
                  FailCalls(SYS_newfstatat, EIO);
                  const int banner = ReadInteger(ini, "Config", "Banner", 100);
                  const std::string raised = RaisedBy([&] { WriteInteger(ini, "Config", "Banner", 2); });
                  return banner == 100 && raised == "Unable to write to NOXIDLE.INI" ? 0 : 1;
              }),
              0);
    const std::string prefix = std::string(program_invocation_short_name) + ": ";
    EXPECT_EQ(ReadBytes(err), prefix + "cannot read " + IniPath().string() + ": Input/output error\n" + prefix +
                                  "cannot write to " + IniPath().string() + ": Input/output error\n");
    EXPECT_EQ(ReadIni(), "[Config]\nBanner=1\n");
}

TEST_F(IniWrite, FailureRaisesAndLeavesTheFileAsItWas)
{
    TIniFile ini("NOXIDLE.INI");

    fs::create_directories(IniPath());
    // With something inside it the directory cannot be replaced by a rename, and the file inside
    // shows afterwards that nothing was cleared away.
    WriteBytes(IniPath() / "inside", "x");
    // Standard error says where and why.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RaisedBy([&] { WriteString(ini, "Config", "Banner", "1"); }), "Unable to write to NOXIDLE.INI");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string(program_invocation_short_name) + ": cannot write to " + IniPath().string() + ": Is a directory\n");
    EXPECT_TRUE(fs::is_directory(IniPath()));
    EXPECT_EQ(ReadBytes(IniPath() / "inside"), "x");
    fs::remove_all(IniPath());

    // A full disk in the middle of writing the new file.
    const std::string old = "[Config]\nBanner=1\n" + std::string(200000, ';') + "\n";
    WriteIni(old);
    const int status = InChild([&] {
        // Passing the size limit raises SIGXFSZ, which would end the process by default. When it
        // is ignored, the write fails with an error that the save can report.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        return RaisedBy([&] { WriteString(ini, "Config", "Banner", "2"); }) == "Unable to write to NOXIDLE.INI" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadIni(), old);
    EXPECT_EQ(Entries(Config), std::vector<std::string>{"NOXIDLE.INI"});
}

TEST_F(IniWrite, PermissionsStopTheWriteAndKeepTheFile)
{
    const std::string old = "[Config]\nBanner=1\n";
    WriteIni(old);
    if (!UseAnOrdinaryUser())
        GTEST_SKIP() << "permissions do not stop root, and no other user could be made";
    // True only when the child saw the save raise the expected message; a save that went through
    // gives false. The two calls below use different values, neither of them the stored 1.
    const auto failedSave = [&](const char* Value) {
        return InChildAsOrdinaryUser([&] {
                   TIniFile ini("NOXIDLE.INI");
                   return RaisedBy([&] { WriteString(ini, "Config", "Banner", Value); }) == "Unable to write to NOXIDLE.INI"
                              ? 0
                              : 1;
               }) == 0;
    };
    // Without write permission on the folder no new file can be made in it, although the settings
    // file itself is still writable.
    fs::permissions(Config, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_TRUE(failedSave("3"));
    // Put back before the second half, so that there only the file's own mode can stop the save.
    fs::permissions(Config, fs::perms::owner_all);
    EXPECT_EQ(ReadIni(), old);
    // An unreadable file is never replaced: its content would be lost.
    fs::permissions(IniPath(), fs::perms::owner_write);
    EXPECT_TRUE(failedSave("4"));
    // Reading has to be allowed again before the content can be checked.
    fs::permissions(IniPath(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadIni(), old);
}

TEST_F(IniWrite, InterruptedSaveLeavesTheOldOrTheNewFileWhole)
{
    // Four mebibytes of filler make each save take long enough for reads, and the final kill, to
    // fall in the middle of one.
    const std::string foreign = "[Other]\n" + std::string(4 << 20, 'f') + "\n";
    const std::string one = foreign + "\n[Config]\nBanner=1\n";
    const std::string two = foreign + "\n[Config]\nBanner=2\n";
    WriteIni(one);
    const pid_t writer = fork();
    if (writer == 0) {
        TIniFile ini("NOXIDLE.INI");
        // Saves 1, 2, 1, 2 and so on without end; this process leaves the loop only when it is
        // killed.
        for (int i = 0;; ++i)
            WriteInteger(ini, "Config", "Banner", 1 + i % 2);
    }
    int seenOne = 0, seenTwo = 0, torn = 0;
    // Both files are seen within a second or two; a machine under load, or
    // a sanitizer build, may take many times that.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Goes on until each version has been seen five times or the time is up. Whatever matches
    // neither version counts as torn, which a rename of a finished file rules out.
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
    // The plain name is a prefix of any temporary one, so it sorts first. A single writer has one
    // save under way at a time, which allows one leftover at most.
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
    // Every filler section has a Banner of its own, so the read has to pass all of them and take
    // the one in [Config], at the very end.
    for (int i = 0; big.size() < (50u << 20); ++i)
        big += "[S" + std::to_string(i) + "]\nBanner=" + std::to_string(i) + "\n" + std::string(200, 'z') + "\n";
    const std::string before = big + "[Config]\r\nBanner=7\r\n";
    WriteIni(before);
    TIniFile ini("NOXIDLE.INI");
    EXPECT_EQ(ReadInteger(ini, "Config", "Banner", 100), 7);
    WriteInteger(ini, "Config", "Bounce", 9);
    // The added line ends in a bare line feed like the start of the file, although the lines next
    // to it use CRLF. The plain comparison keeps a failure from printing two texts of fifty
    // megabytes.
    EXPECT_TRUE(ReadIni() == before + "Bounce=9\n");
    EXPECT_EQ(ReadInteger(ini, "Config", "Bounce", 8), 9);
}

using InstanceLock = ConfigDirTest;

TEST_F(InstanceLock, OneLockForEachNameAllInOneFolder)
{
    // Moves the lock files into the test's folder, away from the locks of programs really running.
    setenv("XDG_RUNTIME_DIR", Root.c_str(), 1);
    // Through held the holder reports that it has its locks; done is never written to, and closing
    // it is what lets the holder go.
    int held[2], done[2];
    ASSERT_EQ(pipe(held), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // The holder has to close its own copy of this end, or its read below would never see the
        // pipe close and it would never exit.
        close(done[1]);
        // Asking again for vlm-a gives false because the lock belongs to this same process, and
        // the path follows the name asked for last, so it is back at vlm-a.lock.
        const bool ok = !PreviousInstanceRunning("vlm-a") && !PreviousInstanceRunning("vlm-b") &&
                        !PreviousInstanceRunning("vlm-a") && InstanceLockPath() == (Root / "vlm-a.lock").string();
        (void)!write(held[1], ok ? "y" : "n", 1);
        char c;
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    close(held[1]);
    close(done[0]);
    char c = 0;
    // Waits for the holder's report; without it the checks below could run before the locks are
    // taken.
    ASSERT_EQ(read(held[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_TRUE(fs::is_regular_file(Root / "vlm-b.lock"));
    // Another process meets both locks, and takes a third name beside them.
    EXPECT_EQ(InChild([&] {
                  return PreviousInstanceRunning("vlm-b") && PreviousInstanceRunning("vlm-a") &&
                                 !PreviousInstanceRunning("vlm-c") && InstanceLockPath() == (Root / "vlm-c.lock").string()
                             ? 0
                             : 1;
              }),
              0);
    // Closing the last write end makes the holder's read return, and it exits with its locks. Only
    // after waitpid is it certain to be gone, so the check that vlm-b is free comes after that.
    close(done[1]);
    close(held[0]);
    waitpid(holder, nullptr, 0);
    // Once the holder is gone, its locks are free.
    EXPECT_EQ(InChild([] { return PreviousInstanceRunning("vlm-b") ? 1 : 0; }), 0);
    // Tests that run later in this process should not inherit a runtime folder inside this one's.
    unsetenv("XDG_RUNTIME_DIR");
}
