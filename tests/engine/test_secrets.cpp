/*
 * Exercises the text cipher, the password hashing, the key generator and the settings-backed
 * cipher passwords. Cipher rows are enciphered with one password and algorithm number, then read
 * back under the same, different or damaged input, where failure has to surface as an empty
 * optional or an empty string. QtTest calls initTestCase first, which moves the standard folders
 * to a test location. The last slot depends on that, because it writes and deletes the main INI
 * file to switch passwords.
 */
#include "engine/secrets.h"
#include "engine/settings.h"

#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

using namespace manudesk;

// QtTest runs the private slots in declaration order. A slot named with the suffix _data fills the
// table for the slot of the same name, which then runs once per row, so the two must be renamed
// together.
class TestSecrets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void cipher_round_trip_data();
    void cipher_round_trip();
    void cipher_refuses_other_key_data();
    void cipher_refuses_other_key();
    void cipher_refuses_damaged_text_data();
    void cipher_refuses_damaged_text();
    void cipher_is_randomised();

    void hash_and_verify();
    void verify_refuses_garbage_data();
    void verify_refuses_garbage();

    void random_keys();
    void cipher_passwords_from_settings();
};

void TestSecrets::initTestCase()
{
    // Must come before settings_path() is called, otherwise the removal below would hit the user's
    // real settings file. Removing it also clears what an aborted earlier run left behind.
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(settings_path(kMainIni));
}

void TestSecrets::cipher_round_trip_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<int>("algorithm");
    // The int() casts match the column type, as QtTest checks each value streamed into a row
    // against its column.
    QTest::newRow("server") << "192.168.1.10\\SQLEXPRESS" << int(kCipherSysdata);
    QTest::newRow("chinese") << QStringLiteral("张三-管理员密码！") << int(kCipherFtp);
    QTest::newRow("separators") << "a=b,c|d;e\"f'g" << int(kCipherSysdata);
    QTest::newRow("long") << QString(5000, QLatin1Char('x')) << int(kCipherDataKey);
    QTest::newRow("empty") << "" << int(kCipherSysdata);
}

void TestSecrets::cipher_round_trip()
{
    QFETCH(QString, plain);
    QFETCH(int, algorithm);
    const QString cipher = encipher_text(plain, QStringLiteral("mw427"), algorithm);
    // Empty text is a special case: it enciphers to an empty string with no prefix, and that empty
    // string deciphers to a present but empty value, not to a failure. The character loop then has
    // nothing to check.
    if (plain.isEmpty())
        QCOMPARE(cipher, QString());
    else
        QVERIFY(!cipher.contains(plain));
    // Fits on one INI line and survives being stored there.
    for (const QChar c : cipher)
        QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f && c != QLatin1Char(';'), qPrintable(cipher));

    // decipher_text() tells failure (no value) from an empty plain text. decipher_or_empty() folds
    // both into an empty string, so callers that need the difference must use the optional.
    const std::optional<QString> back = decipher_text(cipher, QStringLiteral("mw427"), algorithm);
    QVERIFY(back.has_value());
    QCOMPARE(*back, plain);
    QCOMPARE(decipher_or_empty(cipher, QStringLiteral("mw427"), algorithm), plain);
}

void TestSecrets::cipher_refuses_other_key_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("algorithm");
    // Each row differs from the enciphering call in the password or the algorithm, not both, which
    // shows that each of them alone takes part in the key.
    QTest::newRow("other password") << "mw428" << int(kCipherSysdata);
    QTest::newRow("empty password") << "" << int(kCipherSysdata);
    QTest::newRow("other algorithm") << "mw427" << int(kCipherFtp);
    QTest::newRow("data key algorithm") << "mw427" << int(kCipherDataKey);
}

void TestSecrets::cipher_refuses_other_key()
{
    QFETCH(QString, password);
    QFETCH(int, algorithm);
    const QString cipher = encipher_text(QStringLiteral("sa"), QStringLiteral("mw427"), kCipherSysdata);
    const std::optional<QString> back = decipher_text(cipher, password, algorithm);
    QVERIFY(!back.has_value());
    QCOMPARE(back.value_or(QString()), QString());
    QCOMPARE(decipher_or_empty(cipher, password, algorithm), QString());
}

void TestSecrets::cipher_refuses_damaged_text_data()
{
    // Built with the same password and algorithm that the test later deciphers with, so a refusal
    // can only come from the damage.
    const QString good = encipher_text(QStringLiteral("数据库密码"), QStringLiteral("mw427"), kCipherSysdata);
    QTest::addColumn<QString>("cipher");

    QString flipped = good;
    const qsizetype mid = flipped.size() / 2;
    // Swapping in a fixed letter could leave the text as it was, so a character that is already
    // 'A' becomes 'B' instead.
    flipped[mid] = flipped[mid] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    QTest::newRow("flipped character") << flipped;
    // Whole characters of the nonce (after "v1:") and of the tag (after the
    // 24-byte nonce, 32 characters); the last character may carry unused bits.
    for (const int at : {3, 3 + 32 + 2}) {
        // Starts again from the good text so that each row carries a single change. Index 3 is the
        // first nonce character; 3 + 32 + 2 = 37 is the third character of the tag.
        QString changed = good;
        changed[at] = changed[at] == QLatin1Char('A') ? QLatin1Char('g') : QLatin1Char('A');
        QTest::newRow(qPrintable(QStringLiteral("flipped at %1").arg(at))) << changed;
    }
    QTest::newRow("truncated") << good.left(good.size() - 4);
    QTest::newRow("short") << good.left(10);
    QTest::newRow("prefix only") << QStringLiteral("v1:");
    QTest::newRow("not base64") << QStringLiteral("v1:%%%%****");
    // The payload is intact here and only the three characters "v1:" are gone, so the prefix is
    // mandatory.
    QTest::newRow("no prefix") << good.mid(3);
    QTest::newRow("legacy plain text") << QStringLiteral("127.0.0.1");
    QTest::newRow("appended") << good + QStringLiteral("AAAA");
}

void TestSecrets::cipher_refuses_damaged_text()
{
    QFETCH(QString, cipher);
    const std::optional<QString> back = decipher_text(cipher, QStringLiteral("mw427"), kCipherSysdata);
    QVERIFY(!back.has_value());
    QCOMPARE(back.value_or(QString()), QString());
}

void TestSecrets::cipher_is_randomised()
{
    // Same text, password and algorithm twice: the results must differ, yet both must read back.
    // Code must therefore compare deciphered values, not stored ones.
    const QString a = encipher_text(QStringLiteral("admin"), QStringLiteral("mw427"), kCipherSysdata);
    const QString b = encipher_text(QStringLiteral("admin"), QStringLiteral("mw427"), kCipherSysdata);
    QVERIFY(a != b);
    QCOMPARE(decipher_or_empty(a, QStringLiteral("mw427"), kCipherSysdata), QStringLiteral("admin"));
    QCOMPARE(decipher_or_empty(b, QStringLiteral("mw427"), kCipherSysdata), QStringLiteral("admin"));
    // Stored with surrounding spaces by hand: still read.
    QCOMPARE(decipher_or_empty(QStringLiteral(" ") + a + QStringLiteral(" "), QStringLiteral("mw427"), kCipherSysdata),
             QStringLiteral("admin"));
}

void TestSecrets::hash_and_verify()
{
    const QString password = QStringLiteral("密码Pass1");
    const QString first = hash_password(password);
    const QString second = hash_password(password);
    QVERIFY(first.startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(!first.contains(password));
    QVERIFY(first != second); // salted

    QVERIFY(verify_password(first, password));
    QVERIFY(verify_password(second, password));
    QVERIFY(!verify_password(first, QStringLiteral("密码pass1"))); // case-sensitive
    QVERIFY(!verify_password(first, QStringLiteral("密码Pass1 ")));
    QVERIFY(!verify_password(first, QString()));

    // An empty password is hashable and matches only itself. This differs from an empty stored
    // string, which the garbage table expects to match nothing.
    const QString empty_hash = hash_password(QString());
    QVERIFY(verify_password(empty_hash, QString()));
    QVERIFY(!verify_password(empty_hash, QStringLiteral("x")));
}

void TestSecrets::verify_refuses_garbage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain password") << QStringLiteral("admin");
    // The stored text holds the very password that is tried, as does the plain row above. Both
    // must fail, since only a hash is accepted and there is no fallback to comparing or
    // deciphering.
    QTest::newRow("legacy cipher") << encipher_text(QStringLiteral("admin"), QStringLiteral("mw427"), kCipherFtp);
    QTest::newRow("broken hash") << QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$xx$yy");
    // Right prefix but 10 + 400 = 410 characters, so the prefix alone must not be enough.
    QTest::newRow("overlong") << QStringLiteral("$argon2id$") + QString(400, QLatin1Char('a'));
}

void TestSecrets::verify_refuses_garbage()
{
    QFETCH(QString, stored);
    QVERIFY(!verify_password(stored, QStringLiteral("admin")));
    QVERIFY(!verify_password(stored, QString()));
}

void TestSecrets::random_keys()
{
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        // The default key is 64 lowercase hex digits, which is 32 bytes at two digits a byte. The
        // set drops duplicates, so a size of 20 means all the keys differed.
        const QString key = random_key_text();
        QCOMPARE(key.size(), 64);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(key).hasMatch());
        seen.insert(key);
    }
    QCOMPARE(seen.size(), 20);
    QCOMPARE(random_key_text(4).size(), 32); // never weaker than 16 bytes
}

void TestSecrets::cipher_passwords_from_settings()
{
    const QString path = settings_path(kMainIni);
    QFile::remove(path);
    // With no file present both functions return their built-in defaults.
    QCOMPARE(config_cipher_password(), QStringLiteral("mw427"));
    QCOMPARE(data_key_password(), QStringLiteral("tmrq417"));

    QVERIFY(ini_write(path, QStringLiteral("FTP"), QStringLiteral("IP"), QStringLiteral("127.0.0.1")));
    // An entry that exists but is empty also counts as unset, so the default still applies and an
    // empty password is not used.
    QVERIFY(ini_write(path, QStringLiteral("cipher"), QStringLiteral("config_password"), QString()));
    QCOMPARE(config_cipher_password(), QStringLiteral("mw427"));

    QVERIFY(ini_write(path, QStringLiteral("cipher"), QStringLiteral("config_password"), QStringLiteral("新口令")));
    QVERIFY(ini_write(path, QStringLiteral("cipher"), QStringLiteral("data_key_password"), QStringLiteral("k2")));
    QCOMPARE(config_cipher_password(), QStringLiteral("新口令"));
    QCOMPARE(data_key_password(), QStringLiteral("k2"));

    // Values made under the default stop reading once the password changes.
    const QString made = encipher_text(QStringLiteral("ftpuser"), QStringLiteral("mw427"), kCipherFtp);
    QCOMPARE(decipher_or_empty(made, config_cipher_password(), kCipherFtp), QString());
    // Removing the file brings the default back at once, so the value must not be cached between
    // calls. It also leaves no settings behind for a later run.
    QFile::remove(path);
    QCOMPARE(decipher_or_empty(made, config_cipher_password(), kCipherFtp), QStringLiteral("ftpuser"));
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestSecrets)
#include "test_secrets.moc"
