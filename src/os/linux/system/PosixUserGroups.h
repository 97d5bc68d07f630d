// The user's groups from the group database and from the process's credentials.
#pragma once

#include "os/UserGroups.h"

namespace ostrel::os::linux_users {

class PosixUserGroups final : public UserGroupReader {
public:
    // getpwuid and getgrouplist for the configured groups; getgid and getgroups
    // for the session's.
    UserGroups read() override;
};

}  // namespace ostrel::os::linux_users
