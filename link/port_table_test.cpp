#include "link/port_table.h"

#include <QTest>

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
        QTest::newRow("empty entry") << "COM1=/dev/a,,COM2=/dev/b" << "" << "entry 2 is empty";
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
