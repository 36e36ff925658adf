#pragma once
// The registry file (platform/RegistryFile.h) saved as every other settings
// file is: through TSaveByTempFile, so that a registry file that is a link
// (into a dotfiles folder, say) stays a link and its target takes the new
// content, the file keeps its mode, owner and group, a crash at any moment
// leaves the whole old or the whole new file, and the previous content is
// kept as "registry.bak".

#include <string>

#include "platform/SaveOutcome.h"
#include "platform/UnicodeString.h"

namespace orvik {

// The whole new content into file; not Saved when it could not be saved,
// the file then being as it was, with the safe save's reason.
TSaveOutcome SaveRegistryFile(const UnicodeString& file, const std::string& bytes);

// Puts SaveRegistryFile in force for the registry file unless another saver
// is in force. Every key/value store (WindowsProgramCache.h) does so when it
// is made.
void UseSafeSaveForRegistry();

}  // namespace orvik
