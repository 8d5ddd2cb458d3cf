/*
 * Enciphers and deciphers short texts with libsodium's secretbox, hashes and checks login
 * passwords with Argon2id, and makes random key texts. Enciphering and deciphering both build
 * their key in derive_key, so a value opens only under the password and algorithm number it was
 * made with. The key exists just for the call and is wiped afterwards. Work that needs libsodium
 * first asks sodium_ready, and a failed start comes back as an empty text, none or false. The
 * cipher passwords are read from main.ini, with built-in fallbacks.
 */
#include "engine/secrets.h"

#include "engine/settings.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QtEndian>

#include <sodium.h>

#include <mutex>

namespace manudesk {

namespace {

// Marks the format of an enciphered value, so a later format can be told apart.
const QLatin1String kCipherPrefix("v1:");
// Part of every derived key, including its closing NUL, which sizeof counts. Changing the text
// makes all stored values undecipherable.
const char kKeyDomain[] = "manudesk settings cipher v1";

const QString kCipherSection = QStringLiteral("cipher");
const QString kConfigPasswordKey = QStringLiteral("config_password");
const QString kDataKeyPasswordKey = QStringLiteral("data_key_password");
// The values every installation has used; they stay the defaults so that
// clients of one database keep agreeing.
const QString kDefaultConfigPassword = QStringLiteral("mw427");
const QString kDefaultDataKeyPassword = QStringLiteral("tmrq417");

// sodium_init returns 0 on the first start, 1 when already started and -1 on failure, hence the >=
// 0. The outcome is kept for the life of the process, so a failed start is not tried again.
bool sodium_ready()
{
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

// One key per (password, algorithm). A plain hash keeps settings reads fast;
// the password is shared by every client of a database anyway.
void derive_key(const QString &password, int algorithm, unsigned char key[crypto_secretbox_KEYBYTES])
{
    const QByteArray pw = password.toUtf8();
    unsigned char number[4];
    // Fixed byte order, so that a value made on one machine opens on another: algorithm 18 is
    // hashed as 00 00 00 12.
    qToBigEndian<qint32>(algorithm, number);
    unsigned char length[4];
    qToBigEndian<qint32>(static_cast<qint32>(pw.size()), length);

    crypto_generichash_state state;
    // The order of the updates below belongs to the stored format; swapping two of them gives
    // other keys.
    crypto_generichash_init(&state, nullptr, 0, crypto_secretbox_KEYBYTES);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(kKeyDomain), sizeof kKeyDomain);
    crypto_generichash_update(&state, number, sizeof number);
    crypto_generichash_update(&state, length, sizeof length);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(pw.constData()),
                              static_cast<unsigned long long>(pw.size()));
    crypto_generichash_final(&state, key, crypto_secretbox_KEYBYTES);
}

QString setting_or_default(const QString &key, const QString &fallback)
{
    // The file is read at each call, so an edited password takes effect at once. A key that is
    // present but empty counts as missing.
    const QString value = ini_read(settings_path(kMainIni), kCipherSection, key);
    return value.isEmpty() ? fallback : value;
}

} // namespace

// The box is nonce (24 bytes), MAC (16), then ciphertext. "abc" gives 24 + 16 + 3 = 43 bytes, 58
// Base64 characters without padding, 61 with the prefix. An empty result for non-empty text means
// libsodium did not start.
QString encipher_text(const QString &plain, const QString &password, int algorithm)
{
    if (plain.isEmpty() || !sodium_ready())
        return {};
    const QByteArray message = plain.toUtf8();

    unsigned char key[crypto_secretbox_KEYBYTES];
    derive_key(password, algorithm, key);

    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A fresh nonce each time, so the same text enciphers differently on every call and two
    // results cannot be compared for equality.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()),
                          static_cast<unsigned long long>(message.size()), nonce, key);
    sodium_memzero(key, sizeof key);

    return kCipherPrefix
         + QString::fromLatin1(box.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QString> decipher_text(const QString &cipher, const QString &password, int algorithm)
{
    const QString text = cipher.trimmed();
    if (text.isEmpty())
        return QString();
    if (!text.startsWith(kCipherPrefix) || !sodium_ready())
        return std::nullopt;

    const auto decoded =
        QByteArray::fromBase64Encoding(text.mid(kCipherPrefix.size()).toLatin1(),
                                       QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &box = decoded.decoded;
    // Exactly 40 bytes would be an empty message; with fewer, the message size computed below
    // would be negative.
    if (box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;

    unsigned char key[crypto_secretbox_KEYBYTES];
    derive_key(password, algorithm, key);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const qsizetype sealed = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray message(sealed - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    const int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(message.data()),
                                              nonce + crypto_secretbox_NONCEBYTES,
                                              static_cast<unsigned long long>(sealed), nonce, key);
    sodium_memzero(key, sizeof key);
    // The MAC did not match: another password, another algorithm or a changed byte.
    if (rc != 0)
        return std::nullopt;

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder converts only on assignment to a QString, so this must come before the wipe and
    // before hasError.
    const QString text_out = utf8(message);
    sodium_memzero(message.data(), static_cast<size_t>(message.size()));
    if (utf8.hasError())
        return std::nullopt;
    return text_out;
}

QString decipher_or_empty(const QString &cipher, const QString &password, int algorithm)
{
    return decipher_text(cipher, password, algorithm).value_or(QString());
}

// The text holds a random salt, so hashing the same password twice gives different results;
// compare through verify_password.
QString hash_password(const QString &password)
{
    if (!sodium_ready())
        return {};
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The limits are recorded in the hash, so raising them later leaves older hashes verifiable.
    if (crypto_pwhash_str_alg(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {}; // out of memory
    return QString::fromLatin1(out);
}

bool verify_password(const QString &stored_hash, const QString &password)
{
    if (stored_hash.isEmpty() || !sodium_ready())
        return false;
    const QByteArray stored = stored_hash.toLatin1();
    // The verify call reads a NUL-terminated string of bounded length.
    if (stored.size() >= crypto_pwhash_STRBYTES || stored.contains('\0') || !stored.startsWith("$argon2"))
        return false;
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), pw.constData(), static_cast<unsigned long long>(pw.size()))
        == 0;
}

// 32 bytes give 64 hex characters; a request for 8 is raised to 16 and gives 32.
QString random_key_text(int bytes)
{
    if (bytes < 16)
        bytes = 16;
    if (!sodium_ready())
        return {};
    QByteArray raw(bytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), static_cast<size_t>(raw.size()));
    const QString text = QString::fromLatin1(raw.toHex());
    sodium_memzero(raw.data(), static_cast<size_t>(raw.size()));
    return text;
}

QString config_cipher_password()
{
    return setting_or_default(kConfigPasswordKey, kDefaultConfigPassword);
}

QString data_key_password()
{
    return setting_or_default(kDataKeyPasswordKey, kDefaultDataKeyPassword);
}

} // namespace manudesk
