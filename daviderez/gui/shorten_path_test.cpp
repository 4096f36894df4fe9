/*
 * Runs ShortenPath over a table of paths and compares each label exactly. The rows lie on both
 * sides of its two limits: 30 and 31 characters for the whole path, and 30 and 31 for the file
 * name.
 */
#include "daviderez/gui/shorten_path.h"

#include <QtTest>

namespace daviderez {

class ShortenPathTest : public QObject {
  Q_OBJECT

 private slots:
  void ShortensLongPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::newRow("default source") << "./trace_dozo221.log" << "./trace_dozo221.log";
    QTest::newRow("exactly 30 characters: whole")
        << "/home/anna/data/sites_2024.log" << "/home/anna/data/sites_2024.log";
    QTest::newRow("31 characters: whole folder, then .../ and the name")
        << "/home/anna/data/sites_20245.log" << "/home/anna/data/.../sites_20245.log";
    // The name has 17 characters, so 31 - 17 = 14 characters of the folder stay: "/home/anna/sur".
    QTest::newRow("long folder cut to 31 minus the name's length")
        << "/home/anna/surveys/2024/trace_dozo221.log" << "/home/anna/sur.../trace_dozo221.log";
    QTest::newRow("name of 30 characters keeps one folder character")
        << "/folder/abcdefghijklmnopqrstuvwxyz.log" << "/.../abcdefghijklmnopqrstuvwxyz.log";
    QTest::newRow("name of 31 characters: .../ and the name")
        << "/folder/abcdefghijklmnopqrstuvwxyz1.log" << ".../abcdefghijklmnopqrstuvwxyz1.log";
    // Without a "/" the folder part is empty and all 35 characters are the name.
    QTest::newRow("long name without a folder")
        << "abcdefghijklmnopqrstuvwxyz12345.log" << ".../abcdefghijklmnopqrstuvwxyz12345.log";
    // fromUtf8 makes the "ä" one character, so the path counts 40.
    QTest::newRow("capitals and non-ASCII kept")
        << QString::fromUtf8("/home/Anna/Messungen/März/Trace_DOZO.log")
        << QString::fromUtf8("/home/Anna/Messun.../Trace_DOZO.log");
    QTest::newRow("empty") << "" << "";
  }
  void ShortensLongPaths() {
    QFETCH(QString, path);
    QFETCH(QString, label);
    QCOMPARE(ShortenPath(path), label);
  }
};

}  // namespace daviderez

QTEST_MAIN(daviderez::ShortenPathTest)
#include "shorten_path_test.moc"
