// The per-user settings file: an INI file that is only ever replaced whole, and
// in which a save changes only the values that changed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "os/WholeFiles.h"
#include "settings/IniText.h"

namespace ostrel::settings {

class SettingsStore {
public:
    // Reads the INI file at `filePath` once, through `files`; nothing touches the disk until commit().
    // The folder is created on commit when it is missing.
    SettingsStore(std::string filePath, os::WholeFiles& files);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // `$XDG_CONFIG_HOME/<app>/<app>.conf`, with ~/.config standing in for an unset
    // XDG_CONFIG_HOME.
    static std::string defaultFilePath(const std::string& applicationName);

    const std::string& filePath() const { return filePath_; }

    // Why the file could not be read when the store was made, as "<path>: <reason>";
    // nullopt when it was read or does not exist. Every read then gives its fallback.
    std::optional<std::string> loadProblem() const { return loadProblem_; }

    // @return the stored number as a 32-bit value (4294967295 reads as -1), or
    // `fallback` when the key is missing, is not an unsigned decimal number, or
    // is wider than 32 bits.
    std::int32_t readInt(const std::string& section, const std::string& key, std::int32_t fallback) const;

    // @return the stored text exactly, leading and trailing spaces included, or
    // `fallback` when the key is missing.
    std::string readString(const std::string& section, const std::string& key, const std::string& fallback) const;

    // Stores `value` as an unsigned 32-bit decimal (-1 is written as 4294967295).
    // Section and key are plain names: letters, digits and no INI punctuation.
    void writeInt(const std::string& section, const std::string& key, std::int32_t value);
    void writeString(const std::string& section, const std::string& key, const std::string& value);

    // Replaces the file atomically with what it holds now plus everything written so
    // far, so that a crash or a full disk leaves the old file whole. Each value
    // written that differs from the file's is changed on its own line, a new key
    // added to its section, and every other byte (comments, order, spacing,
    // unknown keys and sections) kept as the user wrote it. A symbolic link
    // stays a link: its target is replaced. A file that exists but cannot be read is
    // never replaced. A damaged file is first kept beside the new one as "<name>.bak".
    // An unwritable store is skipped silently. @return true when the file now holds the values.
    bool commit();

private:
    std::optional<std::string> valueOf(const std::string& section, const std::string& key) const;

    std::string filePath_;
    os::WholeFiles& files_;
    std::optional<std::string> loadProblem_;
    // The file as last read or written.
    IniValues stored_;
    // Values written since the last successful commit.
    IniValues unsaved_;
};

}  // namespace ostrel::settings
