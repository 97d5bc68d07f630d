// The real files of the disk, for settings stores in a test's temporary folder.
#pragma once

#include "os/linux/system/PosixWholeFiles.h"

namespace ostrel::test {

inline os::WholeFiles& diskFiles() {
    static os::linux_file::PosixWholeFiles files;
    return files;
}

}  // namespace ostrel::test
