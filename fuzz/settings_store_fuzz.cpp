// The load-save round trip of the settings file, as the window saves it: read
// section "Initial", write it back, commit. Whatever the decoder accepted is kept:
// every key the save does not write stays byte for byte, the section reads back
// the same values, a stored switch reads alike in both faces and keeps its text,
// a damaged file is kept whole as "<name>.bak", and a second save changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "os/WholeFiles.h"
#include "settings/IniText.h"
#include "settings/PulseSettings.h"
#include "settings/SettingsStore.h"

namespace {

using namespace ostrel;

// Files held in memory; the folder of each exists (/tmp).
class MemoryFiles final : public os::WholeFiles {
public:
    std::map<std::string, std::string> files;

    os::FileRead read(const std::string& path, std::size_t sizeLimit) override {
        const auto found = files.find(path);
        if (found == files.end())
            return {};
        if (found->second.size() > sizeLimit)
            return {os::FileRead::Outcome::Failed, {}, "File too large", {}};
        return {os::FileRead::Outcome::Read, found->second, {}, {}};
    }
    std::string replacementTarget(const std::string& path) override { return path; }
    int replace(const std::string& target, const std::string& bytes) override {
        files[target] = bytes;
        return 0;
    }
    int publish(const std::string& path, const std::string& bytes) override { return replace(path, bytes); }
    int save(const std::string& target, const std::string& bytes) override { return replace(target, bytes); }
    os::PathTarget lookUp(const std::string& path) override {
        os::PathTarget target;
        if (files.contains(path))
            target.kind = os::PathTarget::Kind::Regular;
        return target;
    }
};

const std::string kPath = "/tmp/ostrelo.conf";

std::string saveAsTheWindowDoes(MemoryFiles& files) {
    settings::SettingsStore store(kPath, files);
    const settings::PulseSettings values = settings::readPulseSettings(store, settings::windowDefaults());
    settings::writePulseSettings(store, values);
    if (!store.commit())
        std::abort();
    return files.files.at(kPath);
}

settings::PulseSettings sectionOf(MemoryFiles& files) {
    const settings::SettingsStore store(kPath, files);
    return settings::readPulseSettings(store, settings::windowDefaults());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    MemoryFiles files;
    files.files[kPath] = original;
    const settings::ParsedIni before = settings::parseIni(original);
    const settings::PulseSettings sectionBefore = sectionOf(files);

    const std::string saved = saveAsTheWindowDoes(files);
    const settings::ParsedIni after = settings::parseIni(saved);
    if (after.damaged)
        std::abort();
    std::set<std::string> written{settings::kPortKey};
    for (const settings::SwitchKey& key : settings::switchKeys())
        written.insert(key.name);
    for (const settings::ValueKey& key : settings::valueKeys())
        written.insert(key.name);
    for (const auto& [section, keys] : before.values) {
        for (const auto& [key, value] : keys) {
            if (section == settings::kPulseSection && written.contains(key))
                continue;
            const auto keptSection = after.values.find(section);
            if (keptSection == after.values.end() || keptSection->second.find(key) == keptSection->second.end() ||
                keptSection->second.at(key) != value)
                std::abort();  // lost or changed
        }
    }
    if (sectionOf(files) != sectionBefore)
        std::abort();
    // A switch reads alike whichever face reads it, and a save that turned none
    // keeps its text as the user wrote it.
    const settings::SettingsStore store(kPath, files);
    const settings::PulseSettings window =
        settings::switchesOnOrOff(settings::readPulseSettings(store, settings::windowDefaults()));
    const settings::PulseSettings headless =
        settings::switchesOnOrOff(settings::readPulseSettings(store, settings::headlessDefaults()));
    const auto pulseKeys = before.values.find(settings::kPulseSection);
    for (const settings::SwitchKey& key : settings::switchKeys()) {
        if (pulseKeys == before.values.end() || !pulseKeys->second.contains(key.name))
            continue;
        if (window.*key.field != headless.*key.field ||
            after.values.at(settings::kPulseSection).at(key.name) != pulseKeys->second.at(key.name))
            std::abort();
    }
    const auto backup = files.files.find(kPath + ".bak");
    if (before.damaged != (backup != files.files.end()) || (before.damaged && backup->second != original))
        std::abort();
    if (saveAsTheWindowDoes(files) != saved)
        std::abort();
    return 0;
}
