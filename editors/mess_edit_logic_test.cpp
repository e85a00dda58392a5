// SPDX-License-Identifier: GPL-3.0-or-later
#include "editors/mess_edit_logic.h"
#include "editors/service_password.h"

#include <QSettings>

#include "base/settings.h"

#include <memory>
#include <QTest>

namespace {

struct MessFixture {
    FileLines lines;
    TProfile profile{&lines};
    int modified = 0;
    MessEditLogic logic{profile, [this] { ++modified; }};
    MessFixture()
    {
        profile.SetDefaults();
        logic.FormShow();
    }
};

} // namespace

class MessEditLogicTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        ServicePassword::ResetPassword(1);
        ServicePassword::ResetPassword(2);
    }

    void opensOnLockedModelName()
    {
        MessFixture f;
        QCOMPARE(f.logic.CurrentIndex(), 0);
        QCOMPARE(f.logic.AccessLevel(), 0);
        QCOMPARE(f.logic.StoredText(), QStringLiteral("KESTRALIN"));
        QCOMPARE(f.logic.EditedText(), QStringLiteral("KESTRALIN"));
        QVERIFY(!f.logic.Editable());
        QCOMPARE(f.logic.MaxLength(), 18);
        QCOMPARE(f.logic.RulerText(), QStringLiteral("0123456789ABCDEFGH"));
    }

    void wrapsAround()
    {
        MessFixture f;
        f.logic.UpDown1Click(-1);
        QCOMPARE(f.logic.CurrentIndex(), 51);
        QCOMPARE(f.logic.StoredText(), QStringLiteral("3)SELECT"));
        f.logic.UpDown1Click(+1);
        QCOMPARE(f.logic.CurrentIndex(), 0);
        QVERIFY(!f.logic.GoTo(52));
        QVERIFY(!f.logic.GoTo(-1));
        QCOMPARE(f.logic.CurrentIndex(), 0);
        QVERIFY(f.logic.GoTo(12));
        QCOMPARE(f.logic.StoredText(), QStringLiteral("NET:"));
    }

    void ruler_data()
    {
        QTest::addColumn<int>("maxLen");
        QTest::addColumn<QString>("ruler");
        QTest::newRow("4") << 4 << "0123";
        QTest::newRow("8") << 8 << "01234567";
        QTest::newRow("21") << 21 << "0123456789ABCDEFGHIJK";
        QTest::newRow("22") << 22 << "0123456789ABCDEFGHIJKL";
        QTest::newRow("beyond") << 30 << "0123456789ABCDEFGHIJKL";
        QTest::newRow("0") << 0 << "";
    }
    void ruler()
    {
        QFETCH(int, maxLen);
        QTEST(MessEditLogic::Ruler(maxLen), "ruler");
    }

    void rulerFollowsMessage()
    {
        MessFixture f;
        f.logic.GoTo(12);
        QCOMPARE(f.logic.RulerText(), QStringLiteral("0123"));
        QCOMPARE(f.logic.MaxLength(), 4);
        f.logic.GoTo(10);
        QCOMPARE(f.logic.RulerText(), QStringLiteral("0123456789ABCDEFGHIJK"));
    }

    void fitsEquipment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLen");
        QTest::addColumn<bool>("fits");
        QTest::newRow("plain") << "NET:" << 4 << true;
        QTest::newRow("too long") << "NET:X" << 4 << false;
        QTest::newRow("Latin-1 accents") << QString::fromLatin1("\xC9T\xC9") << 4 << true;
        QTest::newRow("euro sign") << QString(QChar(0x20AC)) << 4 << false;
        QTest::newRow("empty") << "" << 4 << true;
    }
    void fitsEquipment()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLen);
        QTEST(MessEditLogic::FitsEquipment(text, maxLen), "fits");
    }

    void accessLevels()
    {
        MessFixture f;
        f.logic.GoTo(1);
        QVERIFY(f.logic.Editable());
        f.logic.GoTo(5);
        QVERIFY(!f.logic.Editable());

        auto editable = [&](int index) {
            f.logic.GoTo(index);
            return f.logic.Editable();
        };
        f.logic.SetAccessLevel(ServicePassword::CheckPassword(QStringLiteral("tivora")));
        QCOMPARE(f.logic.AccessLevel(), 1);
        QVERIFY(editable(5));
        QVERIFY(!editable(3));
        f.logic.SetAccessLevel(ServicePassword::CheckPassword(QStringLiteral("tivesa")));
        QCOMPARE(f.logic.AccessLevel(), 2);
        QVERIFY(editable(5));
        QVERIFY(editable(3));
        f.logic.SetAccessLevel(ServicePassword::CheckPassword(QStringLiteral("wrong")));
        QVERIFY(!editable(5));
        QVERIFY(!editable(3));

        // A new opening starts at level 0 again.
        f.logic.SetAccessLevel(2);
        f.logic.FormShow();
        QCOMPARE(f.logic.AccessLevel(), 0);
    }

    void passwordLevels_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("level");
        QTest::newRow("tivora") << "tivora" << 1;
        QTest::newRow("tivesa") << "tivesa" << 2;
        QTest::newRow("capitals") << "TIVORA" << 0;
        QTest::newRow("one capital") << "Tivesa" << 0;
        QTest::newRow("wrong") << "secret" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("prefix") << "tivor" << 0;
        QTest::newRow("trailing blank") << "tivora " << 0;
    }
    void passwordLevels()
    {
        QFETCH(QString, typed);
        QTEST(ServicePassword::CheckPassword(typed), "level");
    }

    void passwordsLiveInSettingsAsHashes()
    {
        QVERIFY(ServicePassword::SetPassword(1, QStringLiteral("n3w-Level1")));
        QCOMPARE(ServicePassword::CheckPassword(QStringLiteral("n3w-Level1")), 1);
        QCOMPARE(ServicePassword::CheckPassword(QStringLiteral("tivora")), 0);
        QCOMPARE(ServicePassword::CheckPassword(QStringLiteral("tivesa")), 2);

        const std::unique_ptr<QSettings> store = Settings::Open();

        QSettings& settings = *store;
        const QString stored = settings.value(QStringLiteral("ServicePassword/Level1")).toString();
        QVERIFY(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
        QVERIFY(!stored.contains(QStringLiteral("n3w-Level1")));
        // Two records of the same password differ by their salt.
        QVERIFY(ServicePassword::SetPassword(1, QStringLiteral("n3w-Level1")));
        QVERIFY(settings.value(QStringLiteral("ServicePassword/Level1")).toString() != stored);

        // A damaged record unlocks nothing.
        settings.setValue(QStringLiteral("ServicePassword/Level2"), QStringLiteral("pbkdf2-sha256$x$00$11"));
        settings.sync();
        QCOMPARE(ServicePassword::CheckPassword(QStringLiteral("tivesa")), 0);

        ServicePassword::ResetPassword(1);
        ServicePassword::ResetPassword(2);
        QCOMPARE(ServicePassword::CheckPassword(QStringLiteral("tivora")), 1);
        QCOMPARE(ServicePassword::CheckPassword(QStringLiteral("tivesa")), 2);
        for (int level : {1, 2}) {
            const QByteArray record = ServicePassword::DefaultRecord(level);
            QVERIFY(!record.contains("tiv"));
        }
    }

    // A record names its own iteration count: one made at the old count
    // still unlocks its level, and the password set again is stored at
    // today's count.
    void oldRecordsVerifyAndAreUpgradedWhenSet()
    {
        const QByteArray old = ServicePassword::MakeRecord(QStringLiteral("0ld-pass"), QByteArray(16, '\x5a'), 10000);
        {
            const std::unique_ptr<QSettings> store = Settings::Open();
            store->setValue(QStringLiteral("ServicePassword/Level2"), QString::fromLatin1(old));
            store->sync();
        }
        QCOMPARE(ServicePassword::CheckPassword(QStringLiteral("0ld-pass")), 2);

        QVERIFY(ServicePassword::SetPassword(2, QStringLiteral("0ld-pass")));
        const QByteArray upgraded = ServicePassword::StoredRecord(2);
        QCOMPARE(upgraded.split('$').value(1), QByteArray::number(ServicePassword::DefaultIterations));
        QCOMPARE(ServicePassword::DefaultIterations, 600000);
        QCOMPARE(ServicePassword::CheckPassword(QStringLiteral("0ld-pass")), 2);
        ServicePassword::ResetPassword(2);
    }

    void pbkdf2KnownAnswer()
    {
        // RFC 7914, section 11: PBKDF2-HMAC-SHA256, "passwd", "salt", 1 round.
        QCOMPARE(ServicePassword::Pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
                 QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
        QVERIFY(ServicePassword::ConstantTimeEquals("abc", "abc"));
        QVERIFY(!ServicePassword::ConstantTimeEquals("abc", "abd"));
        QVERIFY(!ServicePassword::ConstantTimeEquals("abc", "ab"));
    }

    void lockedMessageIsNeverStored()
    {
        MessFixture f;
        f.logic.GoTo(5);
        f.logic.SetEditedText(QStringLiteral("HACKED"));
        f.logic.OKBtnClick();
        QCOMPARE(f.profile.GetMessageText(5), QByteArray("SATELLITE ANALYSER"));
        QCOMPARE(f.modified, 1);
    }

    void storesBytes()
    {
        MessFixture f;
        f.logic.GoTo(1);
        f.logic.SetEditedText(QString::fromLatin1("CO: M\xDCLLER"));
        f.logic.UpDown1Click(+1);
        QCOMPARE(f.profile.GetMessageText(1), QByteArray("CO: M\xDCLLER"));
        // Not a byte per character: refused, the stored text stays.
        f.logic.SetEditedText(QStringLiteral("USER: \u20AC"));
        f.logic.OKBtnClick();
        QCOMPARE(f.profile.GetMessageText(2), QByteArray("USER: JOHN SMITH"));
    }

    void restoreAndRefresh()
    {
        MessFixture f;
        f.logic.GoTo(1);
        f.logic.SetEditedText(QStringLiteral("TYPED"));
        f.logic.RestoreButtonClick();
        QCOMPARE(f.logic.EditedText(), QStringLiteral("CO: ACME LTD."));
        // A password, right or wrong, also refreshes from the profile.
        f.logic.SetEditedText(QStringLiteral("TYPED"));
        f.logic.SetAccessLevel(ServicePassword::CheckPassword(QStringLiteral("nope")));
        QCOMPARE(f.logic.EditedText(), QStringLiteral("CO: ACME LTD."));
        QVERIFY(f.logic.Editable());
    }

    void cancelAfterMoving()
    {
        MessFixture f;
        QByteArray before[MessageCount];
        for (int i = 0; i < MessageCount; ++i)
            before[i] = f.profile.GetMessageText(i);
        f.logic.SetAccessLevel(2);
        f.logic.GoTo(1);
        f.logic.SetEditedText(QStringLiteral("CO: OTHER"));
        f.logic.UpDown1Click(+1);
        QCOMPARE(f.profile.GetMessageText(1), QByteArray("CO: OTHER"));
        f.logic.SetEditedText(QStringLiteral("USER: X"));
        f.logic.UpDown1Click(+1);
        f.logic.CancelBtnClick();
        for (int i = 0; i < MessageCount; ++i)
            QCOMPARE(f.profile.GetMessageText(i), before[i]);
        QCOMPARE(f.modified, 0);
    }

    void okWithoutChangesMarksModified()
    {
        MessFixture f;
        f.logic.OKBtnClick();
        QCOMPARE(f.modified, 1);
        QCOMPARE(f.profile.GetMessageText(0), QByteArray("KESTRALIN"));
    }
};

QTEST_APPLESS_MAIN(MessEditLogicTest)
#include "mess_edit_logic_test.moc"
