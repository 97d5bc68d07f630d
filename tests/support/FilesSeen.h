// Whole files as a metrics collector finds them: each publication kept, or a failure.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "os/WholeFiles.h"

namespace ostrel::test {

// The publications, each as the collector would find the file; or a failure.
class FilesSeen : public os::WholeFiles {
public:
    os::FileRead read(const std::string&, std::size_t) override { return {}; }
    std::string replacementTarget(const std::string& path) override { return path; }
    int replace(const std::string&, const std::string&) override { return EPERM; }
    int save(const std::string&, const std::string&) override { return EPERM; }
    os::PathTarget lookUp(const std::string&) override { return {}; }
    int publish(const std::string& path, const std::string& bytes) override {
        if (error != 0)
            return error;
        published.push_back(path + ": " + bytes.substr(bytes.find("ostrel_running{")));
        return 0;
    }

    int error = 0;
    std::vector<std::string> published;
};

}  // namespace ostrel::test
