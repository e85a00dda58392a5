// SPDX-License-Identifier: GPL-3.0-or-later
// File > "Open backup...": the list of backups, what each holds, its order.

#include "app/backup_store.h"
#include "app/ui/backup_chooser.h"
#include "profile/pro_file.h"
#include "profile/tprofile.h"

#include <QFile>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

class BackupChooserTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_full, m_partial, m_oldest;

    QString save(const QDateTime& when, ProfileBlocks blocks, const QString& model)
    {
        FileLines lines;
        TProfile profile(&lines);
        profile.SetDefaults();
        QString error;
        const QString path = BackupStore(m_dir.path()).Save(profile, blocks, QStringLiteral("COM3"), model, when, &error);
        if (path.isEmpty())
            qWarning("%s", qPrintable(error));
        return path;
    }

private slots:
    void initTestCase()
    {
        // A date format whose text sorts differently from the time:
        // "9/1/26" comes after "10/1/26" as text.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_dir.isValid());
        m_oldest = save(QDateTime(QDate(2026, 9, 1), QTime(23, 59, 58)), ProfileBlocks::All(), QStringLiteral("KESTRALIN"));
        m_partial = save(QDateTime(QDate(2026, 10, 1), QTime(7, 5, 3)), {true, false, false}, QStringLiteral("KESTRALIN+"));
        m_full = save(QDateTime(QDate(2026, 12, 24), QTime(10, 15, 3)), ProfileBlocks::All(), QStringLiteral("KESTRALIN+"));
        QVERIFY(!m_oldest.isEmpty() && !m_partial.isEmpty() && !m_full.isEmpty());
        QFile other(m_dir.filePath(QStringLiteral("my profile.pro"))); // not a backup: not listed
        QVERIFY(other.open(QIODevice::WriteOnly));
    }

    void listsNewestFirst_withWhatEachHolds()
    {
        BackupChooser chooser(m_dir.path());
        QTreeWidget* list = chooser.List();
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(0)->data(BackupChooser::FileColumn, Qt::UserRole).toString(), m_full);
        QCOMPARE(list->topLevelItem(1)->data(BackupChooser::FileColumn, Qt::UserRole).toString(), m_partial);
        QCOMPARE(list->topLevelItem(2)->data(BackupChooser::FileColumn, Qt::UserRole).toString(), m_oldest);
        QCOMPARE(list->headerItem()->text(BackupChooser::BlocksColumn), QStringLiteral("Blocks"));
        QCOMPARE(list->topLevelItem(0)->text(BackupChooser::BlocksColumn), QStringLiteral("All"));
        QCOMPARE(list->topLevelItem(1)->text(BackupChooser::BlocksColumn), QStringLiteral("Partial: configuration"));
        // Date and time of day, in the user's format.
        QCOMPARE(list->topLevelItem(1)->text(BackupChooser::TakenColumn).left(16), QStringLiteral("10/1/26 7:05:03 "));
        QCOMPARE(list->topLevelItem(1)->text(BackupChooser::ModelColumn), QStringLiteral("KESTRALIN+"));
        QCOMPARE(list->topLevelItem(1)->text(BackupChooser::PortColumn), QStringLiteral("COM3"));
        QCOMPARE(list->topLevelItem(0)->toolTip(BackupChooser::FileColumn), QDir::toNativeSeparators(m_full));
        // The newest is chosen already: Enter opens it.
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
    }

    void sortsByTheTime_notByItsText()
    {
        BackupChooser chooser(m_dir.path());
        QTreeWidget* list = chooser.List();
        list->sortByColumn(BackupChooser::TakenColumn, Qt::AscendingOrder);
        QCOMPARE(list->topLevelItem(0)->data(BackupChooser::FileColumn, Qt::UserRole).toString(), m_oldest);
        QCOMPARE(list->topLevelItem(2)->data(BackupChooser::FileColumn, Qt::UserRole).toString(), m_full);
        list->sortByColumn(BackupChooser::BlocksColumn, Qt::DescendingOrder);
        QCOMPARE(list->topLevelItem(0)->data(BackupChooser::FileColumn, Qt::UserRole).toString(), m_partial);
    }

    void everyTextShowsWhole()
    {
        BackupChooser chooser(m_dir.path());
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        QTreeWidget* list = chooser.List();
        const QFontMetrics metrics(list->font());
        for (int c = 0; c < BackupChooser::ColumnCount; ++c) {
            for (int r = 0; r < list->topLevelItemCount(); ++r) {
                const QString text = list->topLevelItem(r)->text(c);
                QVERIFY2(list->columnWidth(c) > metrics.horizontalAdvance(text),
                         qPrintable(QStringLiteral("column %1: %2").arg(c).arg(text)));
            }
            QVERIFY2(list->columnWidth(c) >= list->header()->sectionSizeHint(c), qPrintable(QString::number(c)));
        }
        // All columns in view at the first size, no scrolling sideways, where
        // the screen has the room; on a small one at least everything but
        // the file name (its tool tip has it whole).
        const int view = list->viewport()->width();
        const int room = chooser.screen()->availableGeometry().width() * 9 / 10;
        const int beforeFile = list->header()->sectionPosition(BackupChooser::FileColumn);
        QVERIFY2(beforeFile <= view, qPrintable(QStringLiteral("%1 > %2").arg(beforeFile).arg(view)));
        if (list->header()->length() > view)
            QCOMPARE(chooser.width(), room);
    }

    void openAndOtherFile()
    {
        BackupChooser chooser(m_dir.path());
        chooser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chooser));
        chooser.List()->setCurrentItem(chooser.List()->topLevelItem(1));
        chooser.OpenButton()->click();
        QCOMPARE(chooser.result(), int(QDialog::Accepted));
        QCOMPARE(chooser.ChosenPath(), m_partial);

        chooser.Reload();
        chooser.show();
        chooser.OtherButton()->click();
        QCOMPARE(chooser.result(), int(QDialog::Rejected));
        QVERIFY(chooser.OtherFileWanted());
        QVERIFY(chooser.ChosenPath().isEmpty());

        chooser.Reload();
        chooser.show();
        QTest::keyClick(chooser.List(), Qt::Key_Escape);
        QVERIFY(!chooser.isVisible());
        QVERIFY(!chooser.OtherFileWanted());
    }

    void anEmptyFolder()
    {
        QTemporaryDir empty;
        BackupChooser chooser(empty.path());
        QCOMPARE(chooser.List()->topLevelItemCount(), 0);
        QVERIFY(!chooser.OpenButton()->isEnabled());
        QVERIFY(chooser.OtherButton()->isEnabled());
    }
};

QTEST_MAIN(BackupChooserTest)
#include "backup_chooser_test.moc"
