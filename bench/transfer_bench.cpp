// A whole Send and a whole Receive against the emulator on a pseudo-terminal,
// with the emulator answering at once and again paced like a 115200-baud wire.
// Run: build/<preset>/bin/bench_transfer
#include "app/workbench.h"
#include "link/port_table.h"
#include "sim/equipment_emulator.h"
#include "tests/recorder_frontend.h"

#include <QtTest>

#include <memory>

class TransferBench : public QObject {
    Q_OBJECT

    std::unique_ptr<EquipmentEmulator> start(bool paced)
    {
        EmulatorOptions options;
        options.modelName = "KESTRALIN";
        options.versionText = "3.40";
        options.faults.wirePacing = paced;
        auto emulator = std::make_unique<EquipmentEmulator>(options);
        QString error;
        if (!emulator->Start(&error))
            return nullptr;
        QString parseError;
        PortTable::SetCurrent(*PortTable::Parse(QStringLiteral("COM1=") + emulator->DevicePath(), &parseError));
        return emulator;
    }

private slots:
    void send_data() { QTest::addColumn<bool>("paced"); QTest::newRow("prompt") << false; QTest::newRow("wire-paced") << true; }
    void send()
    {
        QFETCH(bool, paced);
        auto emulator = start(paced);
        QVERIFY(emulator);
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.FileNewExecute();
        wb.Detect();
        QVERIFY(wb.Detected());
        bool ok = false;
        QBENCHMARK_ONCE { ok = wb.SendDataExecute(); }
        QVERIFY(ok);
    }

    void receive_data() { send_data(); }
    void receive()
    {
        QFETCH(bool, paced);
        auto emulator = start(paced);
        QVERIFY(emulator);
        RecorderFrontEnd ui;
        Workbench wb(ui);
        wb.Detect();
        QVERIFY(wb.Detected());
        bool ok = false;
        QBENCHMARK_ONCE { ok = wb.ReceiveDataExecute(); }
        QVERIFY(ok);
    }
};

QTEST_APPLESS_MAIN(TransferBench)
#include "transfer_bench.moc"
