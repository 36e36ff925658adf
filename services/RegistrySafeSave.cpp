#include "services/RegistrySafeSave.h"

#include "foundation/SaveByTempFile.h"
#include "platform/MemoryStream.h"
#include "platform/RegistryFile.h"

namespace orvik {

bool SaveRegistryFile(const UnicodeString& file, const std::string& bytes) {
    // The registry saves when a key closes, also from a destructor: nothing
    // may escape.
    try {
        TMemoryStream stream;
        stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        return TSaveByTempFile::SaveStream(file, &stream);
    } catch (...) {
        return false;
    }
}

void UseSafeSaveForRegistry() {
    if (TRegistryFile::GetSaver() == nullptr) TRegistryFile::SetSaver(SaveRegistryFile);
}

}  // namespace orvik
