#pragma once
// A fresh folder per test for the safe save's tests, with what they ask of
// it: files written with a mode, read back, and a snapshot of every entry
// (kind, mode, group, which file, content or link text) to compare before
// and after a save.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "foundation/SaveByTempFile.h"
#include "platform/MemoryStream.h"
#include "platform/UnicodeString.h"

class TSaveTestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "sandrel-safe-save-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void Reset() const {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    // The path of name (its bytes, UTF-8 or not) in the folder.
    UnicodeString Path(const std::string& name) const { return UnicodeString::FromFileName((dir_ / name).string()); }
    std::string Native(const std::string& name) const { return (dir_ / name).string(); }
    void Write(const std::string& name, const std::string& content, mode_t mode = 0644) const {
        std::filesystem::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << content;
        chmod((dir_ / name).c_str(), mode);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    struct stat Status(const std::string& name) const {
        struct stat info {};
        EXPECT_EQ(lstat((dir_ / name).c_str(), &info), 0) << name;
        return info;
    }
    mode_t Mode(const std::string& name) const { return Status(name).st_mode & 07777; }
    // Every entry below the folder: kind, mode, group, content or link text,
    // and with inodes which file it is.
    std::map<std::string, std::string> Snapshot(bool inodes = true) const {
        std::map<std::string, std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
            const std::string name = entry.path().lexically_relative(dir_).string();
            const struct stat info = Status(name);
            std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_gid);
            if (inodes) text += " #" + std::to_string(info.st_ino);
            if (S_ISREG(info.st_mode)) text += " " + Read(name);
            if (S_ISLNK(info.st_mode)) text += " -> " + std::filesystem::read_symlink(entry.path()).string();
            entries[name] = text;
        }
        return entries;
    }
    static std::vector<std::string> Names(const std::map<std::string, std::string>& snapshot) {
        std::vector<std::string> names;
        for (const auto& [name, text] : snapshot) names.push_back(name);
        return names;
    }
    std::vector<std::string> Names() const { return Names(Snapshot(false)); }
    bool SaveText(const std::string& target, const std::string& content) const {
        TMemoryStream stream;
        stream.Write(content.data(), static_cast<int64_t>(content.size()));
        return orvik::TSaveByTempFile::SaveStream(Path(target), &stream);
    }
    // The whole save through Prepare, the caller's write and Commit (or
    // Abort), as the editor does it.
    bool SaveWith(const std::string& target, const std::string& content, bool makeBackup) const {
        orvik::TSaveByTempFile save;
        if (!save.Prepare(Path(target), false)) return false;
        try {
            TMemoryStream stream;
            stream.Write(content.data(), static_cast<int64_t>(content.size()));
            stream.SaveToFile(save.TempFile);
        } catch (...) {
            save.Abort();
            return false;
        }
        if (save.Commit(makeBackup)) return true;
        save.Abort();
        return false;
    }

    std::filesystem::path dir_;
};
