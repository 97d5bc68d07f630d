// The per-user settings file: an INI file that is only ever replaced whole.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class QSettings;

namespace ostrel::platform {

class SettingsStore {
public:
    // Reads and writes the INI file at `filePath`; nothing touches the disk
    // until commit(). The folder is created on commit when it is missing.
    explicit SettingsStore(std::string filePath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // `$XDG_CONFIG_HOME/<app>/<app>.conf`, with ~/.config standing in for an unset
    // XDG_CONFIG_HOME.
    static std::string defaultFilePath(const std::string& applicationName);

    const std::string& filePath() const { return filePath_; }

    // @return the stored number as a 32-bit value (4294967295 reads as -1), or
    // `fallback` when the key is missing, is not an unsigned decimal number, or
    // is wider than 32 bits.
    std::int32_t readInt(const std::string& section, const std::string& key, std::int32_t fallback);

    // @return the stored text exactly, leading and trailing spaces included, or
    // `fallback` when the key is missing.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& fallback);

    // Stores `value` as an unsigned 32-bit decimal (-1 is written as 4294967295).
    void writeInt(const std::string& section, const std::string& key, std::int32_t value);
    void writeString(const std::string& section, const std::string& key, const std::string& value);

    // Replaces the file atomically with everything written so far, so that a
    // crash or a full disk leaves the old file whole. An unwritable store is
    // skipped silently. @return true when the file now holds the values.
    bool commit();

private:
    std::string filePath_;
    // The file as last read; it is only ever read, so it never writes the file itself.
    std::unique_ptr<QSettings> settings_;
    // Values written since the last successful commit, by "section/key".
    std::map<std::string, std::string> unsaved_;
};

}  // namespace ostrel::platform
