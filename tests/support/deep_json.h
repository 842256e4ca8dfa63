#pragma once

#include <QByteArray>
#include <QtTest>

// Documents nested to a chosen depth, for the readers' nesting limit.
namespace fixtures {

// `{"ffmpegPath": <value>, "b": 1}` where the value is `depth - 1` levels of
// arrays ("arrays"), of objects under the key "a" ("objects"), or both in
// turn ("mixed"), so the whole document is `depth` levels deep.
inline QByteArray deepDocument(const QByteArray& shape, int depth)
{
    QByteArray open;
    QByteArray close;
    for (int level = 1; level < depth; ++level) {
        const bool object = shape == "objects" || (shape == "mixed" && level % 2 == 0);
        open += object ? QByteArrayLiteral("{\"a\":") : QByteArrayLiteral("[");
        close.prepend(object ? '}' : ']');
    }
    return "{\"ffmpegPath\": " + (depth > 1 ? open + "1" + close : QByteArray("\"\"")) + ", \"b\": 1}";
}

// Rows (name, document, readable) for a _data function with the columns
// "document" (QByteArray) and "readable" (bool).
inline void addDeepDocumentRows()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<bool>("readable");
    for (const char* shape : {"arrays", "objects", "mixed"}) {
        QTest::addRow("%s, 256 levels", shape) << deepDocument(shape, 256) << true;
        QTest::addRow("%s, 257 levels", shape) << deepDocument(shape, 257) << false;
        QTest::addRow("%s, 10000 levels", shape) << deepDocument(shape, 10000) << false;
    }
    QTest::newRow("arrays, 100000 levels") << deepDocument("arrays", 100000) << false;
    // Brackets inside strings are text, also after an escaped quote.
    QTest::newRow("brackets in a string") << QByteArray("{\"ffmpegPath\": \"" + QByteArray(10000, '[') + "\\\"{{" +
                                                        QByteArray(10000, '{') + "\", \"b\": 1}")
                                          << true;
}

}  // namespace fixtures
