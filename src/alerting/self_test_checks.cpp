/*
 * Turns facts about the rules, the machine and the folders into German warnings, where an empty
 * list means there is nothing to report. Most functions are handed their facts and only decide on
 * them; writableWarnings() and freeSpaceOf() query the file system themselves. Free space takes
 * two steps: freeSpaceOf() groups the files by file system, and freeSpaceWarnings() then picks out
 * those running low. Its warnings carry a key, the others are plain texts that serve as their own
 * identity.
 */
#include "alerting/self_test_checks.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

namespace lw {

namespace {

constexpr std::size_t kMaxLinesNamed = 10;
// The history's file (kHistoryFileName); the store itself is not needed to look at it.
constexpr const char* kStoreFileName = "verlauf.db";

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Writable for this user: the file where it is, else the folder it would be made in.
bool canWrite(const QString& file) {
    const QFileInfo info(file);
    if (info.exists()) {
        // Something else under that name, such as a folder, counts as not writable.
        return info.isFile() && info.isWritable();
    }
    // Only the direct parent is looked at; if it is missing the answer is no, even where it could
    // be created.
    const QFileInfo folder(info.absolutePath());
    return folder.isDir() && folder.isWritable();
}

}  // namespace

bool rulesSound(const AlarmRules& rules) {
    return std::any_of(rules.rules.begin(), rules.rules.end(),
                       [](const AlarmRule& r) { return r.sound != AlarmSound::None; });
}

bool rulesNotify(const AlarmRules& rules) {
    return std::any_of(rules.rules.begin(), rules.rules.end(),
                       [](const AlarmRule& r) { return r.notify; });
}

std::vector<std::string> soundDeviceWarnings(const AlarmRules& rules, bool deviceFound) {
    // A missing device matters only if some rule wants a sound, so an empty rule list stays
    // silent.
    if (deviceFound || !rulesSound(rules)) {
        return {};
    }
    return {"kein Tonausgabegerät gefunden, der Alarmton kann nicht erklingen"};
}

std::vector<std::string> notificationWarnings(const AlarmRules& rules,
                                              std::optional<bool> serviceFound) {
    // Three states: no value means not known yet and stays silent like a found service; only a
    // definite false can warn.
    if (!serviceFound.has_value() || *serviceFound || !rulesNotify(rules)) {
        return {};
    }
    return {"kein Benachrichtigungsdienst, Hinweise können nicht erscheinen"};
}

std::vector<std::string> trayWarnings(bool trayFound) {
    if (trayFound) {
        return {};
    }
    return {"kein Infobereich (Tray), das Symbol fehlt"};
}

std::vector<std::string> soundOffWarnings(bool soundOn) {
    if (soundOn) {
        return {};
    }
    return {"Alarmton ist ausgeschaltet"};
}

std::vector<std::string> faceWarnings(const AlarmRules& rules, bool window) {
    if (window) {
        return {};
    }
    std::string lines;
    std::size_t named = 0;
    for (const AlarmRule& rule : rules.rules) {
        // A rule that asks for none of the three loses nothing without a window and is not listed.
        if (rule.sound == AlarmSound::None && !rule.notify && !rule.raise) {
            continue;
        }
        // Tested before adding, so the "…" needs an eleventh match: ten matching rules list ten
        // numbers and nothing more, eleven list ten and then the mark.
        if (named == kMaxLinesNamed) {
            lines += ", …";
            break;
        }
        lines += (named == 0 ? "" : ", ") + std::to_string(rule.line);
        ++named;
    }
    // No rule is affected, so the missing window is not worth a warning.
    if (named == 0) {
        return {};
    }
    return {"ohne Fenster wirken Ton, Hinweis und Fenster nicht (alarme.csv Zeile " + lines + ")"};
}

std::vector<std::string> brokerWarnings(bool configured, bool connected, const QString& broker) {
    // Without a configured broker the lack of a connection is normal.
    if (!configured || connected) {
        return {};
    }
    return {"MQTT-Broker " + utf8(broker) + " nicht verbunden"};
}

std::vector<std::string> writableWarnings(const QString& awDatPath, const QString& storeFolder) {
    std::vector<std::string> warnings;
    if (!canWrite(awDatPath)) {
        warnings.push_back("AW.dat (" + utf8(QDir::toNativeSeparators(awDatPath)) +
                           ") ist nicht beschreibbar");
    }
    const QString store = QDir(storeFolder).filePath(QString::fromLatin1(kStoreFileName));
    const QFileInfo folder(storeFolder);
    // For a missing file canWrite() has already looked at the folder; the extra tests count when
    // verlauf.db exists and is writable but its folder is not.
    if (!canWrite(store) || !folder.isDir() || !folder.isWritable()) {
        warnings.push_back("verlauf.db (" + utf8(QDir::toNativeSeparators(store)) +
                           ") ist nicht beschreibbar");
    }
    return warnings;
}

std::vector<SelfTestWarning> freeSpaceWarnings(const std::vector<FreeSpace>& spaces) {
    std::vector<SelfTestWarning> warnings;
    for (const FreeSpace& space : spaces) {
        // Unknown space (negative) is passed over rather than taken for a full disk. The limit
        // itself is still enough: exactly 104857600 bytes gives no warning.
        if (space.bytesFree < 0 || space.bytesFree >= kSelfTestMinFreeBytes) {
            continue;
        }
        // Rounded down, so one byte below the limit reads 99 MB.
        const std::int64_t megabytes = space.bytesFree / (1024 * 1024);
        // The second argument is the key. It leaves out the number, so a drop from 87 to 86 MB
        // remains the same warning in SelfTest::run() instead of being announced as gone and new.
        warnings.emplace_back("nur noch " + std::to_string(megabytes) + " MB frei auf " +
                                  utf8(QDir::toNativeSeparators(space.root)) + " (" +
                                  utf8(space.files.join(QStringLiteral(", "))) + ")",
                              "frei:" + utf8(space.root));
    }
    return warnings;
}

std::vector<FreeSpace> freeSpaceOf(const QString& awDatPath, const QString& storeFolder) {
    std::vector<FreeSpace> spaces;
    const auto add = [&spaces](const QString& folder, const QString& file) {
        const QStorageInfo storage(folder);
        // A file system that can't be queried gets no entry, and so never leads to a warning about
        // space.
        if (!storage.isValid() || !storage.isReady()) {
            return;
        }
        const QString root = storage.rootPath();
        // Files are joined by mount root: with both on "/" there is one entry naming both files,
        // and hence one warning; with separate roots there are two.
        for (FreeSpace& space : spaces) {
            if (space.root == root) {
                space.files << file;
                return;
            }
        }
        spaces.push_back({root, storage.bytesAvailable(), {file}});
    };
    // AW.dat goes first, which fixes the order of the entries and of the names within a shared
    // one.
    add(QFileInfo(awDatPath).absolutePath(), QStringLiteral("AW.dat"));
    add(storeFolder, QStringLiteral("verlauf.db"));
    return spaces;
}

}  // namespace lw
