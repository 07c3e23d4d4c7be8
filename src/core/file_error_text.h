#pragma once
// Why a file could not be read or written, in German: Qt's error texts are the system's
// English ones ("Permission denied"), which a user of this program should not have to read.
#include <QFileDevice>
#include <QString>
#include <string>

namespace lw {

// The German cause for the error and Qt's text of it: the common system causes by their
// text, anything else by the kind of error with the original text in brackets. UTF-8.
std::string germanFileError(QFileDevice::FileError error, const QString& systemText);

// The same for the last error of file.
std::string fileErrorText(const QFileDevice& file);

}  // namespace lw
