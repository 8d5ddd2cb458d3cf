#pragma once
// Secrets: the settings cipher and password hashing.

#include <QString>

#include <optional>

namespace manudesk {

// Algorithm numbers of the settings cipher. Each derives its own key from
// the cipher password, so the uses stay apart.
enum CipherAlgorithm : int {
    kCipherSysdata = 3, // values of ini/sysdata.ini
    kCipherDataKey = 5, // the data key row (sysenpw.dbpw)
    kCipherFtp = 18,    // FTP values of main.ini
};

// Enciphers text (as its UTF-8 bytes) under the password and algorithm;
// the result is printable ASCII an INI file can hold. Empty text gives "".
QString encipher_text(const QString &plain, const QString &password, int algorithm);
// Deciphers what encipher_text returned. An empty value deciphers to "".
// A value that was not made under this password and algorithm is refused (none).
std::optional<QString> decipher_text(const QString &cipher, const QString &password, int algorithm);
// Convenience: the plain text, or "" when refused.
QString decipher_or_empty(const QString &cipher, const QString &password, int algorithm);

// Argon2id hash of a login password, in the self-describing text form;
// "" only when the hash could not be made (out of memory).
QString hash_password(const QString &password);
// True when password matches the stored hash.
bool verify_password(const QString &stored_hash, const QString &password);

// A fresh random key text, hex of `bytes` random bytes (at least 16); used
// for the data key of a new database.
QString random_key_text(int bytes = 32);

// The installation's cipher passwords: main.ini, section "cipher", keys
// "config_password" and "data_key_password"; missing or empty gives the
// historic defaults, which every client of one database must share.
QString config_cipher_password();
QString data_key_password();

} // namespace manudesk
