// SPDX-License-Identifier: GPL-3.0-or-later
// The main window sends nothing the document does not hold, offscreen
// against the emulated equipment: damaged lines are named at Open and asked
// about before a Send (the default sends nothing), a partial file sends only
// its blocks unless the notice's box asks for the defaults, the comparisons
// look only at what the document holds.

#include "app/ui/mainform_fixture.h"
#include "app/ui/tmainform.h"
#include "app/workbench.h"
#include "link/port_table.h"
#include "profile/tprofile.h"
#include "sim/equipment_emulator.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QList<QByteArray> defaultLines()
{
    FileLines lines;
    TProfile profile(&lines);
    profile.SetDefaults();
    profile.WriteToList(lines, QStringLiteral("site.pro"));
    return lines;
}

int writes(const QList<QByteArray>& commands)
{
    int n = 0;
    for (const QByteArray& c : commands)
        n += c.startsWith("*E2P") ? 1 : 0;
    return n;
}

} // namespace

class DocumentSendTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EquipmentEmulator> m_emulator;
    QTemporaryDir m_dir;

    QString write(const char* name, const QList<QByteArray>& lines)
    {
        const QString path = m_dir.filePath(QLatin1String(name));
        QFile file(path);
        QByteArray text;
        for (const QByteArray& line : lines)
            text += line + "\r\n";
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() ? path : QString();
    }

    static void send(TMainForm& form)
    {
        QSignalSpy finished(&form, &TMainForm::TransferFinished);
        form.Action(Command::SendData)->trigger();
        [&] { QVERIFY(!finished.isEmpty() || finished.wait(60000)); }();
    }

private slots:
    void init()
    {
        m_emulator = std::make_unique<EquipmentEmulator>();
        QString error;
        QVERIFY2(m_emulator->Start(&error), qPrintable(error));
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM3=") + m_emulator->DevicePath(), &error));
    }
    void cleanup()
    {
        m_emulator.reset();
        PortTable::SetCurrent(*PortTable::Parse(QString(), nullptr));
    }

    void damagedLineIsNamedAndAskedAbout()
    {
        QList<QByteArray> lines = defaultLines();
        lines[8] = lines[8].left(lines[8].indexOf("    #") - 2); // point 1, one byte short
        const QString path = write("site.pro", lines);
        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        dialogs.File(path).Reply(MessageReply::Ok);
        form.Action(Command::FileOpen)->trigger();
        const QString named = QStringLiteral("site.pro line 9: not a valid detection point record, point 1 keeps its default");
        QVERIFY(LogLines(form).contains(named));
        QCOMPARE(dialogs.Asked().size(), 2);
        QCOMPARE(dialogs.Asked()[1].icon, MessageIcon::Warning);
        QVERIFY2(dialogs.Asked()[1].text.contains(named), qPrintable(dialogs.Asked()[1].text));

        // Send asks first; its default answer sends nothing.
        dialogs.Clear();
        dialogs.Reply(MessageReply::No);
        send(form);
        QCOMPARE(dialogs.Asked().size(), 1);
        QCOMPARE(dialogs.Asked()[0].buttons, MessageButtons::YesNo);
        QVERIFY(dialogs.Asked()[0].text.contains(named));
        QCOMPARE(writes(m_emulator->Commands()), 0);
        QVERIFY(LogLines(form).contains(QStringLiteral("ERROR: site.pro has damaged data lines; nothing was sent")));

        // Yes: the whole profile, the damaged record as its default.
        dialogs.Clear();
        dialogs.Reply(MessageReply::Yes);
        send(form);
        QCOMPARE(writes(m_emulator->Commands()), 69);
    }

    void partialFileSendsOnlyItsBlocks()
    {
        // The text messages alone, as a backup of Send selected... holds them.
        QList<QByteArray> lines;
        for (int n = 0; n < 78; ++n) {
            if (n + 1 == 7 || (n + 1 >= 9 && n + 1 <= 24))
                continue;
            lines << defaultLines()[n];
        }
        const QString path = write("backup.pro", lines);
        TMainForm form;
        form.show();
        ScriptedDialogs dialogs(form);
        dialogs.File(path);
        form.Action(Command::FileOpen)->trigger();
        QCOMPARE(dialogs.Unexpected(), 0);

        const QString notice = QStringLiteral("backup.pro holds only the text messages: the meter's configuration and "
                                              "detection points are kept");
        dialogs.Clear();
        dialogs.Reply(MessageReply::Ok);
        send(form);
        QCOMPARE(dialogs.Asked().size(), 1);
        QCOMPARE(dialogs.Asked()[0].buttons, MessageButtons::SendHeldBlocks);
        QCOMPARE(dialogs.Asked()[0].text, notice);
        QCOMPARE(writes(m_emulator->Commands()), 52);
        QVERIFY(LogLines(form).contains(notice));

        // The notice's box ticked: the defaults for the rest too, as before.
        dialogs.Clear();
        dialogs.Reply(MessageReply::Yes);
        send(form);
        QCOMPARE(writes(m_emulator->Commands()), 52 + 69);

        // Compare with equipment looks at the text messages only.
        const Workbench::EquipmentComparison comparison = form.GetWorkbench().CompareWithEquipment();
        QCOMPARE(comparison.blocks, (ProfileBlocks {false, false, true}));
    }

    void compareWithFileRefusesANonProfile()
    {
        const QString passwd = write("passwd.pro", {"root:x:0:0:root:/root:/bin/bash"});
        TMainForm form;
        ScriptedDialogs dialogs(form);
        form.Action(Command::FileNew)->trigger();
        QList<ProfileDifference> differences;
        ProfileBlocks blocks;
        QString error;
        QVERIFY(!form.GetWorkbench().CompareWithFile(passwd, &differences, &blocks, &error));
        QCOMPARE(error, QDir::toNativeSeparators(passwd) + QStringLiteral(" holds no profile data"));
    }
};

QTEST_MAIN(DocumentSendTest)
#include "document_send_test.moc"
