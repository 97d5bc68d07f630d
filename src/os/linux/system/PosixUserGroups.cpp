// Reads the real user's groups two ways, so that a login older than a group change shows.
#include "os/linux/system/PosixUserGroups.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>

namespace ostrel::os::linux_users {
namespace {

std::vector<unsigned> sessionGroups() {
    std::vector<unsigned> groups{static_cast<unsigned>(::getgid())};
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> supplementary(static_cast<std::size_t>(count));
        const int read = ::getgroups(count, supplementary.data());
        for (int i = 0; i < read; ++i)
            groups.push_back(static_cast<unsigned>(supplementary[static_cast<std::size_t>(i)]));
    }
    return groups;
}

std::vector<unsigned> configuredGroups(const passwd& user) {
    int count = 32;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // Too small a buffer: the call says how many there are, and a second call fills them.
    if (::getgrouplist(user.pw_name, user.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(user.pw_name, user.pw_gid, groups.data(), &count) < 0)
            count = 0;
    }
    return {groups.begin(), groups.begin() + std::max(count, 0)};
}

}  // namespace

UserGroups PosixUserGroups::read() {
    UserGroups groups;
    groups.session = sessionGroups();
    const uid_t uid = ::getuid();
    if (const passwd* user = ::getpwuid(uid)) {
        groups.userName = user->pw_name;
        groups.configured = configuredGroups(*user);
    } else {
        groups.userName = std::to_string(uid);
        groups.configured = {static_cast<unsigned>(::getgid())};
    }
    if (const group* dialout = ::getgrnam("dialout"))
        groups.dialout = static_cast<unsigned>(dialout->gr_gid);
    return groups;
}

}  // namespace ostrel::os::linux_users
