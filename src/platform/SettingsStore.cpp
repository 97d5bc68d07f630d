// The per-user INI file: QSettings reads and formats it; a commit replaces it by a rename.
#include "platform/SettingsStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>

namespace ostrel::platform {
namespace {

using SettingsValues = QMap<QString, QVariant>;

std::string settingsKey(const std::string& section, const std::string& key) {
    return section + '/' + key;
}

std::unique_ptr<QSettings> openSettingsFile(const std::string& filePath) {
    return std::make_unique<QSettings>(QString::fromStdString(filePath), QSettings::IniFormat);
}

// Decimal digits only, nothing around them, no wider than 32 bits. QSettings has already
// dropped the spaces around an unquoted value; a value that holds a comma reads as a list.
std::optional<std::uint32_t> parseUnsigned32(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    const QString text = value.toString();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    std::uint64_t number = 0;
    for (const QChar digit : text) {
        if (digit < u'0' || digit > u'9') {
            return std::nullopt;
        }
        number = number * 10 + (digit.unicode() - u'0');
        if (number > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(number);
}

// Writes `values` as the whole INI file at `path`, by way of `scratchPath`.
// QSettings::sync() reports success for a file the kernel took only in part (a short
// write on a full disk or past the file-size limit), and a reader opened on the same
// path is served from QSettings' in-memory copy. So the file is written under one name
// and read back, from the disk, under a name QSettings has not seen.
bool writeWholeFile(const QString& scratchPath, const QString& path,
                    const SettingsValues& values) {
    QFile::remove(scratchPath);  // QSettings would merge anything already there
    {
        QSettings writer(scratchPath, QSettings::IniFormat);
        for (auto entry = values.cbegin(); entry != values.cend(); ++entry) {
            writer.setValue(entry.key(), entry.value());
        }
        writer.sync();
        if (writer.status() != QSettings::NoError) {
            QFile::remove(scratchPath);
            return false;
        }
    }
    if (std::rename(QFile::encodeName(scratchPath).constData(),
                    QFile::encodeName(path).constData()) != 0) {
        QFile::remove(scratchPath);
        return false;
    }
    const QSettings reader(path, QSettings::IniFormat);
    const QStringList keys = reader.allKeys();
    if (reader.status() != QSettings::NoError || keys.size() != values.size()) {
        return false;
    }
    for (const QString& key : keys) {
        const auto expected = values.constFind(key);
        if (expected == values.cend() || *expected != reader.value(key)) {
            return false;
        }
    }
    return true;
}

// QSettings serves a file from memory for as long as its size and its modification time,
// to the millisecond, look unchanged. A replacement of the same size written within the
// same millisecond as the file it replaces gets its time moved 1 ms past the old one's,
// so that no reader in this process keeps the old values.
bool setApartFromReplaced(const QString& replacement, const QString& replaced) {
    using namespace std::chrono;
    struct stat next {};
    struct stat previous {};
    if (::stat(QFile::encodeName(replaced).constData(), &previous) != 0) {
        return true;
    }
    if (::stat(QFile::encodeName(replacement).constData(), &next) != 0) {
        return false;
    }
    const auto modified = [](const timespec& time) {
        return seconds(time.tv_sec) + nanoseconds(time.tv_nsec);
    };
    const nanoseconds previousTime = modified(previous.st_mtim);
    if (next.st_size != previous.st_size ||
        floor<milliseconds>(modified(next.st_mtim)) != floor<milliseconds>(previousTime)) {
        return true;
    }
    const nanoseconds movedTime = previousTime + milliseconds(1);
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(floor<seconds>(movedTime).count()),
         static_cast<long>((movedTime - floor<seconds>(movedTime)).count())}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(replacement).constData(), times, 0) == 0;
}

// The data reaches the disk before the rename, so a crash leaves either file whole.
bool flushToDisk(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return home;
    }
    const passwd* user = ::getpwuid(::getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

}  // namespace

SettingsStore::SettingsStore(std::string filePath)
    : filePath_(std::move(filePath)), settings_(openSettingsFile(filePath_)) {}

SettingsStore::~SettingsStore() = default;

std::string SettingsStore::defaultFilePath(const std::string& applicationName) {
    // The base-directory convention ignores an empty or relative XDG_CONFIG_HOME.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    std::string folder = configHome != nullptr && configHome[0] == '/'
                             ? std::string(configHome)
                             : homeFolder() + "/.config";
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    return folder + '/' + applicationName + '/' + applicationName + ".conf";
}

std::int32_t SettingsStore::readInt(const std::string& section, const std::string& key,
                                    std::int32_t fallback) {
    const std::string fullKey = settingsKey(section, key);
    const auto unsaved = unsaved_.find(fullKey);
    const QVariant value = unsaved != unsaved_.end()
                               ? QVariant(QString::fromStdString(unsaved->second))
                               : settings_->value(QString::fromStdString(fullKey));
    const auto number = parseUnsigned32(value);
    return number ? static_cast<std::int32_t>(*number) : fallback;
}

std::string SettingsStore::readString(const std::string& section, const std::string& key,
                                      const std::string& fallback) {
    const std::string fullKey = settingsKey(section, key);
    if (const auto unsaved = unsaved_.find(fullKey); unsaved != unsaved_.end()) {
        return unsaved->second;
    }
    const QVariant value = settings_->value(QString::fromStdString(fullKey));
    if (!value.isValid()) {
        return fallback;
    }
    // A hand-written value with unquoted commas reads as a list; its items are joined
    // back with the commas (the spaces around each item are already gone).
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(u',').toStdString();
    }
    return value.toString().toStdString();
}

void SettingsStore::writeInt(const std::string& section, const std::string& key,
                             std::int32_t value) {
    // Kept as text, so the file shows the plain number rather than a typed @Variant.
    unsaved_[settingsKey(section, key)] = std::to_string(static_cast<std::uint32_t>(value));
}

void SettingsStore::writeString(const std::string& section, const std::string& key,
                                const std::string& value) {
    unsaved_[settingsKey(section, key)] = value;
}

bool SettingsStore::commit() {
    const QString target = QString::fromStdString(filePath_);
    const QFileInfo targetInfo(target);
    if (!QDir().mkpath(targetInfo.absolutePath())) {
        return false;
    }

    // The file as it stands now (another instance may have changed it), under our values.
    settings_ = openSettingsFile(filePath_);
    SettingsValues values;
    for (const QString& key : settings_->allKeys()) {
        if (!key.isEmpty()) {  // a bare "=" line in a damaged file
            values.insert(key, settings_->value(key));
        }
    }
    for (const auto& [key, value] : unsaved_) {
        values.insert(QString::fromStdString(key), QString::fromStdString(value));
    }

    // Staged next to the file, so the renames stay within one file system.
    QTemporaryFile staged(target + QStringLiteral(".XXXXXX"));
    if (!staged.open()) {
        return false;
    }
    staged.close();
    if (!writeWholeFile(staged.fileName() + QStringLiteral(".new"), staged.fileName(), values)) {
        return false;
    }
    if (targetInfo.exists()) {
        staged.setPermissions(targetInfo.permissions());
    }
    if (!setApartFromReplaced(staged.fileName(), target) || !flushToDisk(staged.fileName())) {
        return false;
    }
    if (std::rename(QFile::encodeName(staged.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        return false;
    }
    staged.setAutoRemove(false);
    unsaved_.clear();
    settings_ = openSettingsFile(filePath_);
    return true;
}

}  // namespace ostrel::platform
