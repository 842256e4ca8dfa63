/*
 * Checks the JSON read and write helpers and the text number parsers on small inline documents:
 * each slot parses a document, reads one key and checks the value, the empty result or the
 * ModelError it must give. The lenientInt and nesting slots are table driven; the nesting rows
 * come from a shared deep-document fixture.
 */
#include <QtTest>

#include <set>

#include "models/id_generator.h"
#include "models/json_util.h"
#include "support/deep_json.h"

using namespace pellorin;

class JsonUtilTest : public QObject {
    Q_OBJECT
private slots:
    void strictIntRejectsFractions()
    {
        // Only key a holds a JSON integer; b is integral in value but written as a fraction, so
        // strict reading refuses it as it refuses the text in c.
        const Json doc = json::parse(QByteArrayLiteral(R"({"a": 3, "b": 2.0, "c": "3", "d": null})"));
        QCOMPARE(json::strictInt(doc, "a").value(), 3);
        QVERIFY_THROWS_EXCEPTION(ModelError, json::strictInt(doc, "b"));
        QVERIFY_THROWS_EXCEPTION(ModelError, json::strictInt(doc, "c"));
        // Null and absent keys give no value rather than an error, unlike a wrong type.
        QVERIFY(!json::strictInt(doc, "d"));
        QVERIFY(!json::strictInt(doc, "missing"));
    }

    void lenientInt_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << QByteArray("21") << true << qint64(21);
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
        QTest::newRow("half up") << QByteArray("2.5") << true << qint64(3);
        QTest::newRow("half down negative") << QByteArray("-2.5") << true << qint64(-3);
        QTest::newRow("text") << QByteArray("\"21\"") << true << qint64(21);
        // Text counts only as a whole number; "2.5" as text gives no value rather than being
        // rounded.
        QTest::newRow("text fraction") << QByteArray("\"2.5\"") << false << qint64(0);
        QTest::newRow("bool") << QByteArray("true") << false << qint64(0);
        QTest::newRow("null") << QByteArray("null") << false << qint64(0);
        // A number past the 64-bit range clamps to the largest qint64 instead of failing.
        QTest::newRow("huge") << QByteArray("1e300") << true << std::numeric_limits<qint64>::max();
    }
    void lenientInt()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, present);
        QFETCH(qint64, expected);
        const Json doc = json::parse(QByteArray("{\"k\": ") + value + "}");
        const auto result = json::lenientInt(doc, "k");
        QCOMPARE(result.has_value(), present);
        if (present) QCOMPARE(*result, expected);
    }

    void millisecondsOverflowIsRangeError()
    {
        const Json doc = json::parse(QByteArrayLiteral(R"({"ok": 1500, "big": 9223372036854776})"));
        // The count is the stored value times 1000: 1500 gives 1500000, while 9223372036854776
        // times 1000 passes the qint64 maximum 9223372036854775807, so the second read throws.
        QCOMPARE(json::milliseconds(doc, "ok")->count(), 1500000);
        QVERIFY_THROWS_EXCEPTION(ModelError, json::milliseconds(doc, "big"));
    }

    void writerTurnsNonFiniteIntoNull()
    {
        QVERIFY(json::fromNumber(std::numeric_limits<double>::quiet_NaN()).is_null());
        QVERIFY(json::fromNumber(std::numeric_limits<double>::infinity()).is_null());
        QCOMPARE(json::fromNumber(1.5).get<double>(), 1.5);
    }

    void textNumbersRejectNonFinite()
    {
        QVERIFY(!parseFiniteDouble(QStringLiteral("nan")));
        QVERIFY(!parseFiniteDouble(QStringLiteral("inf")));
        QVERIFY(!parseFiniteDouble(QStringLiteral("1e999")));
        QCOMPARE(parseFiniteDouble(QStringLiteral("29.97")).value(), 29.97);
    }

    void nestingIsLimited_data() { fixtures::addDeepDocumentRows(); }
    void nestingIsLimited()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, readable);
        if (readable) {
            QCOMPARE(json::parse(document).at("b").get<int>(), 1);
            QCOMPARE(json::parse(QString::fromUtf8(document)).at("b").get<int>(), 1);
            return;
        }
        // Both overloads, by index 0 and 1, must refuse the document with the same message; QFAIL
        // runs only if parse returns.
        for (int as = 0; as < 2; ++as) {
            try {
                if (as == 0) json::parse(document);
                else json::parse(QString::fromUtf8(document));
                QFAIL("a document nested too deeply was read");
            } catch (const ModelError& error) {
                QCOMPARE(error.message(), QStringLiteral("Invalid JSON: nested too deeply"));
            }
        }
    }

    void textNumbersRejectANul()
    {
        // A NUL anywhere, even trailing, makes the text no number, while surrounding spaces are
        // ignored.
        QVERIFY(!parseWholeNumber(QString::fromUtf8("24\0junk", 7)));
        QVERIFY(!parseWholeNumber(QString::fromUtf8("24\0", 3)));
        QVERIFY(!parseFiniteDouble(QString::fromUtf8("1.5\0x", 5)));
        QCOMPARE(parseWholeNumber(QStringLiteral(" 24 ")).value(), 24);
    }

    void idsAreDistinct()
    {
        std::set<QString> seen;
        // insert's second member is false for a repeated id, which fails the check.
        for (int i = 0; i < 10000; ++i) QVERIFY(seen.insert(nextId()).second);
    }
};

QTEST_GUILESS_MAIN(JsonUtilTest)
#include "test_json_util.moc"
