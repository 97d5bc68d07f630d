// Runs a program under the system call filter of a systemd unit, where systemd is
// not there to apply it: the unit's SystemCallFilter=, SystemCallArchitectures=,
// RestrictAddressFamilies= and MemoryDenyWriteExecute= lines, loaded with
// libseccomp as systemd would load them, then exec().
//
// Usage: service_sandbox <unit file> <program> [argument...]
//
// The groups (@system-service...) are expanded by `systemd-analyze syscall-filter`,
// so the set is the one this machine's systemd would build. Lines are taken in
// order, as systemd takes them: the first decides between an allow list and a deny
// list, a later "~" line takes calls out of an allow list, a later plain line puts
// them back. A call outside the filter kills the process with SIGSYS (systemd's
// default action); a socket of a family not allowed fails with EAFNOSUPPORT;
// writable-and-executable memory fails with EPERM.
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "service_sandbox: " << message << '\n';
    std::exit(125);
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The system calls of a group, its nested groups expanded, as systemd-analyze lists them.
void expandGroup(const std::string& group, std::set<std::string>& calls, std::set<std::string>& seen) {
    if (!seen.insert(group).second)
        return;
    const std::string command = "systemd-analyze syscall-filter --no-pager '" + group + "' 2>/dev/null";
    FILE* listing = ::popen(command.c_str(), "r");
    if (!listing)
        fail("cannot run systemd-analyze");
    std::string text;
    char buffer[4096];
    for (std::size_t size; (size = std::fread(buffer, 1, sizeof buffer, listing)) > 0;)
        text.append(buffer, size);
    if (::pclose(listing) != 0 || text.empty())
        fail("systemd-analyze does not know the group " + group);
    std::istringstream lines(text);
    bool first = true;
    for (std::string line; std::getline(lines, line); first = false) {
        const auto words = wordsOf(line);
        if (first || words.empty() || words.front().starts_with('#'))
            continue;  // the group's own name, comments
        if (words.front().starts_with('@'))
            expandGroup(words.front(), calls, seen);
        else
            calls.insert(words.front());
    }
}

std::set<std::string> callsOf(const std::vector<std::string>& names) {
    std::set<std::string> calls;
    for (const std::string& name : names) {
        if (name.starts_with('@')) {
            std::set<std::string> seen;
            expandGroup(name, calls, seen);
        } else {
            calls.insert(name);
        }
    }
    return calls;
}

// What the unit asks of the process, as systemd would build it.
struct Sandbox {
    bool haveFilter = false;
    bool allowList = true;
    std::set<std::string> calls;
    bool nativeOnly = false;
    bool haveFamilies = false;
    std::set<int> families;
    bool denyWriteExecute = false;
};

int familyNumber(const std::string& name) {
    static const std::pair<const char*, int> known[] = {
        {"AF_UNIX", AF_UNIX},       {"AF_INET", AF_INET},     {"AF_INET6", AF_INET6},
        {"AF_NETLINK", AF_NETLINK}, {"AF_PACKET", AF_PACKET},
    };
    for (const auto& [text, number] : known)
        if (name == text)
            return number;
    fail("unknown address family " + name);
}

Sandbox sandboxOf(const std::string& unitPath) {
    std::ifstream unit(unitPath);
    if (!unit)
        fail("cannot read " + unitPath);
    Sandbox sandbox;
    for (std::string line; std::getline(unit, line);) {
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (key == "SystemCallFilter") {
            const bool deny = value.starts_with('~');
            const std::set<std::string> calls = callsOf(wordsOf(deny ? value.substr(1) : value));
            if (!sandbox.haveFilter) {
                sandbox.haveFilter = true;
                sandbox.allowList = !deny;
                sandbox.calls = calls;
            } else if (deny == sandbox.allowList) {
                for (const std::string& call : calls)
                    sandbox.calls.erase(call);
            } else {
                sandbox.calls.insert(calls.begin(), calls.end());
            }
        } else if (key == "SystemCallArchitectures") {
            sandbox.nativeOnly = value == "native";
        } else if (key == "RestrictAddressFamilies") {
            if (value.starts_with('~'))
                fail("a deny list of address families is not supported here");
            sandbox.haveFamilies = true;
            for (const std::string& family : wordsOf(value))
                sandbox.families.insert(familyNumber(family));
        } else if (key == "MemoryDenyWriteExecute") {
            sandbox.denyWriteExecute = value == "yes" || value == "true";
        }
    }
    return sandbox;
}

// A filter that lets everything through but what `add` names; loaded at once.
template <typename Add>
void loadFilter(uint32_t defaultAction, Add add) {
    scmp_filter_ctx filter = seccomp_init(defaultAction);
    if (!filter)
        fail("seccomp_init failed");
    add(filter);
    if (const int error = seccomp_load(filter); error != 0)
        fail(std::string("seccomp_load: ") + std::strerror(-error));
    seccomp_release(filter);
}

void check(int result, const std::string& what) {
    if (result != 0)
        fail(what + ": " + std::strerror(-result));
}

void apply(const Sandbox& sandbox) {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        fail("PR_SET_NO_NEW_PRIVS refused");
    if (sandbox.haveFamilies) {
        loadFilter(SCMP_ACT_ALLOW, [&](scmp_filter_ctx filter) {
            for (int family = 0; family < AF_MAX; ++family) {
                if (!sandbox.families.contains(family))
                    check(seccomp_rule_add(filter, SCMP_ACT_ERRNO(EAFNOSUPPORT), SCMP_SYS(socket), 1,
                                           SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(family))),
                          "socket family rule");
            }
        });
    }
    if (sandbox.denyWriteExecute) {
        loadFilter(SCMP_ACT_ALLOW, [](scmp_filter_ctx filter) {
            constexpr scmp_datum_t writeExecute = PROT_WRITE | PROT_EXEC;
            check(seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(mmap), 1,
                                   SCMP_A2(SCMP_CMP_MASKED_EQ, writeExecute, writeExecute)),
                  "mmap rule");
            for (const int call : {SCMP_SYS(mprotect), SCMP_SYS(pkey_mprotect)})
                check(seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1,
                                       SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC)),
                      "mprotect rule");
            check(seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(shmat), 1,
                                   SCMP_A2(SCMP_CMP_MASKED_EQ, SHM_EXEC, SHM_EXEC)),
                  "shmat rule");
        });
    }
    // The call filter last: loading another filter after it would need seccomp() itself.
    // Each filter is built for the native ABI only: a call through another ABI meets
    // libseccomp's bad-architecture action, a kill, as SystemCallArchitectures=native.
    if (sandbox.haveFilter) {
        const uint32_t listed = sandbox.allowList ? SCMP_ACT_ALLOW : SCMP_ACT_KILL_PROCESS;
        const uint32_t others = sandbox.allowList ? SCMP_ACT_KILL_PROCESS : SCMP_ACT_ALLOW;
        loadFilter(others, [&](scmp_filter_ctx filter) {
            for (const std::string& name : sandbox.calls) {
                const int number = seccomp_syscall_resolve_name(name.c_str());
                if (number != __NR_SCMP_ERROR)
                    seccomp_rule_add(filter, listed, number, 0);  // a pseudo-call of another ABI fails: fine
            }
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: service_sandbox <unit file> <program> [argument...]\n";
        return 2;
    }
    const Sandbox sandbox = sandboxOf(argv[1]);
    if (!sandbox.haveFilter)
        fail(std::string("no SystemCallFilter= in ") + argv[1]);
    apply(sandbox);
    ::execv(argv[2], argv + 2);
    fail(std::string("cannot run ") + argv[2] + ": " + std::strerror(errno));
}
