#pragma once
// The window icon: the blue light drawn for each size from 16 to 256 pixels, so that the title
// bar and the task bar pick a sharp one at any scale.
#include <QIcon>
#include <QString>

namespace lw {

// The icon set compiled into the program, in the folder layout of an icon theme.
inline const QString kWindowIconSet = QStringLiteral(":/icons/hicolor");

// Every size of leitwerk.png found under setFolder/<n>x<n>/apps/; without any, the single file
// fallbackPath (blaulicht.ico, looked for in the working directory). Null when neither exists.
QIcon loadWindowIcon(const QString& setFolder, const QString& fallbackPath);

}  // namespace lw
