/*
 * Keeps the window's three view settings as names in a JSON file beside the program and the main
 * window's placement in the program cache, opened at the same key level for reading and writing.
 * Load restores the placement and then reads the values. Save writes the placement and then the
 * values, and gathers every file that failed. LoadValues sets SettingFileLeftAlone and SaveValues
 * reads it, so a refusal to write over the file holds only when Load ran first. Names and codes
 * are converted through the rows of ViewSettingTables.h.
 */
#include "app/SandrelSetting.h"

#include <cstddef>
#include <memory>
#include <utility>

#include "app/Application.h"
#include "app/ViewSettingTables.h"
#include "foundation/FileData.h"
#include "foundation/JsonIo.h"
#include "platform/IOUtils.h"
#include "platform/RegistryFile.h"
#include "platform/SettingsFiles.h"
#include "services/ProgramCache.h"
#include "services/WindowPlacementSetting.h"

namespace {

constexpr int ProgramKeyLevel = 2;

// A code that has no row is written as code 0's name.
template <typename TCode, size_t N>
UnicodeString NameOf(const TViewSettingRow<TCode> (&rows)[N], TCode code) {
    // The first pass finds the code's own row. The second falls back to the row of TCode{}, so a
    // code with no row is written under code 0's name. The empty result is reached only when the
    // table has no code-0 row.
    for (const TViewSettingRow<TCode>& row : rows)
        if (row.Code == code) return row.Name;
    for (const TViewSettingRow<TCode>& row : rows)
        if (row.Code == TCode{}) return row.Name;
    return UnicodeString();
}

// A text that is no name reads as code 0.
template <typename TCode, size_t N>
TCode CodeOf(const TViewSettingRow<TCode> (&rows)[N], const UnicodeString& name) {
    // Only a whole name matches. An empty text never matches, because the table checks refuse
    // empty names, so a key missing from the file yields code 0.
    for (const TViewSettingRow<TCode>& row : rows)
        if (name == row.Name) return row.Code;
    return TCode{};
}

}  // namespace

UnicodeString PageModeName(TViewPageMode mode) { return NameOf(PageModeRows, mode); }
UnicodeString PageLayoutName(TViewPageLayout layout) { return NameOf(PageLayoutRows, layout); }
UnicodeString DirectionName(TViewDirection direction) { return NameOf(DirectionRows, direction); }
TViewPageMode PageModeFromName(const UnicodeString& name) { return CodeOf(PageModeRows, name); }
TViewPageLayout PageLayoutFromName(const UnicodeString& name) { return CodeOf(PageLayoutRows, name); }
TViewDirection DirectionFromName(const UnicodeString& name) { return CodeOf(DirectionRows, name); }

TSandrelSetting::TSandrelSetting() = default;

TSandrelSetting::~TSandrelSetting() = default;

UnicodeString TSandrelSetting::GetSettingFilePath() {
    return TPath::Combine(GetProgramFolder(), u"sandrel_setting.json");
}

void TSandrelSetting::Load() {
    RestorePlacement();
    LoadValues();
}

void TSandrelSetting::RestorePlacement() {
    std::shared_ptr<orvik::TProgramCache> store;
    // When the cache cannot be opened for reading, the window keeps its placement from creation.
    if (!OpenCacheForRead(store, ProgramKeyLevel)) return;
    if (orvik::RestoreWindowPlacement(Application->MainForm, store, UnicodeString())) store->Close();
}

void TSandrelSetting::LoadValues() {
    orvik::file::TFileData data;
    const UnicodeString path = GetSettingFilePath();
    const orvik::file::TLoadResult loaded = orvik::json_io::TJsonIo::LoadFromFileChecked(
        path, &data, orvik::file::TFileEncoding::Utf8, TSettingsFiles::MaxSize);
    // This is cleared on every load, so a later Load that reads the file lifts a refusal left by
    // an earlier one.
    SettingFileLeftAlone = UnicodeString();
    // A missing file keeps the current values, and no refusal is set, so the next Save creates the
    // file.
    if (loaded == orvik::file::TLoadResult::Missing) return;
    if (loaded != orvik::file::TLoadResult::Loaded) {
        // The run goes on with the defaults. A file that may not be read is
        // no damage and stays as it is; a damaged one is never saved over
        // unless a copy of it is kept.
        if (loaded == orvik::file::TLoadResult::Denied) {
            // LeaveAlone records the notice that TakeSettingsFileMessages later turns into a
            // message.
            TSettingsFiles::LeaveAlone(path, TSettingsFileFault::Denied);
            SettingFileLeftAlone = DeniedMessage;
        } else if (TSettingsFiles::KeepDamaged(path).IsEmpty()) {
            SettingFileLeftAlone = NotKeptMessage;
        }
        // Whatever values were set before this call are replaced by code 0 for every unreadable
        // file.
        PageMode = TViewPageMode{};
        PageLayout = TViewPageLayout{};
        Direction = TViewDirection{};
        return;
    }
    const auto& root = data.Root;
    // A key that is absent reads as the empty default, which gives code 0.
    PageMode = PageModeFromName(root.GetChildStr(u"mode", UnicodeString()));
    PageLayout = PageLayoutFromName(root.GetChildStr(u"layout", UnicodeString()));
    Direction = DirectionFromName(root.GetChildStr(u"direction", UnicodeString()));
}

std::vector<TUnsavedSettingsFile> TSandrelSetting::Save() {
    // The placement's failure, if any, comes before the values' in the answer.
    std::vector<TUnsavedSettingsFile> failed = SavePlacement();
    for (TUnsavedSettingsFile& file : SaveValues()) failed.push_back(std::move(file));
    return failed;
}

std::vector<TUnsavedSettingsFile> TSandrelSetting::SavePlacement() {
    // A registry file that the user was told is left alone is not told of again.
    const auto failed = [](const UnicodeString& reason) {
        const UnicodeString registry = TRegistryFile::Location();
        if (TSettingsFiles::ToldLeftAlone(registry)) return std::vector<TUnsavedSettingsFile>();
        return std::vector<TUnsavedSettingsFile>{{registry, reason}};
    };
    std::shared_ptr<orvik::TProgramCache> store;
    const TSaveOutcome opened = OpenCacheForWriteChecked(store, ProgramKeyLevel);
    // When the cache cannot be opened for writing, its reason is passed on unchanged.
    if (!opened.Saved) return failed(opened.Reason);
    if (!orvik::SaveWindowPlacement(Application->MainForm, store, UnicodeString()))
        return failed(u"the window's placement could not be written");
    // The close is checked separately because the written placement reaches the file only there.
    const TSaveOutcome closed = store->CloseChecked();
    return closed.Saved ? std::vector<TUnsavedSettingsFile>() : failed(closed.Reason);
}

std::vector<TUnsavedSettingsFile> TSandrelSetting::SaveValues() {
    const UnicodeString path = GetSettingFilePath();
    // A file that Load could not read is reported, not written. The stored refusal becomes the
    // reason.
    if (!SettingFileLeftAlone.IsEmpty()) {
        // Not told of again once the user was told it is left alone.
        if (TSettingsFiles::ToldLeftAlone(path)) return {};
        return {{path, SettingFileLeftAlone}};
    }
    orvik::file::TFileData data;
    data.Root.AddStr(u"mode", PageModeName(PageMode));
    data.Root.AddStr(u"layout", PageLayoutName(PageLayout));
    data.Root.AddStr(u"direction", DirectionName(Direction));
    const TSaveOutcome saved =
        orvik::json_io::TJsonIo::SaveToFileChecked(path, &data, orvik::file::TFileEncoding::Utf8);
    if (saved.Saved) return {};
    return {{path, saved.Reason}};
}

std::vector<UnicodeString> TSandrelSetting::TakeSettingsFileMessages() {
    std::vector<UnicodeString> messages;
    // Notices cover both the JSON file and the registry file. Taking them empties the list, so
    // each one is told once.
    for (const TSettingsFileNotice& notice : TSettingsFiles::TakeNotices()) {
        // Each message is laid out as the heading, the file, a blank line, and then what became of
        // the file.
        UnicodeString text = UnreadFileMessage + UnicodeString(u"\n") + notice.File + u"\n\n";
        if (notice.Fault == TSettingsFileFault::Denied)
            text += DeniedMessage;
        else if (notice.KeptAs.IsEmpty())
            text += NotKeptMessage;
        else
            text += KeptAsMessage + UnicodeString(u"\n") + notice.KeptAs;
        messages.push_back(text);
    }
    return messages;
}

const char16_t* TSandrelSetting::UnreadFileMessage =
    u"設定ファイルを読み込めませんでした。読み込めない設定には既定値を使います。";
const char16_t* TSandrelSetting::KeptAsMessage = u"元のファイルは次の名前で残してあります:";
const char16_t* TSandrelSetting::NotKeptMessage = u"元のファイルを残せなかったため、このファイルには書き込みません。";
const char16_t* TSandrelSetting::DeniedMessage =
    u"このファイルを読む権限がないため、ファイルはそのままにして書き込みません。";

TSandrelSetting* GetSetting() {
    // The object is built at the first call, thread-safely under C++11, and lives until the
    // program exits.
    static TSandrelSetting setting;
    return &setting;
}
