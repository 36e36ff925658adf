#pragma once
// What a file hands on to the file that takes its place: owner and group (as
// far as the process may set them), mode bits, the POSIX access list and the
// extended attributes (user.* always, security.* where permitted). A new file
// never gets more access than the old one gave anyone: where the access list
// cannot be carried over, the owning group keeps only what it really had
// (its own entry ANDed with the list's mask, never the mask itself), and a
// group that cannot be kept gets no rights at all.

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/PlainFile.h"
#include "platform/UnicodeString.h"

class TFileMetadata {
public:
    // The metadata of the file at path (a link itself is not followed) whose
    // status is given. A file system without extended attributes gives none.
    // Raises EInOutError when the attributes cannot be read.
    static TFileMetadata Of(const UnicodeString& path, const struct stat& status);

    // Gives file (a new file of this process, not yet in anyone's use) this
    // metadata: owner and group where permitted, then the attributes (an
    // access list that the file took from its folder's default list is
    // removed when the old file had none), then the mode bits. Failures to
    // set attributes are skipped; the access list's only lower the rights.
    // Raises EInOutError when the mode cannot be set and the file's mode is
    // not already the one wanted (a file system that refuses chmod), or an
    // inherited access list cannot be removed.
    void GiveTo(TPlainFile& file) const;
    // The times of the old file, for a copy that stands for it.
    void GiveTimesTo(TPlainFile& file) const;

    // The rights (as S_IRWXG bits) that the owning group really had.
    mode_t OwningGroupRights() const;

private:
    bool HasAccessList() const;
    // Sets the attributes; answers whether the file's access list is now
    // the old file's (no list for no list).
    bool GiveAttributesTo(TPlainFile& file) const;

    struct stat status_ {};
    // Attribute names and values, as the kernel gives them.
    std::vector<std::pair<std::string, std::string>> attributes_;
};
