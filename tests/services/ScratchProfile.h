#pragma once
// A user profile of its own for one test: home, config folder, registry file
// and program file all inside a scratch folder, put back afterwards. The
// registry file is saved as the program's store saves it, also for a test
// that writes through TRegistry before any store was made.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "platform/KnownFolders.h"
#include "services/RegistrySafeSave.h"
#include "tests/platform/ScratchRegistry.h"

class ScratchProfile {
public:
    ScratchProfile() {
        home_ = registry_.Folder() / "home";
        std::filesystem::create_directories(home_);
        Set("HOME", home_.string());
        Set("XDG_CONFIG_HOME", (home_ / ".config").string());
        OverrideProgramFilePath(UnicodeString::FromUtf8(ProgramFolder().string() + "/sandrel"));
        orvik::UseSafeSaveForRegistry();
    }
    ~ScratchProfile() {
        OverrideProgramFilePath(u"");
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    ScratchProfile(const ScratchProfile&) = delete;
    ScratchProfile& operator=(const ScratchProfile&) = delete;

    const std::filesystem::path& Home() const { return home_; }
    std::filesystem::path Config() const { return home_ / ".config"; }
    std::filesystem::path ProgramFolder() const { return registry_.Folder() / "bin"; }
    std::filesystem::path OrgFolder() const { return ProgramFolder() / "org" / "Sandrel"; }
    const std::filesystem::path& RegistryFile() const { return registry_.File(); }

    static void WriteFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void Set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

    ScratchRegistry registry_;
    std::filesystem::path home_;
    std::map<std::string, std::optional<std::string>> saved_;
};
