// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's size and place from one start to the next, on a screen
// that is smaller than the one it was saved on (or the same screen under
// QT_SCALE_FACTOR=1.5).

#include "app/ui/tmainform.h"
#include "app/ui/window_geometry.h"

#include <QDataStream>
#include <QDir>
#include <QScreen>
#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char* const GeometryKey = "MainWindow/geometry";

// The bytes QWidget::saveGeometry writes (form 3) for a window saved on a
// screen screenWidth pixels wide.
QByteArray SavedOnScreen(const QRect& normal, int screenWidth, bool maximized = false)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    const QRect frame = normal.adjusted(-1, -24, 1, 1);
    stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << frame << normal << qint32(0) << quint8(maximized)
           << quint8(0) << qint32(screenWidth) << normal;
    return bytes;
}

std::unique_ptr<QSettings> Store()
{
    return Settings::Open();
}

} // namespace

class WindowGeometryTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path()); // the log file goes here at close
    }
    void cleanup() { Store()->remove(QStringLiteral("MainWindow")); }

    void decodesWhatQtSaves()
    {
        QWidget window;
        window.setGeometry(120, 140, 420, 260);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const std::optional<SavedPlacement> placement = DecodeSavedGeometry(window.saveGeometry());
        QVERIFY(placement);
        QCOMPARE(placement->normal, window.normalGeometry());
        QVERIFY(!placement->maximized);
        QVERIFY(!DecodeSavedGeometry(QByteArray("not a geometry at all, but long enough to be read as one")));
        QVERIFY(!DecodeSavedGeometry(window.saveGeometry().left(20)));
    }

    void clamped_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("expected");
        const QRect area(0, 0, 800, 600);
        Q_UNUSED(area);
        QTest::newRow("inside stays") << QRect(10, 20, 300, 200) << QRect(10, 20, 300, 200);
        QTest::newRow("off to the right") << QRect(700, 20, 300, 200) << QRect(500, 20, 300, 200);
        QTest::newRow("off above") << QRect(10, -50, 300, 200) << QRect(10, 0, 300, 200);
        QTest::newRow("larger than the area") << QRect(180, 339, 1100, 700) << QRect(0, 0, 800, 600);
        QTest::newRow("on a screen gone") << QRect(3000, 2000, 400, 300) << QRect(400, 300, 400, 300);
    }
    void clamped()
    {
        QFETCH(QRect, rect);
        QFETCH(QRect, expected);
        QCOMPARE(ClampedToArea(rect, QRect(0, 0, 800, 600)), expected);
        // With a frame, the frame stays inside too.
        const QRect framed = ClampedToArea(rect, QRect(0, 0, 800, 600), 2, 20, 2, 2);
        QVERIFY(QRect(0, 0, 800, 600).contains(framed.adjusted(-2, -20, 2, 2)));
    }

    // Saved 1100 x 700 at scale 1, started at scale 1.5: the screen reads a
    // third narrower. Qt's own restore gave up and the window opened at its
    // first size 544 x 189; now it opens as large as the screen allows.
    void aGeometryFromAWiderScreen_isClampedNotDropped()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect saved(area.left() + 180, area.top() + 100, area.width() + 300, area.height() + 100);
        Store()->setValue(QLatin1String(GeometryKey), SavedOnScreen(saved, area.width() * 3 / 2));
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY2(form.width() > TMainForm::FirstWidth * 1.2, qPrintable(QString::number(form.width())));
        QVERIFY2(area.contains(form.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(form.x()).arg(form.y())
                                                                   .arg(form.width()).arg(form.height())));
        QVERIFY(form.height() > area.height() / 2);
    }

    // ... and closing it unchanged keeps what was saved, so the next start
    // on the larger screen is as large as before; a size the user gives it
    // here is saved.
    void aClampedStart_keepsTheSavedGeometry()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QByteArray bytes = SavedOnScreen(QRect(area.left() + 180, area.top() + 100, area.width() + 300,
                                                     area.height() + 100),
                                               area.width() * 3 / 2);
        Store()->setValue(QLatin1String(GeometryKey), bytes);
        {
            TMainForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QVERIFY(form.close());
        }
        QCOMPARE(Store()->value(QLatin1String(GeometryKey)).toByteArray(), bytes);
        {
            TMainForm form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            form.resize(500, 300);
            QCoreApplication::processEvents();
            QVERIFY(form.close());
        }
        const std::optional<SavedPlacement> now = DecodeSavedGeometry(Store()->value(QLatin1String(GeometryKey)).toByteArray());
        QVERIFY(now);
        QCOMPARE(now->normal.size(), QSize(500, 300));
    }

    void unreadableBytes_giveTheFirstPlace()
    {
        Store()->setValue(QLatin1String(GeometryKey), QByteArray("garbage"));
        TMainForm form;
        QCOMPARE(form.pos(), QPoint(TMainForm::FirstLeft, TMainForm::FirstTop));
    }
};

QTEST_MAIN(WindowGeometryTest)
#include "window_geometry_test.moc"
