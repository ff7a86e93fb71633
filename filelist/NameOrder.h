#pragma once
// The order of a folder's names as a collator sees them, for sorting the list by name.

#include <QByteArrayView>
#include <QCollator>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace Kronel {

// For each of count names (native bytes, UTF-8 as a rule) its place in collator's order: equal
// for names that collator finds equal, smaller for the earlier name.
std::vector<quint32> CollatedRanks(const QCollator& collator, size_t count,
                                   const std::function<QByteArrayView(size_t)>& nameAt);

} // namespace Kronel
