#pragma once
// Points SANDREL_REGISTRY_FILE at a fresh file in a scratch folder for the
// life of the object, so that a test never sees another test's values.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

class ScratchRegistry {
public:
    ScratchRegistry() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sandrel-registry-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        file_ = folder_ / "registry.reg";
        if (const char* old = std::getenv("SANDREL_REGISTRY_FILE")) previous_ = old, hadPrevious_ = true;
        setenv("SANDREL_REGISTRY_FILE", file_.c_str(), 1);
    }
    ~ScratchRegistry() {
        if (hadPrevious_)
            setenv("SANDREL_REGISTRY_FILE", previous_.c_str(), 1);
        else
            unsetenv("SANDREL_REGISTRY_FILE");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ScratchRegistry(const ScratchRegistry&) = delete;
    ScratchRegistry& operator=(const ScratchRegistry&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    const std::filesystem::path& File() const { return file_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::string previous_;
    bool hadPrevious_ = false;
};
