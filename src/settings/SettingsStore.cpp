// The per-user INI file: read once, kept in memory, and replaced whole by a commit.
#include "settings/SettingsStore.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <utility>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "os/WholeFiles.h"

namespace ostrel::settings {
namespace {

// Far above any settings file this program writes; keeps a file that is not one
// (a link to a disk image, say) from being read into memory.
constexpr std::size_t kFileSizeLimit = 1 << 20;

// Decimal digits only, nothing around them, no wider than 32 bits.
std::optional<std::uint32_t> parseUnsigned32(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<std::uint64_t>(digit - '0');
        if (number > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(number);
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

}  // namespace

SettingsStore::SettingsStore(std::string filePath, os::WholeFiles& files)
    : filePath_(std::move(filePath)), files_(files) {
    const os::FileRead file = files_.read(filePath_, kFileSizeLimit);
    if (file.outcome == os::FileRead::Outcome::Failed) {
        loadProblem_ = filePath_ + ": " + file.reason;
    }
    stored_ = parseIni(file.bytes).values;
}

std::string SettingsStore::defaultFilePath(const std::string& applicationName) {
    // The base-directory convention ignores an empty or relative XDG_CONFIG_HOME.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string folder =
        configHome != nullptr && configHome[0] == '/' ? std::string(configHome) : homeFolder() + "/.config";
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + '/' + applicationName + '/' + applicationName + ".conf";
}

std::optional<std::string> SettingsStore::valueOf(const std::string& section, const std::string& key) const {
    for (const IniValues* layer : {&unsaved_, &stored_}) {
        if (const auto keys = layer->find(section); keys != layer->end()) {
            if (const auto value = keys->second.find(key); value != keys->second.end()) {
                return value->second;
            }
        }
    }
    return std::nullopt;
}

std::int32_t SettingsStore::readInt(const std::string& section, const std::string& key, std::int32_t fallback) const {
    const std::optional<std::string> value = valueOf(section, key);
    const auto number = value ? parseUnsigned32(*value) : std::nullopt;
    return number ? static_cast<std::int32_t>(*number) : fallback;
}

std::string SettingsStore::readString(const std::string& section, const std::string& key,
                                      const std::string& fallback) const {
    return valueOf(section, key).value_or(fallback);
}

void SettingsStore::writeInt(const std::string& section, const std::string& key, std::int32_t value) {
    unsaved_[section][key] = std::to_string(static_cast<std::uint32_t>(value));
}

void SettingsStore::writeString(const std::string& section, const std::string& key, const std::string& value) {
    unsaved_[section][key] = value;
}

bool SettingsStore::commit() {
    // The file as it stands now (another instance may have changed it), under our values.
    const os::FileRead file = files_.read(filePath_, kFileSizeLimit);
    if (file.outcome == os::FileRead::Outcome::Failed) {
        return false;
    }
    ParsedIni current = parseIni(file.bytes);
    // What the user wrote stays as written, each changed value in its place; a
    // damaged file is written anew from what could be read, its old text kept beside it.
    std::string text;
    if (current.damaged) {
        for (const auto& [section, keys] : unsaved_)
            for (const auto& [key, value] : keys)
                current.values[section][key] = value;
        text = formatIni(current.values);
    } else {
        text = editIni(file.bytes, unsaved_);
        current = parseIni(text);
    }
    const std::string target = files_.replacementTarget(filePath_);
    if (!QDir().mkpath(QFileInfo(QString::fromStdString(target)).absolutePath())) {
        return false;
    }
    // What could not be read from a damaged file stays at hand for the user.
    if (current.damaged && files_.replace(target + ".bak", file.bytes) != 0) {
        return false;
    }
    if (files_.replace(target, text) != 0) {
        return false;
    }
    stored_ = std::move(current.values);
    unsaved_.clear();
    return true;
}

}  // namespace ostrel::settings
