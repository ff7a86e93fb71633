// Opens folders through the desktop's real default handler, on a real X display, with a stand-in
// xdg-open that writes down the arguments it was started with.

#include "../TestFiles.h"
#include "ShellCommands.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class FolderOpenerCheck : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void launcherMissing();
    void folderArrivesAsOneArgument_data();
    void folderArrivesAsOneArgument();

  private:
    QTemporaryDir m_tmp;
    QString m_bin;
    QString m_record;
    QByteArray m_systemPath = qgetenv("PATH");
};

void FolderOpenerCheck::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    if (IsWindows())
        QSKIP("checks the Linux desktop's xdg-open; Windows hands the folder to explorer.exe");
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs the xcb platform on an X display (run under xvfb-run)");
    m_bin = m_tmp.filePath(QStringLiteral("bin"));
    m_record = m_tmp.filePath(QStringLiteral("xdg-open.txt"));
    QVERIFY(QDir().mkpath(m_bin));
    QFile script(m_bin + QStringLiteral("/xdg-open"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes the argument count on the first line and then each argument on its own
    // line. It writes to ".part" and renames that, so the test polling for the record can't read a
    // half-written one.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + QFile::encodeName(m_record) +
                 ".part\"\nmv \"" + QFile::encodeName(m_record) + ".part\" \"" + QFile::encodeName(m_record) +
                 "\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void FolderOpenerCheck::launcherMissing()
{
    // Nothing on the search path can open a folder.
    const QString empty = m_tmp.filePath(QStringLiteral("leer"));
    QVERIFY(QDir().mkpath(empty));
    qputenv("PATH", QFile::encodeName(empty));
    const QString folder = m_tmp.path() + QStringLiteral("/irgendwo/");
    QVERIFY(QDir().mkpath(folder));
    ShellCommandError error;
    const bool started = OpenFolderInFileManager(folder, &error);
    // Restored before the checks, since a failing QVERIFY returns at once and would leave the next
    // test without its search path.
    qputenv("PATH", m_systemPath);
    QVERIFY(!started);
    QCOMPARE(error.command, QStringLiteral("xdg-open ") + folder);
    QVERIFY2(error.reason.contains(QStringLiteral("nicht gefunden")), qPrintable(error.reason));
}

void FolderOpenerCheck::folderArrivesAsOneArgument_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("spaces") << "Ordner mit Leerzeichen";
    QTest::newRow("quotes") << "\"doppelt\" und 'einfach'";
    QTest::newRow("dollar and semicolon") << "$HOME; touch gehackt; `id`";
    QTest::newRow("hash, percent, umlauts") << "Nr #1 zu 100% Grüße";
}

void FolderOpenerCheck::folderArrivesAsOneArgument()
{
    QFETCH(QString, name);
    const QString folder = m_tmp.path() + QLatin1Char('/') + name + QLatin1Char('/');
    QVERIFY(QDir().mkpath(folder));
    // The record of the previous row would end the wait below before the new start has written
    // anything.
    QFile::remove(m_record);
    qputenv("PATH", QFile::encodeName(m_bin) + ':' + m_systemPath);

    QVERIFY(OpenFolderInFileManager(folder));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_record), 10000);
    QFile record(m_record);
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = record.readAll().split('\n');
    QCOMPARE(lines.value(0), QByteArray("1"));
    // Strict parsing rejects a badly escaped URL, so the "%" of "100%" has to arrive as "%25".
    const QUrl url = QUrl::fromEncoded(lines.value(1), QUrl::StrictMode);
    QVERIFY2(url.isLocalFile(), lines.value(1).constData());
    QCOMPARE(url.toLocalFile(), folder);
    // A shell that ran the name as a command would have created "gehackt" in its working folder;
    // two likely ones are looked at.
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("gehackt"))));
    QVERIFY(!QFile::exists(m_tmp.filePath(QStringLiteral("gehackt"))));
}

QTEST_MAIN(FolderOpenerCheck)
#include "folder_opener_check.moc"
