#pragma once
// A batch of PDF files to convert into one folder, planned before any file
// is touched: each file's output path, the files refused because an earlier
// file of the batch takes their name there, and the existing files that the
// batch would replace, so that the user is asked once, up front.

#include <vector>

#include "pdf/PdfRefusal.h"
#include "pdf/ViewSettings.h"
#include "platform/StringList.h"
#include "platform/UnicodeString.h"

// One file of a batch.
struct TConversionJob {
    UnicodeString Source;
    UnicodeString Output;
    // The earlier source of the batch that takes Output; empty for a file
    // to be converted.
    UnicodeString NameTakenBy;

    bool IsRefused() const { return !NameTakenBy.IsEmpty(); }
};

struct TConversionBatch {
    // One job per source, in the sources' order.
    std::vector<TConversionJob> Jobs;
    // The outputs of the jobs to be converted that already exist, in order.
    std::vector<UnicodeString> Replaced;
    // True when every replaced file is its own job's source (converted in
    // place); false when another file would be replaced.
    bool ReplacesOnlySources = true;
};

// The output path of source: the source itself for an empty folder, else
// the source's file name in folder.
UnicodeString OutputPathIn(const UnicodeString& source, const UnicodeString& folder);

// Plans the sources into folder. Output paths are compared as texts, letter
// case included, as the file system compares names.
TConversionBatch PlanBatch(const TStrings& sources, const UnicodeString& folder);

// How one file's conversion ended.
struct TConversionOutcome {
    enum TStage { Converted, LoadFailed, ApplyFailed, SaveFailed, Raised };
    TStage Stage = Converted;
    // The editor's reason for a failed load, apply or save.
    TPdfRefusal Refusal;
    // Raised: the message of the exception that left the work.
    UnicodeString Exception;
};

// The three values that a batch writes, taken when it starts.
struct TViewValues {
    TViewPageMode Mode{};
    TViewPageLayout Layout{};
    TViewDirection Direction{};
};
