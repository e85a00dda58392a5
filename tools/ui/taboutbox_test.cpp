// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/ui/taboutbox.h"

#include "base/program_info.h"
#include "tools/build_version_provider.h"
#include "tools/tversioninfo.h"

#include <QLabel>
#include <QtTest>

namespace {

class FixedProvider : public VersionResourceProvider {
public:
    std::optional<VersionBlock> block;
    QString askedFor;
    std::optional<VersionBlock> Load(const QString& fileName) const override
    {
        const_cast<FixedProvider*>(this)->askedFor = fileName;
        return block;
    }
};

} // namespace

class TAboutBoxTest : public QObject {
    Q_OBJECT

private slots:
    void versionBlocks_data();
    void versionBlocks();
    void buildMetadataAnswers();
    void picture();
    void centredOnScreen();
};

void TAboutBoxTest::versionBlocks_data()
{
    QTest::addColumn<bool>("hasBlock");
    QTest::addColumn<bool>("hasTranslation");
    QTest::addColumn<QStringList>("keys"); // strings the block holds under 040904e4
    QTest::addColumn<QStringList>("shown"); // name, version, copyright

    const QString name = QLatin1String(ProgramName);
    const QString version = QStringLiteral("Version 4.00 - b000");
    const QString notice = QLatin1String(ProgramNotice);
    const QStringList all{"ProductName", "ProductVersion", "LegalCopyright"};
    QTest::newRow("no version data") << false << false << QStringList{} << QStringList{name, version, notice};
    QTest::newRow("no translation") << true << false << all << QStringList{name, version, notice};
    QTest::newRow("all strings") << true << true << all << QStringList{"block ProductName", "block ProductVersion",
                                                                       "block LegalCopyright"};
    QTest::newRow("no copyright") << true << true << QStringList{"ProductName", "ProductVersion"}
                                  << QStringList{"block ProductName", "block ProductVersion", notice};
}

void TAboutBoxTest::versionBlocks()
{
    QFETCH(bool, hasBlock);
    QFETCH(bool, hasTranslation);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, shown);

    FixedProvider provider;
    if (hasBlock) {
        VersionBlock block;
        if (hasTranslation)
            block.translation = 0x04E40409; // language 0x0409, code page 1252
        for (const QString& key : keys)
            block.strings.insert(QStringLiteral("\\StringFileInfo\\040904e4\\") + key, QStringLiteral("block ") + key);
        provider.block = block;
    }
    TAboutBox box(nullptr, &provider);
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    box.show();
    QCOMPARE(provider.askedFor, QStringLiteral("Kestralin"));
    QCOMPARE(box.ProductName()->text(), shown[0]);
    QCOMPARE(box.Version()->text(), shown[1]);
    QCOMPARE(box.Copyright()->text(), shown[2]);
    QVERIFY(box.Comments()->text().startsWith(QStringLiteral("Remote control and configuration for Kestralin.")));
}

void TAboutBoxTest::buildMetadataAnswers()
{
    const TVersionInfo info(QStringLiteral("Kestralin"), BuildVersionProvider::Instance());
    QCOMPARE(info.Translation(), 0x040904E4u);
    QString name;
    QString version;
    QString copyright;
    QVERIFY(info.ProductName(&name));
    QVERIFY(info.ProductVersion(&version));
    QVERIFY(info.LegalCopyright(&copyright));
    QCOMPARE(name, QStringLiteral("KESTRALIN"));
    QVERIFY(!version.isEmpty());

    const TVersionInfo other(QStringLiteral("other.exe"), BuildVersionProvider::Instance());
    QVERIFY(!other.ProductName(&name));

    TAboutBox box;
    box.show();
    QCOMPARE(box.Version()->text(), version);
}

void TAboutBoxTest::picture()
{
    const QImage image = TAboutBox::ProgramPicture();
    QCOMPARE(image.size(), QSize(240, 180));
    TAboutBox box;
    const auto* icon = box.findChild<QLabel*>(QStringLiteral("ProgramIcon"));
    QVERIFY(icon);
    QCOMPARE(icon->size(), QSize(110, 97));
}

void TAboutBoxTest::centredOnScreen()
{
    QWidget mainWindow;
    mainWindow.setGeometry(0, 0, 200, 150); // in a corner of the screen
    mainWindow.show();
    TAboutBox box(&mainWindow);
    box.show();
    // Within a window frame's width of the middle.
    const QPoint middle = box.screen()->availableGeometry().center();
    const QPoint centre = box.frameGeometry().center();
    QVERIFY2((centre - middle).manhattanLength() <= 8,
             qPrintable(QStringLiteral("box centred at %1,%2").arg(centre.x()).arg(centre.y())));
}

QTEST_MAIN(TAboutBoxTest)
#include "taboutbox_test.moc"
