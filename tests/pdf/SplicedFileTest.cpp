#include "pdf/SplicedFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileStream.h"

namespace {

namespace fs = std::filesystem;
using TSplice = TSplicedFile::TSplice;

const std::string kLoaded = "0123456789abcdefghijklmnopqrstuvwxyz";

// The edited file made by hand: its bytes and, for each, the loaded position
// it comes from (-1 for a byte a splice put in).
struct TModel {
    std::string Bytes;
    std::vector<int64_t> Origin;

    explicit TModel(const std::string& loaded) : Bytes(loaded) {
        for (size_t i = 0; i < loaded.size(); ++i) Origin.push_back(static_cast<int64_t>(i));
    }
    // A splice must start outside (or at the end of) the splices made
    // before, and replace only loaded bytes.
    bool Admits(const TSplice& splice) const {
        const int64_t end = splice.Position + std::max<int64_t>(splice.OldLength, 1);
        for (int64_t k = splice.Position; k < end && k < static_cast<int64_t>(Bytes.size()); ++k)
            if (Origin[static_cast<size_t>(k)] < 0) return false;
        return splice.Position + splice.OldLength <= static_cast<int64_t>(Bytes.size());
    }
    void Apply(const TSplice& splice) {
        const auto at = static_cast<size_t>(splice.Position);
        Bytes.replace(at, static_cast<size_t>(splice.OldLength), splice.Bytes);
        Origin.erase(Origin.begin() + splice.Position, Origin.begin() + splice.Position + splice.OldLength);
        Origin.insert(Origin.begin() + splice.Position, splice.Bytes.size(), -1);
    }
};

std::string Text(const TSplicedFile::TBytes& bytes) { return {bytes.begin(), bytes.end()}; }

std::string Pieces(const TSplicedFile& file) {
    std::string joined;
    file.ForEachPiece(
        [&](int64_t position, int64_t length) {
            joined.append(reinterpret_cast<const char*>(file.LoadedBytes(position, length)),
                          static_cast<size_t>(length));
        },
        [&](const std::string& bytes) { joined += bytes; });
    return joined;
}

// Every position and window of the edited file as the model has it.
void ExpectFileIs(const TSplicedFile& file, const TModel& model) {
    const auto size = static_cast<int64_t>(model.Bytes.size());
    ASSERT_EQ(file.EditedSize(), size);
    for (int64_t p = 0; p < size; ++p) {
        const int64_t origin = model.Origin[static_cast<size_t>(p)];
        EXPECT_EQ(file.LoadedPosition(p), origin < 0 ? std::nullopt : std::optional<int64_t>(origin)) << p;
    }
    EXPECT_EQ(file.LoadedPosition(size), file.LoadedSize()) << "the end maps to the end";
    // Windows of every start, over loaded bytes and splices alike, and
    // past either end, where they read zeros.
    const std::string padded = std::string(3, '\0') + model.Bytes + std::string(16, '\0');
    for (const int64_t length : {1, 5, 12}) {
        for (int64_t p = -3; p <= size + 2; ++p) {
            const std::string expected = p < 0 ? std::string(static_cast<size_t>(length), '\0')
                                               : padded.substr(static_cast<size_t>(p + 3), static_cast<size_t>(length));
            EXPECT_EQ(Text(file.Window(p, length)), expected) << "window at " << p << " of " << length;
        }
    }
    EXPECT_EQ(Pieces(file), model.Bytes);
}

struct TScenario {
    const char* Name;
    // Splices added one at a time first, each by its edited position then.
    std::vector<TSplice> Before;
    // Then a batch, in order of edited positions, each counting those
    // before it in the batch.
    std::vector<TSplice> Batch;
};

const std::vector<TScenario> kScenarios = {
    {"no splices", {}, {}},
    {"growing, inserting, shrinking and deleting", {}, {{2, 3, "WXYZ"}, {10, 0, "++"}, {15, 4, "-"}, {25, 2, ""}}},
    {"each splice starting where the one before ends", {}, {{4, 2, "AB"}, {6, 3, "C"}, {7, 0, "D"}, {8, 1, "EF"}}},
    {"at the file's first and last bytes", {}, {{0, 1, "<<"}, {35, 2, ">>>"}}},
    {"a batch among splices made before, out of order",
     {{20, 3, "LATE-SPLICE"}, {5, 1, ""}, {0, 0, "^"}},
     {{2, 1, "bb"}, {7, 1, "D"}, {10, 2, "c"}, {31, 0, "ins"}, {45, 1, "e"}, {47, 0, "$"}}},
};

// The scenario's edited file made by hand, each splice checked to be one
// that the contract admits.
TModel ModelOf(const TScenario& scenario) {
    TModel model(kLoaded);
    for (const auto* list : {&scenario.Before, &scenario.Batch}) {
        for (const TSplice& splice : *list) {
            EXPECT_TRUE(model.Admits(splice)) << "scenario: splice at " << splice.Position;
            model.Apply(splice);
        }
    }
    return model;
}

// The scenario's splices added to the loaded bytes, the batch at once or
// one by one.
void AddSplices(TSplicedFile& file, const TScenario& scenario, bool batch) {
    file.Assign(kLoaded.data(), static_cast<int64_t>(kLoaded.size()));
    for (const TSplice& splice : scenario.Before) file.AddSplice(splice.Position, splice.OldLength, splice.Bytes);
    if (batch) return file.AddSplices(scenario.Batch);
    for (const TSplice& splice : scenario.Batch) file.AddSplice(splice.Position, splice.OldLength, splice.Bytes);
}

TEST(SplicedFile, PositionsWindowsAndPiecesFollowTheSplices) {
    for (const TScenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.Name);
        const TModel model = ModelOf(scenario);
        TSplicedFile batched;
        TSplicedFile oneByOne;
        AddSplices(batched, scenario, true);
        AddSplices(oneByOne, scenario, false);
        ExpectFileIs(batched, model);
        ExpectFileIs(oneByOne, model);

        batched.Materialize();
        EXPECT_EQ(batched.LoadedSize(), batched.EditedSize()) << "no splice left";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(batched.LoadedBytes(0, batched.LoadedSize())),
                              static_cast<size_t>(batched.LoadedSize())),
                  model.Bytes);
        oneByOne.DropSplices();
        EXPECT_EQ(Pieces(oneByOne), kLoaded) << "dropped splices leave the loaded bytes";
    }
}

// Every byte outside the splices written through its edited position, in
// no particular order, shows in the edited file there.
TEST(SplicedFile, InPlaceWritesLandOnTheLoadedByteBehindTheSplices) {
    for (const TScenario& scenario : kScenarios) {
        SCOPED_TRACE(scenario.Name);
        TModel model = ModelOf(scenario);
        TSplicedFile file;
        AddSplices(file, scenario, true);

        TSplicedFile::TInPlaceWriter writer = file.InPlaceWriter();
        for (auto p = static_cast<int64_t>(model.Bytes.size()) - 1; p >= 0; --p) {
            if (model.Origin[static_cast<size_t>(p)] < 0) continue;
            const char marker = static_cast<char>('A' + p % 26);
            *writer.Bytes(p, 1) = static_cast<uint8_t>(marker);
            model.Bytes[static_cast<size_t>(p)] = marker;
        }
        ExpectFileIs(file, model);
    }
}

TEST(SplicedFile, ChangesAnythingComparesWithTheReplacedBytes) {
    const struct {
        const char* Name;
        std::vector<TSplice> Splices;
        bool Changes;
    } cases[] = {
        {"no splices", {}, false},
        {"the same bytes put back", {{3, 2, "34"}, {10, 0, ""}}, false},
        {"other bytes of the same length", {{3, 2, "34"}, {10, 1, "A"}}, true},
        {"an insertion", {{10, 0, "x"}}, true},
        {"a deletion", {{10, 1, ""}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSplicedFile file;
        file.Assign(kLoaded.data(), static_cast<int64_t>(kLoaded.size()));
        file.AddSplices(c.Splices);
        EXPECT_EQ(file.ChangesAnything(), c.Changes);
    }
}

// A file much larger than the parts the edit reads: the untouched ranges
// are copied from it, the small pieces between close splices gathered, and
// a byte written in place inside a range never read still shows.
TEST(SplicedFile, SavingWritesTheEditedFileFromAFileLargelyUnread) {
    std::string dir = (fs::temp_directory_path() / "sandrel-spliced-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const fs::path in = fs::path(dir) / "in";
    const fs::path out = fs::path(dir) / "out";
    std::string loaded(3 * 1024 * 1024 + 123, '\0');
    for (size_t i = 0; i < loaded.size(); ++i) loaded[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    std::ofstream(in, std::ios::binary) << loaded;

    TSplicedFile file;
    file.Assign("stale", 5);
    file.AddSplice(0, 1, "S");
    TLazyFileBuffer opened;
    opened.Open(UnicodeString::FromUtf8(in.string()));
    file.Open(std::move(opened));
    ASSERT_EQ(file.EditedSize(), static_cast<int64_t>(loaded.size())) << "opening drops the splices";

    std::string expected = loaded;
    // Close splices over the first 2 MB, growing and shrinking by turns;
    // then one near the end, behind a range of about a megabyte.
    std::vector<TSplice> splices;
    int64_t growth = 0;
    for (int64_t at = 1000; at < 2 * 1024 * 1024; at += 40000) {
        const std::string bytes = (at / 40000) % 2 ? "<grown>" : "";
        splices.push_back({at + growth, 3, bytes});
        growth += static_cast<int64_t>(bytes.size()) - 3;
    }
    splices.push_back({static_cast<int64_t>(loaded.size()) - 50 + growth, 10, "<near the end>"});
    for (const TSplice& splice : splices)
        expected.replace(static_cast<size_t>(splice.Position), static_cast<size_t>(splice.OldLength), splice.Bytes);
    file.AddSplices(splices);
    const int64_t unreadByte = 2 * 1024 * 1024 + 500000 + growth;
    *file.InPlaceWriter().Bytes(unreadByte, 1) = '#';
    expected[static_cast<size_t>(unreadByte)] = '#';

    TFileStream stream(UnicodeString::FromUtf8(out.string()), fmCreate);
    file.WriteTo(stream);
    stream.Close();
    std::ifstream saved(out, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(saved), {}};
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the saved file differs from the edited one";
    fs::remove_all(dir);
}

}  // namespace
