#pragma once
// How user passwords are kept: salted PBKDF2-HMAC-SHA256, in one text that fits the 50-character
// PASSWORD_UTILIZADOR column. Older catalogues hold passwords as plain text; those still verify.

#include <QString>

namespace tal {

/// Cost of a new hash: 2^18 PBKDF2 iterations.
constexpr int kPasswordHashCost = 18;

/// "$p5$" + two-digit log2 of the iterations + "$" + 12-byte salt + "$" + 18-byte derived key,
/// salt and key in base64 without padding: 48 characters.
QString hashPassword(const QString &password, int cost = kPasswordHashCost);

/// True when `stored` is exactly a hash of the form hashPassword makes, at a cost no higher than
/// kPasswordHashCost.
bool isPasswordHash(const QString &stored);

/// Whether `typed` opens an account whose stored password is `stored`: a hash is checked by
/// derivation, a hash-shaped value at a higher cost opens nothing, anything else is a plain-text
/// password compared exactly. An account without a password (null or empty) opens with an empty
/// one only. Comparisons take the same time whatever the position of the first difference.
bool verifyPassword(const QString &typed, const QString &stored);

} // namespace tal
