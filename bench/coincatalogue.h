#pragma once
// The coin catalogue the benchmarks fill: coins with three history rows each, twenty entries in
// every lookup list, personal codes, and photo paths.

#include <QString>

namespace tal::bench {

/// Lookup keys and personal codes run 1..kCodes.
constexpr int kCodes = 20;
constexpr int kHistoryPerCoin = 3;

/// Fills the catalogue at `path` (created from the schema) with `n` coins, `photos` naming the
/// folder their photo files are in: lookup lists first, then the coins in chunks of execute blocks.
void fillCoins(const QString &path, int n, const QString &photos);

} // namespace tal::bench
