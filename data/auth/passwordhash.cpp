#include "data/auth/passwordhash.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <array>

namespace tal {

namespace {

const QLatin1String kPrefix("$p5$");
constexpr int kSaltBytes = 12;
constexpr int kKeyBytes = 18;
constexpr int kSaltChars = 16; // base64 of 12 bytes, no padding needed
constexpr int kKeyChars = 24;  // base64 of 18 bytes
constexpr int kHashLength = 4 + 2 + 1 + kSaltChars + 1 + kKeyChars;
constexpr int kMinCost = 10;
// Nothing dearer than what the program itself writes: a cost the parser would take up to 24 means
// half a minute of checking, a way to freeze the login.
constexpr int kMaxCost = kPasswordHashCost;
static_assert(kHashLength <= 50, "the hash must fit the PASSWORD_UTILIZADOR column");

constexpr auto kBase64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

/// PBKDF2-HMAC-SHA256 (RFC 8018), one block: enough for a key of up to 32 bytes.
QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations, int keyBytes)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\0\0\0\1", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < t.size(); ++j)
            t[j] = char(t[j] ^ u[j]);
    }
    return t.left(keyBytes);
}

/// Equal sizes and contents, in a time that does not depend on where they differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool isBase64Text(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' || u == u'/';
        if (!ok)
            return false;
    }
    return true;
}

struct Parsed {
    int cost = 0;
    QByteArray salt;
    QByteArray key;
};

/// The shape of a hash, whatever its cost: the prefix, two digits and the separators.
bool hashShaped(const QString &stored)
{
    return stored.size() == kHashLength && stored.startsWith(kPrefix) && stored[4].isDigit() && stored[5].isDigit() &&
           stored[6] == u'$' && stored[7 + kSaltChars] == u'$';
}

bool parse(const QString &stored, Parsed &out)
{
    if (!hashShaped(stored))
        return false;
    const QStringView s(stored);
    const QStringView cost = s.mid(4, 2);
    const QStringView salt = s.mid(7, kSaltChars);
    const QStringView key = s.mid(8 + kSaltChars, kKeyChars);
    if (!isBase64Text(salt) || !isBase64Text(key))
        return false;
    out.cost = cost.toInt();
    if (out.cost < kMinCost || out.cost > kMaxCost)
        return false;
    out.salt = QByteArray::fromBase64(salt.toLatin1(), QByteArray::Base64Encoding);
    out.key = QByteArray::fromBase64(key.toLatin1(), QByteArray::Base64Encoding);
    return out.salt.size() == kSaltBytes && out.key.size() == kKeyBytes;
}

} // namespace

QString hashPassword(const QString &password, int cost)
{
    Q_ASSERT(cost >= kMinCost && cost <= kMaxCost);
    std::array<quint32, 3> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray salt(reinterpret_cast<const char *>(words.data()), kSaltBytes);
    const QByteArray key = pbkdf2(password.toUtf8(), salt, 1 << cost, kKeyBytes);
    return kPrefix + QStringLiteral("%1").arg(cost, 2, 10, QLatin1Char('0')) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64(kBase64)) + QLatin1Char('$') + QString::fromLatin1(key.toBase64(kBase64));
}

bool isPasswordHash(const QString &stored)
{
    Parsed p;
    return parse(stored, p);
}

bool verifyPassword(const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return typed.isEmpty();
    Parsed p;
    if (parse(stored, p))
        return sameBytes(pbkdf2(typed.toUtf8(), p.salt, 1 << p.cost, kKeyBytes), p.key);
    if (hashShaped(stored))
        return false; // a hash this program would not write opens nothing, not even as plain text
    // A plain-text password of an older catalogue: digests of equal size hide the length too.
    return sameBytes(QCryptographicHash::hash(typed.toUtf8(), QCryptographicHash::Sha256),
                     QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256));
}

} // namespace tal
