#include "LanguageLibrary.h"
#include "console/Translate.h"
#include "ui/common/UiText.h"

#include <QtTest>

// The Qt edge of the translation service: keys come back as QString in the chosen language.
class TestUiText : public QObject {
    Q_OBJECT

private slots:
    void translatesThroughTheLanguageLibrary()
    {
        QCOMPARE(quorlin::test::LoadLanguageLibrary(), 0);
        QCOMPARE(quorlin::ui::TranslateQ("Clear"), QStringLiteral("Clear"));
        QCOMPARE(quorlin::Translate_SetLang(quorlin::kTranslateAppKey, "zh_CN"), 0);
        QCOMPARE(quorlin::ui::TranslateQ("Clear"), QString::fromUtf8("清空"));
        QCOMPARE(quorlin::ui::TranslateQ(" current sended:%d bytes,total sended:%d bytes ").count(QStringLiteral("%d")),
                 2);
        quorlin::Translate_Unload();
    }
};

QTEST_MAIN(TestUiText)
#include "tst_UiText.moc"
