#pragma once

#include <QDialog>

class QDateEdit;
class QLocale;
class QLabel;
class QPushButton;

namespace kinmora {

// "Date Range": asks the Patient Card Report for its first and last date. One instance for the
// whole run (instance()); its two texts keep what the last Ok or Cancel left.
class frmReportDate : public QDialog
{
    Q_OBJECT

public:
    static frmReportDate& instance();
    explicit frmReportDate(QWidget* parent = nullptr);

    // The dates as texts in the workstation's short date form with a four-digit year; empty after Cancel.
    const QString& startDate() const { return m_startDate; }
    const QString& endDate() const { return m_endDate; }

    // The short date form used for the two texts: the locale's, with the year always in four digits.
    static QString shortDateFormat(const QLocale& locale);
    static QString shortDateFormat();

    void cmdOk_Click();
    void cmdExit_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* Label1 = nullptr;
    QDateEdit* dtStartDate = nullptr;
    QLabel* Label2 = nullptr;
    QDateEdit* dtEndDate = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdExit = nullptr;
    QString m_startDate;
    QString m_endDate;
};

} // namespace kinmora
