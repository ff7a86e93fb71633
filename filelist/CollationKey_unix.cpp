/*
 * Qt's collator makes the sort key at construction; copies share it, and comparing two keys needs
 * no collator.
 */
#include "filelist/CollationKey.h"

namespace Kronel {

struct CollationKey::Data
{
    QCollatorSortKey key;
};

CollationKey::CollationKey(const QCollator& collator, const QString& text)
    : d(std::make_shared<const Data>(Data{collator.sortKey(text)}))
{
}

int CollationKey::compare(const CollationKey& other) const
{
    return d->key.compare(other.d->key);
}

} // namespace Kronel
