#pragma once
// A private configuration directory for tests of the settings file: a new
// temporary directory as XDG_CONFIG_HOME (not yet created, so that the first
// write has to make it), removed again afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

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

    std::filesystem::path Root;
    std::filesystem::path Config;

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
};
