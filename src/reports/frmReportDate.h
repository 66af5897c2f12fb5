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

    // The dates as yyyy-mm-dd texts (the pickers show the workstation's short form); empty after Cancel.
    const QString& startDate() const { return m_startDate; }
    const QString& endDate() const { return m_endDate; }

    // The short date form the pickers show: the locale's, with two-digit day and month and a
    // four-digit year, so that every date has the same width and typing fills one field after another.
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
