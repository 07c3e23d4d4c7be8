/*
 * Collects the PNG sizes that exist into one icon; the fallback counts only if it reports a size,
 * because a QIcon made from a missing file need not be null.
 */
#include "ui/window_icon.h"

#include <QFileInfo>

namespace lw {

QIcon loadWindowIcon(const QString& setFolder, const QString& fallbackPath) {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString file = QString("%1/%2x%2/apps/leitwerk.png").arg(setFolder).arg(size);
        if (QFileInfo::exists(file)) {
            icon.addFile(file, QSize(size, size));
        }
    }
    if (icon.isNull()) {
        if (QIcon single(fallbackPath); !single.availableSizes().isEmpty()) {
            return single;
        }
    }
    return icon;
}

}  // namespace lw
