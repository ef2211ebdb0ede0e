#pragma once
// A private configuration directory for tests of the settings file: a new
// temporary directory as XDG_CONFIG_HOME (not yet created, so that the first
// write has to make it), removed again afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "IniFiles.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include <sys/wait.h>
#include <unistd.h>

class ConfigDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scratch.emplace();
        Root = Scratch->Path();
        Config = Root / "config";
        SaveEnv("XDG_CONFIG_HOME", OldConfig);
        SaveEnv("HOME", OldHome);
        setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    }

    void TearDown() override
    {
        RestoreEnv("XDG_CONFIG_HOME", OldConfig);
        RestoreEnv("HOME", OldHome);
        for (const std::string& name : MadeUsers)
            (void)!std::system(("userdel " + name + " 2>/dev/null").c_str());
        for (const std::string& name : MadeGroups)
            (void)!std::system(("groupdel " + name + " 2>/dev/null").c_str());
        Scratch.reset();
    }

    std::filesystem::path IniPath() const { return Config / "NOXIDLE.INI"; }

    static std::string ReadBytes(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void WriteBytes(const std::filesystem::path& p, const std::string& bytes)
    {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    void WriteIni(const std::string& bytes) const { WriteBytes(IniPath(), bytes); }
    std::string ReadIni() const { return ReadBytes(IniPath()); }

    // Runs Body in a child process and gives its exit status (-1 when it
    // did not exit normally): for limits and kills that must not touch the
    // test process itself.
    static int InChild(const std::function<int()>& Body)
    {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(Body());
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Another account, made for this test and removed after it; nullopt
    // (the caller skips) unless this runs as root with useradd at hand.
    struct TUser {
        uid_t Uid;
        gid_t Gid;
    };
    std::optional<TUser> MakeUser()
    {
        const std::string name = "vlm" + std::to_string(getpid()) + "u" + std::to_string(MadeUsers.size());
        if (geteuid() != 0 ||
            std::system(("useradd --no-create-home --user-group --shell /usr/sbin/nologin " + name + " 2>/dev/null").c_str()) != 0)
            return std::nullopt;
        MadeUsers.push_back(name);
        MadeGroups.push_back(name);
        const passwd* pw = getpwnam(name.c_str());
        return pw ? std::optional<TUser>(TUser{pw->pw_uid, pw->pw_gid}) : std::nullopt;
    }
    // A group of its own, made for this test; nullopt as above.
    std::optional<gid_t> MakeGroup()
    {
        const std::string name = "vlm" + std::to_string(getpid()) + "g" + std::to_string(MadeGroups.size());
        if (geteuid() != 0 || std::system(("groupadd " + name + " 2>/dev/null").c_str()) != 0)
            return std::nullopt;
        MadeGroups.push_back(name);
        const group* gr = getgrnam(name.c_str());
        return gr ? std::optional<gid_t>(gr->gr_gid) : std::nullopt;
    }
    // In a child process: becomes User, also a member of Groups, for good.
    static void BecomeUser(const TUser& User, const std::vector<gid_t>& Groups = {})
    {
        if (setgroups(Groups.size(), Groups.data()) != 0 || setresgid(User.Gid, User.Gid, User.Gid) != 0 ||
            setresuid(User.Uid, User.Uid, User.Uid) != 0)
            _exit(98);
    }

    // For tests of permissions, which do not stop root: where this runs as
    // root, a user made for the test, who from now on owns what lies under
    // Root. False when this is root and no such user can be made.
    bool UseAnOrdinaryUser()
    {
        if (geteuid() != 0)
            return true;
        Ordinary = MakeUser();
        if (!Ordinary)
            return false;
        std::error_code ec;
        (void)!lchown(Root.c_str(), Ordinary->Uid, Ordinary->Gid);
        for (auto it = std::filesystem::recursive_directory_iterator(Root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            (void)!lchown(it->path().c_str(), Ordinary->Uid, Ordinary->Gid);
        return true;
    }
    // InChild, as that user when there is one.
    int InChildAsOrdinaryUser(const std::function<int()>& Body) const
    {
        return InChild([&] {
            if (Ordinary)
                BecomeUser(*Ordinary);
            return Body();
        });
    }

    std::filesystem::path Root;
    std::filesystem::path Config;
    std::optional<TUser> Ordinary;

private:
    std::optional<ScratchDir> Scratch;
    static void SaveEnv(const char* name, std::optional<std::string>& slot)
    {
        const char* v = std::getenv(name);
        slot = v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void RestoreEnv(const char* name, const std::optional<std::string>& slot)
    {
        if (slot)
            setenv(name, slot->c_str(), 1);
        else
            unsetenv(name);
    }

    std::optional<std::string> OldConfig;
    std::optional<std::string> OldHome;
    std::vector<std::string> MadeUsers;
    std::vector<std::string> MadeGroups;
};

// One key at a time, as the tests read and write them; the program reads and
// writes its keys all together.
inline std::string ReadString(const TIniFile& Ini, const std::string& Section, const std::string& Ident,
                              const std::string& Default)
{
    const std::string keys[] = {Ident};
    return Ini.ReadStrings(Section, keys).front().value_or(Default);
}

inline void WriteString(TIniFile& Ini, const std::string& Section, const std::string& Ident, const std::string& Value)
{
    const std::pair<std::string, std::string> entry{Ident, Value};
    Ini.WriteStrings(Section, std::span(&entry, 1));
}

// An integer key as the settings hold one: its text, read as they read it.
inline std::int32_t ReadInteger(const TIniFile& Ini, const std::string& Section, const std::string& Ident,
                                std::int32_t Default)
{
    return IniTextToInteger(ReadString(Ini, Section, Ident, ""), Default);
}

inline void WriteInteger(TIniFile& Ini, const std::string& Section, const std::string& Ident, std::int32_t Value)
{
    WriteString(Ini, Section, Ident, IntToStr(Value));
}
