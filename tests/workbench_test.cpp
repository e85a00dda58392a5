// SPDX-License-Identifier: GPL-3.0-or-later
// The workbench's workflows against the emulated equipment over real
// pseudo-terminals, recorded through a front end that writes everything down.

#include "app/send_line.h"
#include "app/workbench.h"
#include "link/port_table.h"
#include "link/serial_port.h"
#include "profile/pro_file.h"
#include "profile/tprofile.h"
#include "sim/equipment_emulator.h"
#include "tests/recorder_frontend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

const QString NoticeText = QStringLiteral(
    "The equipment version must be upgraded if C-Band option is needed.\nPlease, contact with your distributor.");

QByteArray erasedMemory()
{
    return QByteArray(EmulatorMemorySize, char(0xFF));
}

// The memory a list of .pro lines leaves in an erased equipment.
QByteArray imageOf(const FileLines& lines)
{
    QByteArray memory = erasedMemory();
    for (const QByteArray& line : lines) {
        const SendLine parsed = ClassifySendLine(line);
        if (parsed.kind == SendLine::Kind::Command)
            EquipmentEmulator::ApplyWriteCommand(parsed.command, &memory);
    }
    return memory;
}

// The memory reads of a receive, as the equipment must see them.
QList<QByteArray> expectedReads(const TProfile& defaults)
{
    QList<QByteArray> reads { "*?E2P1F00016" };
    for (int k = 0; k < PointCount; ++k)
        reads << QByteArray::number(0x0800 + 20 * k, 16).toUpper().rightJustified(4, '0').prepend("*?E2P") + "014";
    int address = 0x000D;
    for (int i = 0; i < MessageCount; ++i) {
        const int count = int(defaults.GetMessageMaxLen(i)) + 1;
        reads << "*?E2P" + QByteArray::number(address, 16).toUpper().rightJustified(4, '0')
                + QByteArray::number(count, 16).toUpper().rightJustified(3, '0');
        address += count;
    }
    return reads;
}

void mapPorts(const QString& spec)
{
    QString error;
    const std::optional<PortTable> table = PortTable::Parse(spec, &error);
    QVERIFY2(table, qPrintable(error));
    PortTable::SetCurrent(*table);
}

bool isDataLine(const QByteArray& line)
{
    return line.startsWith("send ");
}

} // namespace

class WorkbenchTest : public QObject {
    Q_OBJECT

    // Equipment on COM3, COM1, COM2 and every other name absent.
    std::unique_ptr<EquipmentEmulator> startEquipment(const QByteArray& model = "KESTRALIN+",
                                                      const QByteArray& version = "3.40",
                                                      const QByteArray& memory = QByteArray())
    {
        EmulatorOptions options;
        options.modelName = model;
        options.versionText = version;
        options.memory = memory;
        auto emulator = std::make_unique<EquipmentEmulator>(options);
        QString error;
        if (!emulator->Start(&error)) {
            qWarning("emulator: %s", qPrintable(error));
            return nullptr;
        }
        mapPorts(QStringLiteral("COM3=") + emulator->DevicePath());
        return emulator;
    }

    // A clean document saved as site.pro (MinDetLev 77), the equipment on
    // COM3 detected: where the failed-receive cases start from.
    struct SavedSite {
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("site.pro"));
        std::unique_ptr<EquipmentEmulator> equipment;
        RecorderFrontEnd ui;
        Workbench wb{ui};

    };

    bool prepare(SavedSite& site)
    {
        site.equipment = startEquipment();
        if (!site.equipment)
            return false;
        site.wb.FileNewExecute();
        site.wb.GetProfile().SetMinDetLev(77);
        if (!site.wb.SaveTo(site.path))
            return false;
        site.wb.Detect();
        return site.wb.Detected();
    }

    QStringList detectionLines(const QString& found) const
    {
        return { QStringLiteral("Detecting equipment and COM port"), QStringLiteral("COM1 not available"),
                 QStringLiteral("COM2 not available"), found };
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Kestralin"));
        QCoreApplication::setApplicationName(QStringLiteral("kestralin"));
    }

    void init()
    {
        PortTable::SetCurrent(PortTable::Empty());
    }

    // ---- detection ------------------------------------------------------

    void detectsEquipmentOnCom3_data()
    {
        QTest::addColumn<QByteArray>("model");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("accessCode");
        QTest::addColumn<int>("published");
        QTest::addColumn<QByteArray>("message0");

        QTest::newRow("KESTRALIN+ 3.40") << QByteArray("KESTRALIN+") << QByteArray("3.40") << false << true
                                         << ModelKestralinPlus << QByteArray("KESTRALIN+");
        QTest::newRow("KESTRALIN+ 3.39, C-band notice") << QByteArray("KESTRALIN+") << QByteArray("3.39") << true
                                                        << true << ModelKestralinPlus << QByteArray("KESTRALIN+");
        QTest::newRow("KESTRALIN 3.40") << QByteArray("KESTRALIN") << QByteArray("3.40") << false << true
                                        << ModelKestralin << QByteArray("KESTRALIN");
        QTest::newRow("QUARTEL-3S, no access code") << QByteArray("QUARTEL-3S") << QByteArray("2.10 beta") << true
                                                    << false << ModelUnknown << QByteArray("KESTRALIN");
    }

    void detectsEquipmentOnCom3()
    {
        QFETCH(QByteArray, model);
        QFETCH(QByteArray, version);
        QFETCH(bool, notice);
        QFETCH(bool, accessCode);
        QFETCH(int, published);
        QFETCH(QByteArray, message0);

        auto equipment = startEquipment(model, version);
        QVERIFY(equipment);
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        ui.log.clear();
        ui.events.clear();

        wb.ToolsDetectExecute();

        QStringList expected = detectionLines(QStringLiteral("COM3 -> %1 ver%2")
                                                  .arg(QString::fromLatin1(model), QString::fromLatin1(version)));
        if (notice)
            expected << NoticeText;
        QCOMPARE(ui.log, expected);
        QVERIFY(wb.Detected());
        QCOMPARE(wb.DetectedPortIndex(), 2);
        QCOMPARE(ui.panels[1], QString::fromLatin1(model));
        QCOMPARE(ui.panels[2], QStringLiteral("COM3"));
        QCOMPARE(ui.detectImage, 14);
        QCOMPARE(wb.GetDetectedModel(), published);
        QCOMPARE(wb.GetProfile().GetMessageText(0), message0);
        QVERIFY(ui.Enabled(Command::ToolsDetect));
        QVERIFY(ui.events.indexOf(QStringLiteral("enable%1:0").arg(int(Command::ToolsDetect))) == 0);

        QList<QByteArray> commands { "*?NAM", "*?VER" };
        if (accessCode)
            commands << "*58203";
        QCOMPARE(equipment->Commands(), commands);
        // Detection leaves the port with the window, closed.
        QVERIFY(wb.Port());
        QVERIFY(!wb.Port()->IsOpen());
    }

    void unknownModelIsNotUsedAndTheScanGoesOn()
    {
        auto stranger = startEquipment("WIDGET-9", "1.00");
        QVERIFY(stranger);
        EmulatorOptions options;
        options.versionText = "3.40";
        EquipmentEmulator meter(options);
        QString error;
        QVERIFY2(meter.Start(&error), qPrintable(error));
        mapPorts(QStringLiteral("COM3=%1,COM4=%2").arg(stranger->DevicePath(), meter.DevicePath()));

        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.Detect();

        QCOMPARE(ui.log, detectionLines(QStringLiteral("COM3 -> not used"))
                             << QStringLiteral("COM4 -> KESTRALIN+ ver3.40"));
        QCOMPARE(ui.events.filter(QStringLiteral("image:")), QStringList({ "image:13", "image:14" }));
        QCOMPARE(wb.DetectedPortIndex(), 3);
        QCOMPARE(ui.panels[2], QStringLiteral("COM4"));
        QCOMPARE(stranger->Commands(), QList<QByteArray>({ "*?NAM", "*?VER" })); // no access code for a stranger
    }

    void nothingConnectedAndANewScanStartsAfresh()
    {
        auto equipment = startEquipment();
        QVERIFY(equipment);
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.Detect();
        QVERIFY(wb.Detected());

        PortTable::SetCurrent(PortTable::Empty());
        ui.log.clear();
        wb.Detect();

        QStringList expected { QStringLiteral("Detecting equipment and COM port") };
        for (int i = 1; i <= 16; ++i)
            expected << QStringLiteral("COM%1 not available").arg(i);
        QCOMPARE(ui.log, expected);
        QVERIFY(!wb.Detected());
        QCOMPARE(wb.DetectedPortIndex(), -1);
        QCOMPARE(ui.panels[1], QString());
        QCOMPARE(ui.panels[2], QString());
        // What the earlier scan found stays until overwritten, and so does the published model.
        QCOMPARE(wb.ModelName(), QStringLiteral("KESTRALIN+"));
        QCOMPARE(wb.GetDetectedModel(), ModelKestralinPlus);
    }

    void accessCodeComesFromTheSettings()
    {
        const std::unique_ptr<QSettings> store = Settings::Open();
        QSettings& settings = *store;
        settings.setValue(QLatin1String(Workbench::AccessCodeSettingsKey), QStringLiteral("*77777"));
        settings.sync();
        auto equipment = startEquipment();
        QVERIFY(equipment);
        RecorderFrontEnd ui;
        Workbench wb(ui);
        settings.remove(QLatin1String(Workbench::AccessCodeSettingsKey));
        settings.sync();
        wb.Detect();
        QCOMPARE(equipment->Commands().last(), QByteArray("*77777"));
        QCOMPARE(Workbench(ui).AccessCode(), QByteArray("*58203"));
    }

    // ---- send -----------------------------------------------------------

    void sendWritesTheWholeProfile()
    {
        auto equipment = startEquipment("KESTRALIN+", "3.40", erasedMemory());
        QVERIFY(equipment);
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        wb.GetProfile().SetPointName(3, "ASTRA19E");
        wb.GetProfile().SetMinDetLev(42);
        ui.log.clear();

        QVERIFY(wb.SendDataExecute());

        const FileLines& lines = wb.Lines();
        QCOMPARE(lines.size(), 78);
        QVERIFY(ui.log.first().startsWith(QLatin1String("Tools: send data started at ")));
        QCOMPARE(ui.log.mid(1, 4), detectionLines(QStringLiteral("COM3 -> KESTRALIN+ ver3.40")));
        for (int k = 0; k < 78; ++k)
            QCOMPARE(ui.log.at(5 + k), QString::fromLatin1(lines.at(k)) + QLatin1String(" OK"));
        QCOMPARE(ui.log.at(83), QStringLiteral("Untitled.PRO sent to remote equipment"));
        QCOMPARE(ui.log.at(84), QStringLiteral("processed 69 data lines of 78"));
        QVERIFY(ui.log.at(85).startsWith(QLatin1String("Tools: send data exit at ")));
        QCOMPARE(ui.log.size(), 86);
        QCOMPARE(wb.SentLineCount(), 69);

        // Detection's handshake, the access code, 69 memory writes in upper case, reset last.
        const QList<QByteArray> commands = equipment->Commands();
        QCOMPARE(commands.size(), 3 + 1 + 69 + 1);
        QCOMPARE(commands.at(3), QByteArray("*58203"));
        QCOMPARE(commands.last(), QByteArray("*RST"));
        for (int i = 4; i < 73; ++i) {
            QVERIFY(commands.at(i).startsWith("*E2P"));
            QCOMPARE(commands.at(i), commands.at(i).toUpper());
            QVERIFY(!commands.at(i).contains('#'));
        }
        QCOMPARE(equipment->Memory(), imageOf(lines));

        // What the equipment holds reads back as the profile that was sent.
        TProfile readBack(nullptr);
        readBack.SetDefaults();
        const QByteArray memory = equipment->Memory();
        readBack.ApplyMemoryImage(ConfigAddress, memory.mid(ConfigAddress, 22).toHex().toUpper());
        for (int k = 0; k < PointCount; ++k)
            readBack.ApplyMemoryImage(PointsAddress + PointSize * k,
                                      memory.mid(PointsAddress + PointSize * k, PointSize).toHex().toUpper());
        const QList<QByteArray> reads = expectedReads(wb.GetProfile());
        for (int i = 0; i < MessageCount; ++i) {
            const QByteArray read = reads.at(1 + PointCount + i);
            const int address = read.mid(5, 4).toInt(nullptr, 16);
            const int count = read.mid(9, 3).toInt(nullptr, 16);
            readBack.ApplyMemoryImage(std::uint16_t(address), memory.mid(address, count).toHex().toUpper());
        }
        QCOMPARE(readBack.Config(), wb.GetProfile().Config());
        for (int k = 0; k < PointCount; ++k)
            QCOMPARE(readBack.Point(k), wb.GetProfile().Point(k));
        for (int i = 0; i < MessageCount; ++i)
            QCOMPARE(readBack.GetMessageText(i), wb.GetProfile().GetMessageText(i));
        QCOMPARE(readBack.GetPointName(3), QByteArray("ASTRA19E"));

        // Send changes nothing of the document and frees the port.
        QCOMPARE(wb.FileName(), QStringLiteral("Untitled.PRO"));
        QVERIFY(wb.Modified());
        QVERIFY(!wb.Port());
        QCOMPARE(ui.progress.last(), qMakePair(0, 0));
        QVERIFY(ui.progress.contains(qMakePair(78, 78)));
        QVERIFY(ui.Enabled(Command::SendData));
    }

    void sendStopsAtTheRejectedThirdWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("site.pro"));
        auto equipment = startEquipment("KESTRALIN+", "3.40", erasedMemory());
        QVERIFY(equipment);
        EmulatorFaults faults;
        faults.nakAtWrite = 3;
        equipment->SetFaults(faults);

        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        QVERIFY(wb.SaveTo(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        file.close();
        ui.log.clear();

        QVERIFY(!wb.SendDataExecute());

        const FileLines& lines = wb.Lines();
        const QStringList sent = ui.log.mid(5);
        // Five header lines, the configuration comment and line, the points
        // comment and point 0 went; point 1 is the third memory write.
        for (int k = 0; k < 9; ++k)
            QCOMPARE(sent.at(k), QString::fromLatin1(lines.at(k)) + QLatin1String(" OK"));
        QVERIFY(isDataLine(lines.at(9)));
        QCOMPARE(sent.at(9), QStringLiteral("error at: ") + QString::fromLatin1(lines.at(9)));
        QCOMPARE(sent.size(), 11);
        QVERIFY(sent.at(10).startsWith(QLatin1String("Tools: send data exit at ")));
        QVERIFY(!equipment->Commands().contains("*RST"));
        QCOMPARE(wb.SentLineCount(), 3);

        QByteArray expected = erasedMemory();
        EquipmentEmulator::ApplyWriteCommand(ClassifySendLine(lines.at(6)).command, &expected);
        EquipmentEmulator::ApplyWriteCommand(ClassifySendLine(lines.at(8)).command, &expected);
        QCOMPARE(equipment->Memory(), expected);

        // The document and the file on disk are as they were.
        QCOMPARE(wb.FileName(), path);
        QVERIFY(!wb.Modified());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), onDisk);
        QVERIFY(!wb.Port());
    }

    void sendWithTheCablePulledFailsThatLineAndClosesThePort()
    {
        auto equipment = startEquipment();
        QVERIFY(equipment);
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        ui.onProgress = [&](int done, int) {
            if (done == 20)
                equipment->ClosePeer();
        };
        ui.log.clear();

        QVERIFY(!wb.SendDataExecute());

        const FileLines& lines = wb.Lines();
        const QString failed = QStringLiteral("error at: ") + QString::fromLatin1(lines.at(20));
        const qsizetype at = ui.log.indexOf(failed);
        QVERIFY2(at > 0, qPrintable(ui.log.join(QLatin1Char('\n'))));
        QCOMPARE(ui.log.at(at - 1), QString::fromLatin1(lines.at(19)) + QLatin1String(" OK"));
        // The reason follows, naming the port and its device.
        QVERIFY2(ui.log.at(at + 1).startsWith(QStringLiteral("COM3 (%1): ").arg(equipment->DevicePath())),
                 qPrintable(ui.log.at(at + 1)));
        QCOMPARE(ui.log.size(), at + 3);
        QVERIFY(ui.log.last().startsWith(QLatin1String("Tools: send data exit at ")));
        QVERIFY(ui.log.filter(QStringLiteral(" sent to remote equipment")).isEmpty());
        QVERIFY(!wb.Port());
        // And the box says which line, after the log lines.
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages.first().text, QStringLiteral("Unable to send data\nSending stopped at line 21 of 78: ")
                                               + QString::fromLatin1(lines.at(20)));
        QCOMPARE(ui.messages.first().caption, QStringLiteral("Kestralin error"));
    }

    void sendWithoutEquipmentBeepsAndSendsNothing()
    {
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        ui.log.clear();
        QVERIFY(!wb.SendDataExecute());
        QCOMPARE(ui.log.size(), 1 + 17 + 2);
        QCOMPARE(ui.log.at(18), QStringLiteral("ERROR: unable to send data. Check connection"));
        QCOMPARE(ui.beeps, 1);
        QVERIFY(ui.Enabled(Command::SendData));
    }

    // ---- receive --------------------------------------------------------

    void receiveReadsEveryBlock()
    {
        FileLines sourceLines;
        TProfile source(&sourceLines);
        source.SetDefaults();
        source.SetMinDetLev(42);
        source.SetPointName(7, "HOTBIRD ");
        source.SetPointFreq(15, 1234500);
        source.SetMessageText(10, "HELLO");
        source.WriteToList(sourceLines, QStringLiteral("source.pro"));
        auto equipment = startEquipment("KESTRALIN+", "3.40", imageOf(sourceLines));
        QVERIFY(equipment);

        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FormCreate();
        ui.log.clear();

        QVERIFY(wb.ReceiveDataExecute());

        QVERIFY(ui.log.first().startsWith(QLatin1String("Tools: receive data started at ")));
        QCOMPARE(ui.log.mid(1, 4), detectionLines(QStringLiteral("COM3 -> KESTRALIN+ ver3.40")));
        const QStringList transfer = ui.log.mid(5);
        QCOMPARE(transfer.size(), 3 + 69 + 2);
        QCOMPARE(transfer.at(0), QStringLiteral("loading configuration data..."));
        QCOMPARE(transfer.at(2), QStringLiteral("loading identification points data..."));
        QCOMPARE(transfer.at(19), QStringLiteral("loading text messages data..."));
        QCOMPARE(transfer.at(72), QStringLiteral("received data from remote equipment"));
        QVERIFY(transfer.at(73).startsWith(QLatin1String("Tools: receive data exit at ")));

        // Every request as the equipment heard it, and every reply in the log.
        TProfile defaults(nullptr);
        defaults.SetDefaults();
        const QList<QByteArray> reads = expectedReads(defaults);
        QCOMPARE(reads.at(16), QByteArray("*?E2P092C014"));
        QCOMPARE(reads.at(17), QByteArray("*?E2P000D013"));
        QVERIFY(reads.at(18).startsWith("*?E2P0020"));
        const QList<QByteArray> commands = equipment->Commands();
        QCOMPARE(commands.mid(3, 1), QList<QByteArray>({ "*58203" }));
        QCOMPARE(commands.mid(4), reads);
        const QByteArray memory = equipment->Memory();
        QStringList replies = transfer.mid(1, 1) + transfer.mid(3, 16) + transfer.mid(20, 52);
        for (int r = 0; r < 69; ++r) {
            const int address = reads.at(r).mid(5, 4).toInt(nullptr, 16);
            const int count = reads.at(r).mid(9, 3).toInt(nullptr, 16);
            QCOMPARE(replies.at(r), QStringLiteral("*E2P") + QString::fromLatin1(memory.mid(address, count).toHex().toUpper()));
        }

        const TProfile& received = wb.GetProfile();
        QCOMPARE(received.Config(), source.Config());
        for (int k = 0; k < PointCount; ++k)
            QCOMPARE(received.Point(k), source.Point(k));
        for (int i = 0; i < MessageCount; ++i)
            QCOMPARE(received.GetMessageText(i), source.GetMessageText(i));

        QCOMPARE(wb.FileName(), QStringLiteral("Untitled.PRO"));
        QCOMPARE(ui.panels[0], QStringLiteral("Untitled.PRO"));
        QVERIFY(wb.DocumentPresent());
        QVERIFY(wb.Modified());
        QCOMPARE(wb.Lines().size(), 78);
        for (Command c : { Command::FileSave, Command::FileSaveAs, Command::EditPoint, Command::EditConfig,
                           Command::EditMessage, Command::SendData, Command::ReceiveData })
            QVERIFY(ui.Enabled(c));
        QVERIFY(!wb.Port());
        QCOMPARE(ui.progress.last(), qMakePair(0, 0));
        QVERIFY(ui.progress.contains(qMakePair(69, 69)));
    }

    void receiveFailingHalfWayLeavesTheDocumentAsItWas()
    {
        SavedSite site;
        QVERIFY(prepare(site));
        auto& equipment = site.equipment;
        RecorderFrontEnd& ui = site.ui;
        Workbench& wb = site.wb;
        const FileLines linesBefore = wb.Lines();

        // The equipment falls silent at detection point 7: the access code,
        // the configuration and points 0 to 6 are answered.
        EmulatorFaults faults;
        faults.silentAfter = int(equipment->Commands().size()) + 1 + 1 + 7;
        equipment->SetFaults(faults);
        ui.log.clear();

        QVERIFY(!wb.ReceiveDataExecute());

        const QStringList log = ui.log;
        QCOMPARE(log.at(1), QStringLiteral("loading configuration data..."));
        QCOMPARE(log.at(3), QStringLiteral("loading identification points data..."));
        for (int k = 0; k < 7; ++k)
            QVERIFY2(log.at(4 + k).startsWith(QLatin1String("*E2P")), qPrintable(log.at(4 + k)));
        QCOMPARE(log.at(11), QStringLiteral("*?E2P088C014")); // point 7: the command stays in the buffer
        QCOMPARE(log.at(12), QStringLiteral("point 8 not read: no answer from the equipment"));
        QCOMPARE(log.at(13), QStringLiteral("loading text messages data..."));
        QCOMPARE(log.at(14), QStringLiteral("*?E2P000D013"));
        QCOMPARE(log.at(15), QStringLiteral("message 0 not read: no answer from the equipment"));
        QVERIFY(log.at(16).startsWith(QLatin1String("Tools: receive data exit at ")));
        QCOMPARE(log.size(), 17);
        QVERIFY(!equipment->Commands().contains("*?E2P08A0014")); // point 8 never asked for

        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages.first().text, QStringLiteral("Error loading equipment data. Using default."));
        QCOMPARE(ui.messages.first().caption, QStringLiteral("Warning"));
        QCOMPARE(int(ui.messages.first().icon), int(MessageIcon::Warning));

        // As the box says: no document, the defaults overwritten by every
        // record read; the profile can be edited and sent, not saved.
        QCOMPARE(wb.FileName(), QString());
        QCOMPARE(ui.panels[0], QString());
        QVERIFY(!wb.DocumentPresent());
        QVERIFY(!wb.Modified());
        QCOMPARE(wb.Lines(), FileLines());
        FileLines scratch;
        TProfile defaults(&scratch);
        defaults.SetDefaults();
        QCOMPARE(wb.GetProfile().GetMinDetLev(), defaults.GetMinDetLev()); // the equipment's own
        QVERIFY(wb.GetProfile().GetMinDetLev() != 77);
        QCOMPARE(wb.GetProfile().Point(7), defaults.Point(7));
        QCOMPARE(wb.LastReceive().failedBlocks, (QStringList{QStringLiteral("detection points"),
                                                             QStringLiteral("text messages")}));
        QCOMPARE(wb.LastReceive().failedAt, 9);
        for (Command c : { Command::FileSave, Command::FileSaveAs })
            QVERIFY(!ui.Enabled(c));
        for (Command c : { Command::EditPoint, Command::EditConfig, Command::EditMessage, Command::SendData,
                           Command::ReceiveData })
            QVERIFY(ui.Enabled(c));
        QVERIFY(!wb.Port());
    }

    void receiveTakesAnEmptyReplyAsAFailedRead()
    {
        SavedSite site;
        QVERIFY(prepare(site));
        auto& equipment = site.equipment;
        RecorderFrontEnd& ui = site.ui;
        Workbench& wb = site.wb;

        // Each reply comes after the first read of the reply line has timed
        // out: the equipment accepts every read and yet gives no data.
        EmulatorFaults faults;
        faults.replyDelayMs = 2 * ReadTimeoutConstantMs;
        equipment->SetFaults(faults);
        ui.log.clear();

        QVERIFY(!wb.ReceiveDataExecute());
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages.first().text, QStringLiteral("Error loading equipment data. Using default."));
        QVERIFY(!wb.DocumentPresent());
        QCOMPARE(wb.FileName(), QString());
        QCOMPARE(wb.LastReceive().failedBlocks.size(), 3);
    }

    void receiveWithTheCablePulledDropsTheDocument()
    {
        auto equipment = startEquipment();
        QVERIFY(equipment);
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        wb.GetProfile().SetPointName(0, "MINE    ");
        ui.replies = { MessageReply::No };
        ui.onProgress = [&](int done, int) {
            if (done == 5)
                equipment->ClosePeer();
        };

        QVERIFY(!wb.ReceiveDataExecute());

        QCOMPARE(ui.messages.last().caption, QStringLiteral("Warning"));
        QVERIFY(ui.log.contains(QStringLiteral("loading text messages data...")));
        QVERIFY(ui.log.last().startsWith(QLatin1String("Tools: receive data exit at ")));
        QVERIFY(!wb.Port());
        // The user chose not to save the document: it is gone, and what was
        // read before the cable went is the profile, as the box says.
        QCOMPARE(wb.FileName(), QString());
        QVERIFY(!wb.DocumentPresent());
        QVERIFY(!wb.Modified());
        QVERIFY(wb.GetProfile().GetPointName(0) != QByteArray("MINE    "));
        QVERIFY(ui.Enabled(Command::SendData));
        QVERIFY(!ui.Enabled(Command::FileSave));
    }

    void receiveWithoutEquipmentDropsTheDocument()
    {
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        ui.replies = { MessageReply::No };
        ui.log.clear();

        QVERIFY(!wb.ReceiveDataExecute());

        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages.first().text, QStringLiteral("The current file has been modified. Save changes?"));
        QCOMPARE(ui.messages.first().caption, QStringLiteral("Kestralin Editor"));
        QCOMPARE(ui.log.at(ui.log.size() - 2), QStringLiteral("ERROR: unable to receive data. Check connection"));
        QCOMPARE(ui.beeps, 1);
        QVERIFY(!wb.DocumentPresent());
        QCOMPARE(wb.FileName(), QString());
        QVERIFY(!wb.Modified());
        for (Command c : { Command::FileSave, Command::FileSaveAs, Command::EditPoint, Command::EditConfig,
                           Command::EditMessage, Command::SendData })
            QVERIFY(!ui.Enabled(c));
        QVERIFY(ui.Enabled(Command::ReceiveData));
    }

    // ---- document -------------------------------------------------------

    void unsavedChangesPrompt_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("saveAsAnswered");
        QTest::addColumn<bool>("goesOn");

        QTest::newRow("Yes, Save As cancelled: stop") << int(MessageReply::Yes) << false << false;
        QTest::newRow("Yes, saved: go on") << int(MessageReply::Yes) << true << true;
        QTest::newRow("No: go on unsaved") << int(MessageReply::No) << false << true;
        QTest::newRow("Cancel: stop") << int(MessageReply::Cancel) << false << false;
    }

    void unsavedChangesPrompt()
    {
        QFETCH(int, reply);
        QFETCH(bool, saveAsAnswered);
        QFETCH(bool, goesOn);

        QTemporaryDir dir;
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QString saved = dir.filePath(QStringLiteral("kept.pro"));
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FormCreate();
        wb.FileNewExecute();
        ui.replies = { MessageReply(reply) };
        ui.saveNames = { saveAsAnswered ? saved : QString() };

        const bool closed = wb.FormCloseQuery();
        QDir::setCurrent(cwd);

        QCOMPARE(closed, goesOn);
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(int(ui.messages.first().buttons), int(MessageButtons::YesNoCancel));
        QCOMPARE(ui.saveQuestions.size(), reply == int(MessageReply::Yes) ? 1 : 0);
        QCOMPARE(QFile::exists(saved), saveAsAnswered);
        QCOMPARE(wb.Modified(), !saveAsAnswered);
        QCOMPARE(!ui.log.filter(QStringLiteral("Ended at ")).isEmpty(), goesOn);
        QCOMPARE(QFile::exists(dir.filePath(Workbench::LogFileName())), goesOn);
    }

    void saveOfAnUntitledProfileIsSaveAs()
    {
        QTemporaryDir dir;
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();

        wb.FileSaveExecute(); // the dialog is cancelled
        QCOMPARE(ui.saveQuestions.size(), 1);
        QCOMPARE(ui.saveQuestions.first().title, QStringLiteral("Save As..."));
        QCOMPARE(ui.saveQuestions.first().presetName, QStringLiteral("Untitled.PRO"));
        QVERIFY(wb.Modified());
        QCOMPARE(wb.FileName(), QStringLiteral("Untitled.PRO"));

        const QString chosen = dir.filePath(QStringLiteral("roof"));
        ui.saveNames = { chosen };
        wb.FileSaveExecute();
        const QString path = chosen + QLatin1String(".pro");
        QCOMPARE(wb.FileName(), path);
        QVERIFY(!wb.Modified());
        QCOMPARE(ui.log.last(), QStringLiteral("file saved as ") + path);
        FileLines lines;
        QVERIFY(ReadProFile(path, lines).ok);
        QCOMPARE(lines.size(), 78);
        QCOMPARE(lines.last(), QByteArray("# End of file ") + path.toLatin1());

        wb.MarkModified();
        wb.FileSaveExecute(); // a named file saves without asking
        QCOMPARE(ui.saveQuestions.size(), 2);
        QCOMPARE(ui.log.last(), QStringLiteral("file saved ") + path);
        QVERIFY(!wb.Modified());

        wb.FileSaveAsExecute(); // preset with the file and its folder; cancelled
        QCOMPARE(ui.saveQuestions.size(), 3);
        QCOMPARE(ui.saveQuestions.last().presetName, path);
        QCOMPARE(ui.saveQuestions.last().folder, QFileInfo(path).absolutePath());
        QCOMPARE(wb.FileName(), path);
    }

    void loggedFileLinesShowThePathAndTheEquipmentBytes()
    {
        // The header names the file in UTF-8; texts are one byte a character.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("F\u00e4lt \u00fc.pro"));
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        wb.GetProfile().SetMessageText(1, QByteArray("CAF\xC9"));
        QVERIFY(wb.SaveTo(path));
        QVERIFY(wb.OpenFile(path));
        const int opened = int(ui.log.lastIndexOf(QStringLiteral("open file ") + path));
        QVERIFY(opened >= 0);
        QVERIFY2(ui.log.value(opened + 2).startsWith(QStringLiteral("# ") + path + QLatin1String(" created at ")),
                 qPrintable(ui.log.value(opened + 2)));

        auto emulator = startEquipment();
        QVERIFY(emulator);
        QVERIFY(wb.SendDataExecute());
        QVERIFY(ui.log.contains(QStringLiteral("send *E2P0020434146C900    #CAF\u00c9 OK")));
    }

    void fileErrorsNameThePathAndChangeNothing()
    {
        QTemporaryDir dir;
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();

        const QString missing = dir.filePath(QStringLiteral("absent.pro"));
        QVERIFY(!wb.OpenFile(missing));
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.messages.last().caption, QStringLiteral("Kestralin error"));
        QVERIFY2(ui.messages.last().text.contains(QDir::toNativeSeparators(missing)), qPrintable(ui.messages.last().text));
        QCOMPARE(wb.FileName(), QStringLiteral("Untitled.PRO"));
        QVERIFY(wb.Modified());

        const QString nowhere = dir.filePath(QStringLiteral("no-such-folder/x.pro"));
        QVERIFY(!wb.SaveTo(nowhere));
        QCOMPARE(ui.messages.size(), 2);
        QVERIFY(ui.messages.last().text.startsWith(QLatin1String("Unable to save the file\n")));
        QVERIFY(ui.messages.last().text.contains(QDir::toNativeSeparators(nowhere)));
        QCOMPARE(int(ui.messages.last().icon), int(MessageIcon::Stop));
        QCOMPARE(wb.FileName(), QStringLiteral("Untitled.PRO"));
        QVERIFY(wb.Modified());
        QVERIFY(ui.log.filter(QStringLiteral("file saved")).isEmpty());
    }

    // ---- exit and the log file ------------------------------------------

    void elapsedTimeLine_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QLocale>("locale");
        const QLocale c = QLocale::c();
        QTest::newRow("7") << 7.0 << QStringLiteral("Elapsed time:  7.00 seconds") << c;
        QTest::newRow("42") << 42.0 << QStringLiteral("Elapsed time: 42.00 seconds") << c;
        QTest::newRow("0") << 0.0 << QStringLiteral("Elapsed time:  0.00 seconds") << c;
        QTest::newRow("3600") << 3600.0 << QStringLiteral("Elapsed time: 3600.00 seconds") << c;
        // The log's numbers in the user's locale, as the editors show them.
        QTest::newRow("42, de_DE") << 42.0 << QStringLiteral("Elapsed time: 42,00 seconds")
                                   << QLocale(QLocale::German, QLocale::Germany);
    }

    void elapsedTimeLine()
    {
        QFETCH(double, seconds);
        QFETCH(QString, line);
        QFETCH(QLocale, locale);
        const QLocale before;
        QLocale::setDefault(locale);
        const QString made = Workbench::ElapsedTimeLine(seconds);
        QLocale::setDefault(before);
        QCOMPARE(made, line);
    }

    void exitWritesTheWholeLog()
    {
        QTemporaryDir dir;
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QFile old(Workbench::LogFileName());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an earlier run's log, longer than this one will be\r\n"
                  "an earlier run's log, longer than this one will be\r\n");
        old.close();

        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FormCreate();
        wb.Log(NoticeText);
        const bool closed = wb.FormCloseQuery();
        QDir::setCurrent(cwd);
        QVERIFY(closed);

        const QStringList& entries = wb.LogEntries();
        QCOMPARE(entries.size(), 6);
        QCOMPARE(entries.at(0), QStringLiteral("KESTRALIN - v4.00 - b000"));
        QVERIFY(entries.at(2).startsWith(QLatin1String("Started at ")));
        QVERIFY(entries.at(4).startsWith(QLatin1String("Ended at ")));
        QVERIFY(entries.at(5).startsWith(QLatin1String("Elapsed time: ")));
        QCOMPARE(wb.LogFilePath(), dir.filePath(Workbench::LogFileName()));

        QFile file(wb.LogFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray expected;
        for (const QString& entry : entries)
            expected += QString(entry).replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8() + "\r\n";
        QCOMPARE(file.readAll(), expected);
        QVERIFY(expected.contains("needed.\r\nPlease,"));
        QVERIFY(ui.messages.isEmpty());
    }

    void logGoesToTheDataFolderWhenTheCurrentOneCannotTakeIt_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("a folder where the file should go") << false;
        // Renaming the log over it would replace the pipe (or a device).
        QTest::newRow("a pipe where the file should go") << true;
    }

    void logGoesToTheDataFolderWhenTheCurrentOneCannotTakeIt()
    {
#ifdef _WIN32
        QSKIP("POSIX only: Windows has no FIFOs (named pipes there are not files in a folder)");
#else
        QFETCH(bool, pipe);
        QTemporaryDir dir;
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        if (pipe)
            QVERIFY(::mkfifo(QFile::encodeName(Workbench::LogFileName()).constData(), 0600) == 0);
        else
            QVERIFY(QDir().mkdir(Workbench::LogFileName()));

        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FormCreate();
        const bool closed = wb.FormCloseQuery();
        QDir::setCurrent(cwd);
        QVERIFY(closed);

        const QString fallback = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                                     .absoluteFilePath(Workbench::LogFileName());
        QCOMPARE(wb.LogFilePath(), fallback);
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY(ui.messages.first().text.contains(QDir::toNativeSeparators(fallback)));
        QFile file(fallback);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count("\r\n"), wb.LogEntries().size());
        file.close();
        QFile::remove(fallback);
        struct stat st {};
        QVERIFY(::lstat(QFile::encodeName(dir.filePath(Workbench::LogFileName())).constData(), &st) == 0);
        QCOMPARE(S_ISFIFO(st.st_mode), pipe);
#endif
    }
};

QTEST_APPLESS_MAIN(WorkbenchTest)
#include "workbench_test.moc"
