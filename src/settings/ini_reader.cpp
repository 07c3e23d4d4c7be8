#include "settings/ini_reader.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QVariant>
#include <stdexcept>
#include <utility>

#include "core/file_error_text.h"
#include "settings/leitwerk_ini.h"

namespace lw {

namespace {

// A name missing from the table is a mistake in the calling code, not in the user's file, hence an
// exception instead of a reported problem.
const IniKey& keyNamed(const char* name) {
    for (const IniKey& key : kLeitwerkIniKeys) {
        if (std::string_view(key.name) == name) {
            return key;
        }
    }
    throw std::logic_error(std::string("leitwerk.ini: no such key in the table: ") + name);
}

// "[Alarmierung] DoppelSek", as the user sees the key in the file.
std::string shownKey(const IniKey& key) {
    const std::string_view name(key.name);
    const std::size_t slash = name.find('/');
    return "[" + std::string(name.substr(0, slash)) + "] " + std::string(name.substr(slash + 1));
}

// The value as a line of AW.dat may carry it: no control characters (QSettings turns "\n" in
// the file into a line end), and not longer than a line needs.
std::string shownValue(const QString& value) {
    // A value of 50 characters shows its first 40 followed by "...", 43 in all.
    constexpr qsizetype kLongest = 40;
    QString shown = value.left(kLongest);
    for (QChar& c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            c = QChar(' ');
        }
    }
    if (value.size() > kLongest) {
        shown += QStringLiteral("...");
    }
    return shown.toStdString();
}

// Describes the valid values for the problem line, taken from the same table entry the check uses,
// so message and check cannot drift apart.
std::string allowed(const IniKey& key) {
    if (key.kind == IniKind::Flag) {
        return "0 oder 1, ja oder nein";
    }
    if (key.kind == IniKind::Words) {
        return "eins oder mehrere von " +
               QString::fromLatin1(key.words).replace(',', ", ").toStdString();
    }
    return std::to_string(key.min) + " bis " + std::to_string(key.max);
}

// "Sekunden, ... (0 bis 3600, Vorgabe 10)".
std::string commentOf(const IniKey& key) {
    std::string comment = key.meaning;
    if (key.kind == IniKind::Text) {
        return comment;
    }
    return comment + " (" + allowed(key) + ", Vorgabe " + key.fallback + ")";
}

// The key as one line of the file changes it: section, key, value.
IniLineChange changeOf(const char* name, std::string value, std::string comment) {
    const std::string_view whole(name);
    const std::size_t slash = whole.find('/');
    return {std::string(whole.substr(0, slash)), std::string(whole.substr(slash + 1)),
            std::move(value), std::move(comment)};
}

std::optional<bool> parseFlag(const QString& value) {
    const QString word = value.toLower();
    if (word == "1" || word == "ja" || word == "true") {
        return true;
    }
    if (word == "0" || word == "nein" || word == "false") {
        return false;
    }
    return std::nullopt;
}

}  // namespace

IniReader::IniReader(const std::string& folder, bool readOnly)
    : m_ini(QString::fromStdString(folder) + "/" + kLeitwerkIniName, QSettings::IniFormat),
      m_readOnly(readOnly) {
    // A read-only folder's file is only read; every getter falls back to the default of a
    // missing key by itself.
    if (m_readOnly) {
        return;
    }
    for (const IniKey& key : kLeitwerkIniKeys) {
        if (!m_ini.contains(key.name)) {
            m_missing.push_back(changeOf(key.name, key.fallback, commentOf(key)));
        }
    }
}

// A key that is present but empty gives an empty string, not nullopt. The default therefore does
// not step in for it: an empty number or flag is reported as invalid, and an empty text stays
// empty.
std::optional<QString> IniReader::raw(const char* key) const {
    if (!m_ini.contains(key)) {
        return std::nullopt;
    }
    const QVariant value = m_ini.value(key);
    // A value with a comma comes back as a list.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(',').trimmed();
    }
    return value.toString().trimmed();
}

void IniReader::invalid(const IniKey& key, const QString& value, const std::string& consequence) {
    m_problems.push_back(std::string(kLeitwerkIniName) + " " + shownKey(key) + "=" +
                         shownValue(value) + " ist ungültig (" + allowed(key) + ")" + consequence);
}

bool IniReader::flag(const char* name) {
    const IniKey& key = keyNamed(name);
    const QString value = raw(name).value_or(QString::fromLatin1(key.fallback));
    if (const std::optional<bool> parsed = parseFlag(value)) {
        return *parsed;
    }
    invalid(key, value, std::string(", es gilt ") + key.fallback);
    // Relies on the table writing flag defaults as "0" or "1"; a default of "ja" would be read as
    // false here.
    return std::string_view(key.fallback) == "1";
}

// Adds the problem itself, with the consequence in place of a default, so the caller only has to
// decide what nullopt means for it.
std::optional<bool> IniReader::strictFlag(const char* name, const std::string& consequence) {
    const IniKey& key = keyNamed(name);
    const QString value = raw(name).value_or(QString::fromLatin1(key.fallback));
    const std::optional<bool> parsed = parseFlag(value);
    if (!parsed) {
        invalid(key, value, "; " + consequence);
    }
    return parsed;
}

long long IniReader::number(const char* name) {
    const IniKey& key = keyNamed(name);
    const long long fallback = std::stoll(key.fallback);
    const QString value = raw(name).value_or(QString::fromLatin1(key.fallback));
    bool ok = false;
    const long long parsed = value.toLongLong(&ok);
    // ok is false for text that is no number and also for one too large for long long.
    // DoppelSek=4000 parses but exceeds the maximum of 3600, so it is reported and 10 applies.
    if (ok && parsed >= key.min && parsed <= key.max) {
        return parsed;
    }
    invalid(key, value, ", es gilt " + std::to_string(fallback));
    return fallback;
}

std::vector<std::string> IniReader::words(const char* name) {
    const IniKey& key = keyNamed(name);
    const QStringList known = QString::fromLatin1(key.words).split(',');
    // All or nothing: one unknown word rejects the whole list, so "zvei,abc" gives the default and
    // not just "zvei". An empty value splits into one empty word, which is unknown as well.
    // Duplicates are kept.
    const auto read = [&known](const QString& value) -> std::optional<std::vector<std::string>> {
        std::vector<std::string> words;
        for (const QString& word : value.split(',')) {
            const QString w = word.trimmed().toLower();
            if (!known.contains(w)) {
                return std::nullopt;
            }
            words.push_back(w.toStdString());
        }
        return words;
    };
    const QString value = raw(name).value_or(QString::fromLatin1(key.fallback));
    if (std::optional<std::vector<std::string>> words = read(value)) {
        return *words;
    }
    invalid(key, value, std::string(", es gilt ") + key.fallback);
    // Dereferenced without a check, so the table's default for a Words key must itself consist of
    // words from its list.
    return *read(QString::fromLatin1(key.fallback));
}

std::string IniReader::text(const char* name) {
    const IniKey& key = keyNamed(name);
    return raw(name).value_or(QString::fromLatin1(key.fallback)).toStdString();
}

void IniReader::replace(const char* key, const std::string& value) {
    if (m_readOnly) {
        return;
    }
    const IniKey& known = keyNamed(key);
    m_replaced.push_back(changeOf(known.name, value, commentOf(known)));
}

std::string IniReader::write() {
    if (m_missing.empty() && m_replaced.empty()) {
        return {};
    }
    const std::vector<IniLineChange> missing = std::exchange(m_missing, {});
    const std::vector<IniLineChange> replaced = std::exchange(m_replaced, {});
    const QString path = m_ini.fileName();
    const std::string shown = QDir::toNativeSeparators(path).toStdString();
    const auto failed = [&shown](const QFileDevice& file) {
        return std::string(kLeitwerkIniName) +
               " kann nicht geschrieben werden: " + fileErrorText(file) + " (" + shown +
               "); fehlende Einstellungen gelten mit ihren Vorgaben";
    };
    // The file as it stands, byte for byte; one that exists but cannot be read is never
    // replaced by the defaults alone.
    QByteArray before;
    if (QFile file(path); file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            return failed(file);
        }
        before = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            return failed(file);
        }
    }
    const std::string after = changedIniText(before.toStdString(), missing, replaced);
    // Beside the old file and renamed over it once whole, so that the old one stays as it is
    // until then; unbuffered, so that a write cut short shows before the commit (as
    // writeSettingsFileBytes does for telnet.ini).
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return failed(out);
    }
    const auto size = static_cast<qint64>(after.size());
    for (qint64 written = 0; written < size;) {
        const qint64 n = out.write(after.data() + written, size - written);
        if (n <= 0) {
            const std::string message = failed(out);
            out.cancelWriting();
            return message;
        }
        written += n;
    }
    if (!out.commit()) {
        return failed(out);
    }
    return {};
}

}  // namespace lw
