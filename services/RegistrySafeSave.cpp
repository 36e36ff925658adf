#include "services/RegistrySafeSave.h"

#include <new>

#include "foundation/SaveByTempFile.h"
#include "platform/MemoryStream.h"
#include "platform/RegistryFile.h"

namespace orvik {

TSaveOutcome SaveRegistryFile(const UnicodeString& file, const std::string& bytes) {
    // The registry saves when a key closes, also from a destructor: nothing
    // may escape.
    try {
        TMemoryStream stream;
        stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        return TSaveByTempFile::SaveStreamChecked(file, &stream);
    } catch (const std::bad_alloc&) {
        return TSaveOutcome::Failure(u"not enough memory");
    } catch (...) {
        return TSaveOutcome::Failure(u"unexpected failure");
    }
}

void UseSafeSaveForRegistry() {
    if (TRegistryFile::GetSaver() == nullptr) TRegistryFile::SetSaver(SaveRegistryFile);
}

}  // namespace orvik
