#include "filelist/NameOrder.h"

#include "filelist/CollationKey.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>

namespace Kronel {

namespace {

// From this many names on, two threads share the sorting: the first of the second half.
size_t halfOf(size_t count)
{
    constexpr size_t SharedFrom = 20'000;
    return count >= SharedFrom && std::thread::hardware_concurrency() > 1 ? count / 2 : count;
}

// Positions 0 to count - 1 in the order of less. Each thread prepares its half first (the keys that
// less compares there), sorts it, and the halves are merged.
template <typename Prepare, typename Less>
std::vector<quint32> sortedPositions(size_t count, Prepare prepare, Less less)
{
    std::vector<quint32> at(count);
    std::iota(at.begin(), at.end(), 0u);
    const size_t half = halfOf(count);
    std::thread helper;
    if (half < count) {
        helper = std::thread([&] {
            prepare(half, count);
            std::sort(at.begin() + qsizetype(half), at.end(), less);
        });
    }
    prepare(0, half);
    std::sort(at.begin(), at.begin() + qsizetype(half), less);
    if (helper.joinable()) {
        helper.join();
        std::inplace_merge(at.begin(), at.begin() + qsizetype(half), at.end(), less);
    }
    return at;
}

// Names in an order, each marked when the collator finds it equal to the one before.
struct Run
{
    std::vector<quint32> rows;
    std::vector<quint8> sameAsPrevious;
};

// rows in the order of the sorted positions at.
template <typename Less>
Run runOf(const std::vector<quint32>& rows, const std::vector<quint32>& at, Less less)
{
    Run run;
    run.rows.reserve(at.size());
    run.sameAsPrevious.reserve(at.size());
    for (size_t i = 0; i < at.size(); ++i) {
        run.rows.push_back(rows[at[i]]);
        run.sameAsPrevious.push_back(i > 0 && !less(at[i - 1], at[i]));
    }
    return run;
}

QCollator copyOf(const QCollator& collator)
{
    QCollator copy(collator.locale());
    copy.setCaseSensitivity(collator.caseSensitivity());
    copy.setNumericMode(collator.numericMode());
    copy.setIgnorePunctuation(collator.ignorePunctuation());
    return copy;
}

// --- the collator's own keys --------------------------------------------------------------------

std::vector<CollationKey> keysOf(const QCollator& collator, const quint32* rows, size_t count,
                                 const std::function<QByteArrayView(size_t)>& nameAt)
{
    std::vector<CollationKey> keys;
    keys.reserve(count);
    for (size_t i = 0; i < count; ++i)
        keys.emplace_back(collator, QString::fromUtf8(nameAt(rows[i])));
    return keys;
}

// Each half's keys are made by the thread that sorts it, the second with a collator of its own.
Run collatorOrder(const QCollator& collator, const std::vector<quint32>& rows,
                  const std::function<QByteArrayView(size_t)>& nameAt)
{
    const size_t half = halfOf(rows.size());
    std::vector<CollationKey> keys;
    std::vector<CollationKey> second;
    const auto prepare = [&](size_t from, size_t to) {
        if (from == 0)
            keys = keysOf(collator, rows.data(), to, nameAt);
        else
            second = keysOf(copyOf(collator), rows.data() + from, to - from, nameAt);
    };
    const auto keyOf = [&](quint32 i) -> const CollationKey& {
        return i < half ? keys[i] : second[i - half];
    };
    const auto less = [&](quint32 a, quint32 b) { return keyOf(a).compare(keyOf(b)) < 0; };
    return runOf(rows, sortedPositions(rows.size(), prepare, less), less);
}

// --- keys of our own ----------------------------------------------------------------------------
// The collator's keys cost most of a big folder's first rows: for 100,000 names 31 ms to make the
// texts, 77 ms for the keys and 43 ms to sort them, and every key is an allocation of its own on a
// machine where fresh memory costs 3 ms a megabyte. Most names are printable ASCII and Latin
// letters, and for these the collator's comparisons tell the order once: each character has one
// weight (case ignored), an accented letter its base letter's weight and its accent's rank behind
// all weights, ß the weights of "ss" and a rank of its own. Keys of these weights compare as bytes and
// lie in one buffer. The model is checked against the collator before it is used; one it does not
// fit leaves every name to the collator, and names with other characters are always the collator's.

constexpr quint8 NoAccent = 1;

struct Model
{
    bool usable = false;
    quint8 ascii[128] = {}; // weight of a printable character; 0 for the others
    struct Letter
    {
        quint8 weights[2] = {}; // one, or two for a letter that counts as two
        quint8 accent = NoAccent;
    };
    Letter latin[64]; // U+00C0 to U+00FF; no weight: not in the model

    // Appends the key of name to keys; false, with keys as it was, for a name outside the model.
    bool appendKey(QByteArrayView name, std::string& keys, std::string& accents) const
    {
        const size_t start = keys.size();
        accents.clear();
        const auto fail = [&] {
            keys.resize(start);
            return false;
        };
        for (qsizetype i = 0; i < name.size(); ++i) {
            const auto byte = quint8(name[i]);
            if (byte < 0x80) {
                if (!ascii[byte])
                    return fail();
                keys.push_back(char(ascii[byte]));
                accents.push_back(char(NoAccent));
                continue;
            }
            // U+00C0 to U+00FF are C3 80 to C3 BF in UTF-8.
            if (byte != 0xC3 || i + 1 >= name.size() || (quint8(name[i + 1]) & 0xC0) != 0x80)
                return fail();
            const Letter& letter = latin[quint8(name[++i]) & 0x3F];
            if (!letter.weights[0])
                return fail();
            keys.push_back(char(letter.weights[0]));
            accents.push_back(char(letter.accent));
            if (letter.weights[1]) {
                keys.push_back(char(letter.weights[1]));
                accents.push_back(char(NoAccent));
            }
        }
        // Accents weigh only between names of equal weights, which have as many of them: the
        // trailing "none" of one can go without changing an order.
        while (!accents.empty() && quint8(accents.back()) == NoAccent)
            accents.pop_back();
        if (!accents.empty()) {
            keys.push_back('\0');
            keys.append(accents);
        }
        return true;
    }

    std::string keyOf(const QString& text) const
    {
        std::string key;
        std::string accents;
        return appendKey(text.toUtf8(), key, accents) ? key : std::string();
    }
};

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Equal texts in one class, the classes numbered from first in the collator's order on.
template <typename T, typename Text>
void numberClasses(const QCollator& collator, std::vector<T> items, Text text, quint8 first,
                   const std::function<void(T, quint8)>& assign)
{
    std::stable_sort(items.begin(), items.end(),
                     [&](T a, T b) { return collator.compare(text(a), text(b)) < 0; });
    quint8 number = first;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0 && collator.compare(text(items[i - 1]), text(items[i])) != 0)
            ++number;
        assign(items[i], number);
    }
}

// The model holds if it orders every character and every pair with a few telling ones as the
// collator does: the order of the collator's sorted probes is the keys' order, ties included.
bool agrees(const Model& model, const QCollator& collator)
{
    std::vector<QString> singles;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        singles.push_back(QString(QChar(c)));
    for (char16_t c = 0xC0; c <= 0xFF; ++c) {
        if (model.latin[c - 0xC0].weights[0])
            singles.push_back(QString(QChar(c)));
    }
    std::vector<QString> probes = singles;
    for (const char16_t* other :
         {u"a", u"A", u"z", u"s", u"0", u"-", u"_", u" ", u".", u"'", u"ä", u"ß", u"é"}) {
        const QString t = QString::fromUtf16(other);
        for (const QString& s : singles) {
            probes.push_back(s + t);
            probes.push_back(t + s);
        }
    }
    for (const char* more : {"ss", "sss", "a-b", "a b", "ab-", "-ab", "a.b", "a_b", "ab"})
        probes.push_back(QString::fromLatin1(more));
    probes.push_back(QStringLiteral("sß"));
    probes.push_back(QStringLiteral("ßs"));

    std::vector<std::string> keys;
    keys.reserve(probes.size());
    for (const QString& probe : probes)
        keys.push_back(model.keyOf(probe));
    std::vector<size_t> sorted(probes.size());
    std::iota(sorted.begin(), sorted.end(), size_t(0));
    // A probe with a letter the model left out has nothing to tell.
    sorted.erase(std::remove_if(sorted.begin(), sorted.end(), [&](size_t i) { return keys[i].empty(); }),
                 sorted.end());
    std::sort(sorted.begin(), sorted.end(),
              [&](size_t a, size_t b) { return collator.compare(probes[a], probes[b]) < 0; });
    for (size_t i = 1; i < sorted.size(); ++i) {
        const size_t a = sorted[i - 1];
        const size_t b = sorted[i];
        if (sign(keys[a].compare(keys[b])) != sign(collator.compare(probes[a], probes[b])))
            return false;
    }
    return true;
}

Model buildModel(const QCollator& collator)
{
    Model model;
    std::vector<char16_t> printable;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        // A character the collator passes over has no place in the model.
        if (collator.compare(QString(QChar(c)), QString()) == 0)
            return model;
        printable.push_back(c);
    }
    numberClasses<char16_t>(
        collator, printable, [](char16_t c) { return QString(QChar(c)); }, 1,
        [&](char16_t c, quint8 weight) { model.ascii[c] = weight; });

    // Letters that are a printable base letter and one accent; the accents ranked with "none" first.
    struct Accented
    {
        char16_t letter;
        char16_t base;
        char16_t accent; // 0: none
    };
    std::vector<Accented> accented;
    std::vector<char16_t> accents{0};
    for (char16_t c = 0xC0; c <= 0xFF; ++c) {
        const QString parts = QString(QChar(c)).normalized(QString::NormalizationForm_D);
        if (parts.size() != 2 || parts[0].unicode() >= 0x80 || !model.ascii[parts[0].unicode()] ||
            parts[1].unicode() < 0x300 || parts[1].unicode() > 0x36F)
            continue;
        accented.push_back({c, parts[0].unicode(), parts[1].unicode()});
        if (std::find(accents.begin(), accents.end(), parts[1].unicode()) == accents.end())
            accents.push_back(parts[1].unicode());
    }
    std::map<char16_t, quint8> accentRank;
    numberClasses<char16_t>(
        collator, accents,
        [](char16_t accent) { return QStringLiteral("a") + (accent ? QString(QChar(accent)) : QString()); },
        NoAccent, [&](char16_t accent, quint8 rank) { accentRank[accent] = rank; });
    // "None" must come first, or the accents are not what the model takes them for.
    if (accentRank[0] != NoAccent)
        return model;
    for (const Accented& a : accented) {
        Model::Letter& letter = model.latin[a.letter - 0xC0];
        letter.weights[0] = model.ascii[a.base];
        letter.accent = accentRank[a.accent];
    }
    // ß weighs as "ss"; where it is not equal to "ss", its first s is above every accent.
    if (collator.compare(QStringLiteral("ßa"), QStringLiteral("ssb")) < 0 &&
        collator.compare(QStringLiteral("ssa"), QStringLiteral("ßb")) < 0) {
        Model::Letter& sharpS = model.latin[0xDF - 0xC0];
        sharpS.weights[0] = sharpS.weights[1] = model.ascii[u's'];
        if (collator.compare(QStringLiteral("ß"), QStringLiteral("ss")) != 0) {
            const auto highest =
                std::max_element(accentRank.begin(), accentRank.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
            sharpS.accent = quint8(highest->second + 1);
        }
    }
    model.usable = agrees(model, collator);
    return model;
}

// One model per kind of collator, made on first use: making it asks the collator about some 4,000
// probes, 5 ms, which every fill would pay again.
const Model& modelFor(const QCollator& collator)
{
    static std::mutex lock;
    static std::map<QString, std::unique_ptr<const Model>> models;
    const QString kind = collator.locale().bcp47Name() + QLatin1Char('|') +
                         QString::number(int(collator.caseSensitivity())) + QLatin1Char('|') +
                         QString::number(int(collator.numericMode())) + QLatin1Char('|') +
                         QString::number(int(collator.ignorePunctuation()));
    std::lock_guard guard(lock);
    std::unique_ptr<const Model>& model = models[kind];
    if (!model)
        model = std::make_unique<const Model>(buildModel(collator));
    return *model;
}

// The names with keys of their own, sorted; the others are left in outside.
Run modelOrder(const Model& model, size_t count, const std::function<QByteArrayView(size_t)>& nameAt,
               std::vector<quint32>& outside)
{
    struct Span
    {
        quint32 offset;
        quint32 length;
    };
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i)
        bytes += size_t(nameAt(i).size());
    std::string keys;
    // A key is at most twice its name and a separator; pages that stay unused cost nothing.
    keys.reserve(2 * bytes + count);
    std::string accents;
    std::vector<Span> spans;
    std::vector<quint32> rows;
    for (size_t i = 0; i < count; ++i) {
        const size_t offset = keys.size();
        if (model.appendKey(nameAt(i), keys, accents)) {
            spans.push_back({quint32(offset), quint32(keys.size() - offset)});
            rows.push_back(quint32(i));
        } else {
            outside.push_back(quint32(i));
        }
    }
    const char* data = keys.data();
    const auto less = [&](quint32 a, quint32 b) {
        const Span& x = spans[a];
        const Span& y = spans[b];
        const int c = std::memcmp(data + x.offset, data + y.offset, std::min(x.length, y.length));
        return c != 0 ? c < 0 : x.length < y.length;
    };
    const auto keysReady = [](size_t, size_t) {}; // the keys lie in the buffer already
    return runOf(rows, sortedPositions(rows.size(), keysReady, less), less);
}

// The ranks of both runs merged by the collator. Few names lie outside the model as a rule, and each
// finds its place among the others by galloping from the last one's.
std::vector<quint32> mergedRanks(const QCollator& collator, size_t count, const Run& inside,
                                 const Run& outside, const std::function<QByteArrayView(size_t)>& nameAt)
{
    const size_t n = inside.rows.size();
    std::vector<size_t> place(outside.rows.size()); // the first of inside not before it
    std::vector<quint8> equalsPlace(outside.rows.size());
    size_t from = 0;
    for (size_t j = 0; j < outside.rows.size(); ++j) {
        const QString text = QString::fromUtf8(nameAt(outside.rows[j]));
        const auto before = [&](size_t i) {
            return collator.compare(QString::fromUtf8(nameAt(inside.rows[i])), text) < 0;
        };
        size_t step = 1;
        size_t low = from;
        size_t high = from;
        while (high < n && before(high)) {
            low = high + 1;
            high += step;
            step *= 2;
        }
        high = std::min(high, n);
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (before(mid))
                low = mid + 1;
            else
                high = mid;
        }
        place[j] = from = low;
        equalsPlace[j] = low < n && collator.compare(QString::fromUtf8(nameAt(inside.rows[low])), text) == 0;
    }

    std::vector<quint32> rank(count);
    quint32 current = 0;
    bool any = false;
    size_t i = 0;
    size_t j = 0;
    bool lastOutside = false;
    while (i < n || j < outside.rows.size()) {
        if (j < outside.rows.size() && place[j] == i) {
            // What is before it in inside is less; one before it outside may equal it.
            const bool same = lastOutside && outside.sameAsPrevious[j];
            rank[outside.rows[j]] = current += any && !same;
            lastOutside = true;
            ++j;
        } else {
            const bool same = lastOutside ? equalsPlace[j - 1] : inside.sameAsPrevious[i];
            rank[inside.rows[i]] = current += any && !same;
            lastOutside = false;
            ++i;
        }
        any = true;
    }
    return rank;
}

} // namespace

std::vector<quint32> CollatedRanks(const QCollator& collator, size_t count,
                                   const std::function<QByteArrayView(size_t)>& nameAt)
{
    const Model& model = modelFor(collator);
    std::vector<quint32> outside;
    Run inside;
    if (model.usable) {
        inside = modelOrder(model, count, nameAt, outside);
    } else {
        outside.resize(count);
        std::iota(outside.begin(), outside.end(), 0u);
    }
    const Run rest = collatorOrder(collator, outside, nameAt);
    return mergedRanks(collator, count, inside, rest, nameAt);
}

} // namespace Kronel
