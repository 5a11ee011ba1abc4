#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace quorlin::test {

// Saves a picture of `widget` as `name` when QUORLIN_SCREENSHOT_DIR names a folder, for looking
// at a dialog's layout in each language.
inline void Screenshot(QWidget& widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUORLIN_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(widget.grab().save(dir + QLatin1Char('/') + name));
}

} // namespace quorlin::test
