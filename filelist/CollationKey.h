#pragma once
// Platform layer: collation keys that order texts as the collator compares them.
// CollationKey_unix.cpp (Qt's keys) and CollationKey_win.cpp (the bytes of LCMapStringEx, compared as
// bytes: Qt 6.4 keeps them in a QString and compares them as UTF-16 code units, so the second byte of
// each pair weighs first, and "ähnlich" sorted before "a", "10" before "1").

#include <QCollator>
#include <QString>
#include <memory>

namespace Kronel {

class CollationKey
{
  public:
    CollationKey(const QCollator& collator, const QString& text);
    // < 0, 0 or > 0, as QCollator::compare of the two texts.
    int compare(const CollationKey& other) const;

  private:
    struct Data;
    std::shared_ptr<const Data> d;
};

} // namespace Kronel
