// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/port_table.h"
#include "link/scripted_port_devices.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "path" or "path>node" (a stable name and the node behind it), comma-separated;
// "path@COM5": a device the system named itself (a Windows COM port).
QList<PresentDevice> DevicesFrom(const QString& text)
{
    QList<PresentDevice> devices;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList named = item.split(QLatin1Char('@'));
        const QStringList parts = named.at(0).split(QLatin1Char('>'));
        PresentDevice device {parts.at(0), parts.value(1, parts.at(0)), QString()};
        device.ownName = named.value(1);
        devices.append(device);
    }
    return devices;
}

QString ChangeLines(const QList<PortChange>& changes)
{
    QStringList lines;
    for (const PortChange& change : changes)
        lines.append(change.LogLine());
    return lines.join(QStringLiteral("; "));
}

} // namespace

class PortTableTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("table"); // the table written back, or empty for an error
        QTest::addColumn<QString>("error"); // part of the message

        QTest::newRow("two ports") << "COM1=/dev/ttyUSB0,COM3=/dev/pts/7" << "COM1=/dev/ttyUSB0,COM3=/dev/pts/7" << "";
        QTest::newRow("COM order, blanks, either case")
            << " com16 = /dev/ttyS1 , COM10=/dev/ttyACM0 " << "COM10=/dev/ttyACM0,COM16=/dev/ttyS1" << "";
        QTest::newRow("empty: no ports at all") << "" << "" << "";
        QTest::newRow("COM0") << "COM0=/dev/x" << "" << "'COM0' is not a port name";
        QTest::newRow("COM17") << "COM17=/dev/x" << "" << "'COM17' is not a port name";
        QTest::newRow("leading zero") << "COM01=/dev/x" << "" << "'COM01' is not a port name";
        QTest::newRow("other name") << "ttyUSB0=/dev/ttyUSB0" << "" << "'ttyUSB0' is not a port name";
        QTest::newRow("no equals sign") << "COM1:/dev/x" << "" << "has no '='";
        QTest::newRow("empty path") << "COM2=" << "" << "COM2 has no device path";
        QTest::newRow("twice") << "COM1=/dev/a,com1=/dev/b" << "" << "COM1 is listed twice";
        QTest::newRow("one device, two names") << "COM1=/dev/X,COM2=/dev/X" << ""
                                               << "COM1 and COM2 both name /dev/X (one device, one name)";
        QTest::newRow("one device, two names, apart") << "COM3=/dev/ttyS9,COM1=/dev/a,COM16=/dev/ttyS9" << ""
                                                      << "COM3 and COM16 both name /dev/ttyS9";
        QTest::newRow("empty entry") << "COM1=/dev/a,,COM2=/dev/b" << "" << "entry 2 is empty";
    }

    // A link to a device is that device: two names for it are refused too.
    void sameDeviceThroughALink()
    {
#ifdef _WIN32
        QSKIP("POSIX only: a device reached through a symbolic link; a Windows shortcut is an ordinary file");
#endif
        QTemporaryDir dir;
        const QString node = dir.filePath(QStringLiteral("ttyUSB0"));
        const QString link = dir.filePath(QStringLiteral("by-id-meter"));
        QFile file(node);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(node, link));
        QString message;
        QVERIFY(!PortTable::Parse(QStringLiteral("COM1=%1,COM2=%2").arg(node, link), &message).has_value());
        QVERIFY2(message.startsWith(QStringLiteral("COM1 (%1) and COM2 (%2) are the same device").arg(node, link)),
                 qPrintable(message));
    }

    void parse()
    {
        QFETCH(QString, spec);
        QFETCH(QString, table);
        QFETCH(QString, error);
        QString message;
        const std::optional<PortTable> parsed = PortTable::Parse(spec, &message);
        if (error.isEmpty()) {
            QVERIFY2(parsed.has_value(), qPrintable(message));
            QCOMPARE(parsed->ToSpec(), table);
        } else {
            QVERIFY(!parsed.has_value());
            QVERIFY2(message.contains(error), qPrintable(message));
        }
    }

    void lookups()
    {
        const PortTable table = *PortTable::Parse(QStringLiteral("COM3=/dev/pts/7,COM12=/dev/ttyUSB1"), nullptr);
        QCOMPARE(table.DevicePath(2), QStringLiteral("/dev/pts/7"));
        QCOMPARE(table.DevicePath(QStringLiteral("COM12")), QStringLiteral("/dev/ttyUSB1"));
        QVERIFY(table.DevicePath(0).isEmpty());       // unlisted
        QVERIFY(table.DevicePath(16).isEmpty());      // outside COM1..COM16
        QVERIFY(table.DevicePath(-1).isEmpty());
        QVERIFY(PortTable().DevicePath(0).isEmpty()); // a table never filled
        QCOMPARE(table.Entries().size(), 2);
        QCOMPARE(table.Entries().at(1).name, QStringLiteral("COM12"));
        QCOMPARE(PortTable::NameOf(9), QStringLiteral("COM10"));
        QCOMPARE(PortTable::IndexOf(QStringLiteral("com16")), 15);
        QCOMPARE(PortTable::IndexOf(QStringLiteral("COM17")), -1);
    }

    void environment()
    {
        // The test run sets the variable empty: no ports at all.
        QString error;
        std::optional<PortTable> table = PortTable::FromEnvironment(&error);
        QVERIFY(table.has_value());
        QVERIFY(table->Entries().isEmpty());
        QVERIFY(PortTable::Current().Entries().isEmpty());

        qputenv(PortTable::EnvironmentVariable, "COM2=/dev/pts/9");
        table = PortTable::FromEnvironment(&error);
        QVERIFY(table.has_value());
        QCOMPARE(table->ToSpec(), QStringLiteral("COM2=/dev/pts/9"));

        qputenv(PortTable::EnvironmentVariable, "COM2=/dev/pts/9,COM2=/dev/pts/8");
        QVERIFY(!PortTable::FromEnvironment(&error).has_value());
        QCOMPARE(error, QStringLiteral("KESTRALIN_PORTS: COM2 is listed twice"));
        qputenv(PortTable::EnvironmentVariable, "");
    }

    // The first table of a run: USB adapters, ACM adapters, the rest; stable
    // names before bare nodes, numbers in numeric order.
    void defaultOrder_data()
    {
        QTest::addColumn<QString>("devices");
        QTest::addColumn<QString>("table");

        QTest::newRow("groups")
            << "/dev/ttyS0,/dev/ttyACM0,/dev/ttyUSB0"
            << "COM1=/dev/ttyUSB0,COM2=/dev/ttyACM0,COM3=/dev/ttyS0";
        QTest::newRow("numeric order") << "/dev/ttyUSB10,/dev/ttyUSB2" << "COM1=/dev/ttyUSB2,COM2=/dev/ttyUSB10";
        // Plugged in the other order, the same two adapters take the same names.
        QTest::newRow("stable names, not plugging order")
            << "/dev/serial/by-id/usb-Zeta_Z9-if00-port0>/dev/ttyUSB0,/dev/serial/by-id/usb-Alpha_A1-if00-port0>/dev/ttyUSB1"
            << "COM1=/dev/serial/by-id/usb-Alpha_A1-if00-port0,COM2=/dev/serial/by-id/usb-Zeta_Z9-if00-port0";
        QTest::newRow("pseudo-terminals") << "/dev/pts/12,/dev/pts/3" << "COM1=/dev/pts/3,COM2=/dev/pts/12";
        QTest::newRow("nothing present") << "" << "";
    }

    void defaultOrder()
    {
        QFETCH(QString, devices);
        QFETCH(QString, table);
        auto source = std::make_shared<ScriptedPortDevices>();
        source->Set(DevicesFrom(devices));
        const PortTable following = PortTable::Following(source);
        QVERIFY(following.FollowsDevices());
        QCOMPARE(following.ToSpec(), table);
    }

    // A run of plugs and pulls: after each step the table is brought up to
    // date as the next detection would.
    void followsDevices_data()
    {
        QTest::addColumn<QStringList>("steps");   // the devices present at each step (the first: at start)
        QTest::addColumn<QStringList>("tables");  // the table after each step
        QTest::addColumn<QStringList>("changes"); // the log lines of each step after the first

        QTest::newRow("a meter plugged in after start")
            << QStringList {"", "/dev/pts/4"}
            << QStringList {"", "COM1=/dev/pts/4"}
            << QStringList {"COM1: /dev/pts/4: connected"};
        QTest::newRow("a device stays when another comes before it in the order")
            << QStringList {"/dev/pts/5", "/dev/ttyUSB0,/dev/pts/5"}
            << QStringList {"COM1=/dev/pts/5", "COM1=/dev/pts/5,COM2=/dev/ttyUSB0"}
            << QStringList {"COM2: /dev/ttyUSB0: connected"};
        QTest::newRow("a device that goes frees its name for the next")
            << QStringList {"/dev/pts/1,/dev/pts/2", "/dev/pts/2", "/dev/pts/2,/dev/pts/9"}
            << QStringList {"COM1=/dev/pts/1,COM2=/dev/pts/2", "COM2=/dev/pts/2", "COM1=/dev/pts/9,COM2=/dev/pts/2"}
            << QStringList {"COM1: /dev/pts/1: disconnected", "COM1: /dev/pts/9: connected"};
        QTest::newRow("new devices take the lowest free names in the default order")
            << QStringList {"/dev/pts/1,/dev/pts/2,/dev/pts/3", "/dev/pts/2", "/dev/pts/2,/dev/ttyS0,/dev/ttyUSB3,/dev/ttyACM1"}
            << QStringList {"COM1=/dev/pts/1,COM2=/dev/pts/2,COM3=/dev/pts/3", "COM2=/dev/pts/2",
                            "COM1=/dev/ttyUSB3,COM2=/dev/pts/2,COM3=/dev/ttyACM1,COM4=/dev/ttyS0"}
            << QStringList {"COM1: /dev/pts/1: disconnected; COM3: /dev/pts/3: disconnected",
                            "COM1: /dev/ttyUSB3: connected; COM3: /dev/ttyACM1: connected; COM4: /dev/ttyS0: connected"};
        QTest::newRow("pulled and plugged again between two detections")
            << QStringList {"/dev/pts/1,/dev/pts/2", "/dev/pts/2", "/dev/pts/1,/dev/pts/2"}
            << QStringList {"COM1=/dev/pts/1,COM2=/dev/pts/2", "COM2=/dev/pts/2", "COM1=/dev/pts/1,COM2=/dev/pts/2"}
            << QStringList {"COM1: /dev/pts/1: disconnected", "COM1: /dev/pts/1: connected"};
        // udev makes the stable name a moment after the node: the same device.
        QTest::newRow("the stable name comes after the node")
            << QStringList {"/dev/ttyUSB0", "/dev/serial/by-id/usb-Maker_X-port0>/dev/ttyUSB0"}
            << QStringList {"COM1=/dev/ttyUSB0", "COM1=/dev/serial/by-id/usb-Maker_X-port0"}
            << QStringList {""};
        // Between two detections one adapter was pulled and another got its node.
        QTest::newRow("another adapter on the same node")
            << QStringList {"/dev/serial/by-id/usb-A-port0>/dev/ttyUSB0", "/dev/serial/by-id/usb-B-port0>/dev/ttyUSB0"}
            << QStringList {"COM1=/dev/serial/by-id/usb-A-port0", "COM1=/dev/serial/by-id/usb-B-port0"}
            << QStringList {"COM1: /dev/serial/by-id/usb-A-port0: disconnected; "
                            "COM1: /dev/serial/by-id/usb-B-port0: connected"};
        // Windows: a COM port is its own name, whatever else is present.
        QTest::newRow("a system-named port takes its own name")
            << QStringList {"COM5@COM5,/dev/pts/1", "COM5@COM5,\\\\.\\COM12@COM12,/dev/pts/1", "\\\\.\\COM12@COM12"}
            << QStringList {"COM1=/dev/pts/1,COM5=COM5", "COM1=/dev/pts/1,COM5=COM5,COM12=\\\\.\\COM12",
                            "COM12=\\\\.\\COM12"}
            << QStringList {"COM12: \\\\.\\COM12: connected",
                            "COM1: /dev/pts/1: disconnected; COM5: COM5: disconnected"};
        QTest::newRow("a system-named port beyond COM16 has no name")
            << QStringList {"COM3@COM3", "COM3@COM3,\\\\.\\COM17@COM17"}
            << QStringList {"COM3=COM3", "COM3=COM3"}
            << QStringList {""};
        QTest::newRow("a system-named port comes before free names are given")
            << QStringList {"", "/dev/ttyUSB0,COM1@COM1"}
            << QStringList {"", "COM1=COM1,COM2=/dev/ttyUSB0"}
            << QStringList {"COM1: COM1: connected; COM2: /dev/ttyUSB0: connected"};
        QStringList seventeen;
        QStringList sixteenMapped;
        for (int n = 1; n <= 17; ++n) {
            seventeen << QStringLiteral("/dev/pts/%1").arg(n);
            if (n <= 16)
                sixteenMapped << QStringLiteral("COM%1=/dev/pts/%1").arg(n);
        }
        QStringList afterPull = sixteenMapped;
        afterPull[0] = QStringLiteral("COM1=/dev/pts/17");
        QTest::newRow("a seventeenth device waits for a free name")
            << QStringList {seventeen.join(','), seventeen.mid(1).join(',')}
            << QStringList {sixteenMapped.join(','), afterPull.join(',')}
            << QStringList {"COM1: /dev/pts/1: disconnected; COM1: /dev/pts/17: connected"};
    }

    void followsDevices()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, tables);
        QFETCH(QStringList, changes);
        auto source = std::make_shared<ScriptedPortDevices>();
        source->Set(DevicesFrom(steps.at(0)));
        FollowScriptedDevices(source);
        QCOMPARE(PortTable::Current().ToSpec(), tables.at(0));
        for (int k = 1; k < steps.size(); ++k) {
            source->Set(DevicesFrom(steps.at(k)));
            const QList<PortChange> made = PortTable::Refresh();
            QCOMPARE(PortTable::Current().ToSpec(), tables.at(k));
            QCOMPARE(ChangeLines(made), changes.at(k - 1));
            QCOMPARE(ChangeLines(PortTable::Refresh()), QString()); // once only
        }
    }

    // What the detection compares: one number per stay of a device.
    void presence()
    {
        auto source = std::make_shared<ScriptedPortDevices>();
        source->Plug(QStringLiteral("/dev/pts/1"), QStringLiteral("meter"));
        FollowScriptedDevices(source);
        const PortEntry first = PortTable::Current().Entry(0);
        QVERIFY(first.presence != 0);
        QCOMPARE(first.description, QStringLiteral("meter"));

        const PortTable* before = &PortTable::Current();
        QVERIFY(PortTable::Refresh().isEmpty());
        QCOMPARE(&PortTable::Current(), before); // nothing changed, nothing installed
        source->Plug(QStringLiteral("/dev/pts/2"));
        PortTable::Refresh();
        QCOMPARE(PortTable::Current().Entry(0).presence, first.presence); // stayed

        source->Pull(QStringLiteral("/dev/pts/1"));
        PortTable::Refresh();
        QCOMPARE(PortTable::Current().Entry(0).presence, std::uint64_t(0));
        source->Plug(QStringLiteral("/dev/pts/1"));
        PortTable::Refresh();
        QCOMPARE(PortTable::Current().DevicePath(0), QStringLiteral("/dev/pts/1"));
        QVERIFY(PortTable::Current().Entry(0).presence != first.presence); // came back: a new stay
    }

    void listingLine_data()
    {
        QTest::addColumn<QString>("devices");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("line");
        QTest::newRow("node only") << "/dev/ttyS0" << "" << "COM1\t/dev/ttyS0";
        QTest::newRow("with description") << "/dev/ttyACM0" << "Meter CDC" << "COM1\t/dev/ttyACM0\tMeter CDC";
        QTest::newRow("stable name")
            << "/dev/serial/by-id/usb-FTDI_FT232R_A5-if00-port0>/dev/ttyUSB0" << "FT232R USB UART, FTDI, serial A5"
            << "COM1\t/dev/serial/by-id/usb-FTDI_FT232R_A5-if00-port0\tFT232R USB UART, FTDI, serial A5\t/dev/ttyUSB0";
        QTest::newRow("stable name, no description")
            << "/dev/serial/by-id/usb-X-port0>/dev/ttyUSB1" << ""
            << "COM1\t/dev/serial/by-id/usb-X-port0\t\t/dev/ttyUSB1";
    }

    void listingLine()
    {
        QFETCH(QString, devices);
        QFETCH(QString, description);
        QFETCH(QString, line);
        QList<PresentDevice> present = DevicesFrom(devices);
        present[0].description = description;
        auto source = std::make_shared<ScriptedPortDevices>();
        source->Set(present);
        QCOMPARE(PortListingLine(PortTable::Following(source).Entry(0)), line);
        // An explicit table's lines are as they always were.
        QCOMPARE(PortListingLine(PortTable::Parse(QStringLiteral("COM2=/dev/pts/3"), nullptr)->Entry(1)),
                 QStringLiteral("COM2\t/dev/pts/3"));
        QCOMPARE(PortListingLine(PortTable::Empty().Entry(15)), QStringLiteral("COM16\t-"));
    }

    // KESTRALIN_PORTS, --ports and --demo set explicit tables.
    void explicitTableNeverChanges()
    {
        auto source = std::make_shared<ScriptedPortDevices>();
        FollowScriptedDevices(source);
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM3=/dev/pts/7"), nullptr));
        const PortTable* before = &PortTable::Current();
        QVERIFY(!before->FollowsDevices());
        source->Plug(QStringLiteral("/dev/pts/8"));
        QVERIFY(PortTable::Refresh().isEmpty());
        QCOMPARE(&PortTable::Current(), before);
        QCOMPARE(PortTable::Current().ToSpec(), QStringLiteral("COM3=/dev/pts/7"));
        QList<PortChange> changes;
        QCOMPARE(before->Updated(DevicesFrom(QStringLiteral("/dev/pts/8")), &changes).ToSpec(),
                 QStringLiteral("COM3=/dev/pts/7"));
        QVERIFY(changes.isEmpty());
        QVERIFY(!PortTable::Empty().FollowsDevices());
        PortTable::SetCurrent(PortTable::Empty());
    }

    void setCurrent()
    {
        const PortTable& before = PortTable::Current();
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM4=/dev/pts/3"), nullptr));
        QCOMPARE(PortTable::Current().DevicePath(3), QStringLiteral("/dev/pts/3"));
        // A table handed out earlier stays valid.
        QVERIFY(before.Entries().isEmpty());
    }
};

QTEST_APPLESS_MAIN(PortTableTest)
#include "port_table_test.moc"
