#include <QTest>
class tst_report_windows : public QObject { Q_OBJECT };
QTEST_MAIN(tst_report_windows)
#include "tst_report_windows.moc"
