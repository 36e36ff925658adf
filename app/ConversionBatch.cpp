/*
 * Works out each source's output path and, in one pass in source order, finds outputs claimed
 * twice within the batch and outputs that already exist on disk.
 */
#include "app/ConversionBatch.h"

#include <unordered_map>

#include "platform/IOUtils.h"
#include "platform/SysUtils.h"

UnicodeString OutputPathIn(const UnicodeString& source, const UnicodeString& folder) {
    if (folder.IsEmpty()) return source;
    return TPath::Combine(folder, ExtractFileName(source));
}

TConversionBatch PlanBatch(const TStrings& sources, const UnicodeString& folder) {
    TConversionBatch batch;
    std::unordered_map<UnicodeString, UnicodeString> takenBy;
    for (int i = 0; i < sources.Count(); ++i) {
        TConversionJob job{sources[i], OutputPathIn(sources[i], folder), {}};
        // emplace keeps the first source that claims an output; a later source with the same
        // output is refused, naming that first source, and is never checked on disk.
        const auto [taken, isNew] = takenBy.emplace(job.Output, job.Source);
        if (!isNew) {
            job.NameTakenBy = taken->second;
        } else if (FileExists(job.Output)) {
            batch.Replaced.push_back(job.Output);
            // One replaced file that is not its own source makes the whole batch ask the
            // other-files question.
            if (job.Output != job.Source) batch.ReplacesOnlySources = false;
        }
        batch.Jobs.push_back(std::move(job));
    }
    return batch;
}
