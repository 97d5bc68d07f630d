// The groups the user belongs to, as configured and as this login session has them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ostrel::os {

struct UserGroups {
    std::string userName;              // or the user id as text
    std::vector<unsigned> configured;  // /etc/group (and the primary group) today
    std::vector<unsigned> session;     // the process's real and supplementary groups
    std::optional<unsigned> dialout;   // the id of group "dialout", which serial devices get, if there is one
};

class UserGroupReader {
public:
    virtual ~UserGroupReader() = default;
    // The real user of this process.
    virtual UserGroups read() = 0;
};

}  // namespace ostrel::os
